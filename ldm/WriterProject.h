#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/client/Component.h"
#include "platform/client/ObjectPath.h"

namespace LumarekDataModel {
class Geometry;
class ProjectBase;
} // namespace LumarekDataModel

namespace Ka::Ldm {

// The project a writer builds: the data model's project object and the bodies written into it.
class WriterProject
{
public:
    enum EType : int
    {
        eNone = 0,
        eGenerativeDesign = 1,
        eSimulation = 2,
    };

    explicit WriterProject(EType type);
    ~WriterProject();
    WriterProject(const WriterProject&) = delete;
    WriterProject& operator=(const WriterProject&) = delete;

    EType type() const { return type_; }
    LumarekDataModel::ProjectBase& root() { return *root_; }

    // The geometry written for the body, created on first use: its data file "<id>.file.<ext>" is
    // written into the folder at the writer's save. Null when the path does not end on a body.
    std::shared_ptr<LumarekDataModel::Geometry> geometryFor(const Ks::ObjectPath& path);
    // With mapping data each geometry names the body path it was written from.
    void setWriteMapping(bool write) { writeMapping_ = write; }
    bool hasGeometry(const Ks::ObjectPath& path) const;

    // Writes every body's data file into the folder; false at the first that fails.
    bool writeBodyFiles(const std::string& folder) const;

private:
    struct BodyEntry
    {
        Ks::ObjectPath path;
        std::shared_ptr<LumarekDataModel::Geometry> geometry;
        std::string bytes;
    };

    EType type_;
    std::shared_ptr<LumarekDataModel::ProjectBase> root_;
    std::vector<BodyEntry> bodies_;
    bool writeMapping_ = false;
};

// The data model's project object of a writer's project.
LumarekDataModel::ProjectBase* _ldm_internal_cast(WriterProject& project);

} // namespace Ka::Ldm
