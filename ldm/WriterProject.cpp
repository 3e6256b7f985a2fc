/*
 * Builds the data model's project and keeps, per body path, the stored geometry and the body's
 * bytes. geometryFor fills that list in memory, taking the bytes at that moment, and
 * writeBodyFiles later writes them to the folder it is given.
 */
#include "ldm/WriterProject.h"

#include "datamodel/classes/Geometry.h"
#include "datamodel/classes/Project.h"
#include "datamodel/classes/ProjectBase.h"
#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/ValueConversions.h"
#include "ldm/WriterObserver.h"
#include "platform/base/StringConversion.h"
#include "platform/os/FileSystem.h"

namespace Ka::Ldm {

using namespace LumarekDataModel;

namespace {

std::shared_ptr<ProjectBase> makeRoot(WriterProject::EType type)
{
    if (type == WriterProject::eGenerativeDesign) {
        return std::make_shared<Project>();
    }
    // eNone also ends here, with a plain ProjectBase whose type is left as constructed.
    auto root = std::make_shared<ProjectBase>();
    if (type == WriterProject::eSimulation) {
        root->setType(SimulationType(SimulationType::eSimulation));
    }
    return root;
}

} // namespace

WriterProject::WriterProject(EType type) : type_(type), root_(makeRoot(type)) {}

WriterProject::~WriterProject() = default;

bool WriterProject::hasGeometry(const Ks::ObjectPath& path) const
{
    for (const BodyEntry& entry : bodies_) {
        if (entry.path == path) {
            return true;
        }
    }
    return false;
}

std::shared_ptr<Geometry> WriterProject::geometryFor(const Ks::ObjectPath& path)
{
    // A path seen before returns its existing geometry, so a body that is both added and targeted
    // is stored once.
    for (const BodyEntry& entry : bodies_) {
        if (entry.path == path) {
            return entry.geometry;
        }
    }
    const auto* body = dynamic_cast<const Ks::Comp::Body*>(path.leaf());
    if (body == nullptr) {
        return nullptr;
    }
    Geometry geometry;
    geometry.setName(Ks::ToHString(body->name()));
    if (writeMapping_) {
        geometry.setDescription(Ks::ToHString(path.toString()));
    }
    // The data file is named by the file object's id; its source path is set once the folder is known.
    const std::string extension = body->geometryExtension().empty() ? std::string() : "." + body->geometryExtension();
    // A body "Plate" with extension "stp" becomes "Plate.stp"; an empty extension leaves no
    // trailing dot.
    geometry.setFilename(Ks::ToHString(body->name()) + extension);
    geometry.ExternalGeometry.setSourcePath(geometry.Filename);
    if (root_->Geometry_.add(geometry) < 0) {
        return nullptr;
    }
    // Later changes must reach the element the project holds, not the local geometry, so the
    // list's last element is kept.
    std::shared_ptr<Geometry> stored = root_->Geometry_.elements.back();
    bodies_.push_back(BodyEntry{path, stored, body->geometry()});
    return stored;
}

bool WriterProject::writeBodyFiles(const std::string& folder) const
{
    for (const BodyEntry& entry : bodies_) {
        const std::string path = joinPath(folder, entry.geometry->ExternalGeometry.getDataFileName());
        // Points the geometry at its place in the folder; the entry is const here, but the shared
        // geometry it holds is not.
        entry.geometry->ExternalGeometry.setSourcePath(path);
        if (!Ks::OS::writeFile(utf8ToWide(path), entry.bytes)) {
            return false;
        }
    }
    return true;
}

ProjectBase* _ldm_internal_cast(WriterProject& project)
{
    notifyWriterCall("_ldm_internal_cast");
    return &project.root();
}

} // namespace Ka::Ldm
