#pragma once

#include <memory>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "ldm/WriterProject.h"
#include "ldm/WriterStudy.h"
#include "platform/client/Component.h"
#include "platform/client/ObjectPath.h"
#include "platform/client/StrongRef.h"

namespace Ka::Ldm {

// Writes a design into a data-model project folder: configure it, clean and create the folder, add
// the bodies, write the model, declare study targets, then save. A generative-design project is
// saved as one "project.json" beside one data file per body; other types one file per object.
class Writer
{
public:
    enum EPidNumberingMethod : int
    {
        ePidByBody = 0,
        ePidSequential = 1,
    };
    enum EMappingDataLocation : int
    {
        eMappingInProject = 0,
        eMappingSeparateFile = 1,
    };

    Writer(const boost::filesystem::path& folder, WriterProject::EType projectType, WriterStudy::EType studyType);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void pidNumberingMethod(EPidNumberingMethod method);
    // With mapping data each geometry names the body path it was written from (its description).
    void writeMappingData(bool write);
    void mappingDataLocation(EMappingDataLocation location);

    // Removes what the folder holds (a missing folder is clean).
    bool cleanOutputDirecory();
    bool createOutputDirecory();

    // The bodies to write, in order; paths that do not end on a body are left out.
    void addBody(const Ks::StrongRef<Ks::Comp::Component>& component, const std::vector<Ks::ObjectPath>& bodies);
    // Puts the added bodies' geometry into the project; false when a body is not of the component.
    bool writeModel();

    WriterStudy& study();
    WriterProject& project();

    // Writes the body files and the project's JSON into the folder.
    bool save();

private:
    boost::filesystem::path folder_;
    std::unique_ptr<WriterProject> project_;
    std::unique_ptr<WriterStudy> study_;
    EPidNumberingMethod pidNumbering_ = ePidByBody;
    bool writeMapping_ = false;
    EMappingDataLocation mappingLocation_ = eMappingInProject;
    Ks::StrongRef<Ks::Comp::Component> component_;
    std::vector<Ks::ObjectPath> bodies_;
};

} // namespace Ka::Ldm
