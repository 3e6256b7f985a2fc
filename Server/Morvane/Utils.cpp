#include "Server/Morvane/Utils.h"

#include <algorithm>
#include <optional>

#include <boost/filesystem/path.hpp>

#include "Server/Morvane/DesignAnnotations.h"
#include "datamodel/classes/ProjectBase.h"
#include "ldm/ModelRef.h"
#include "ldm/Writer.h"

namespace Ka::Morvane::Utils {

namespace {

constexpr std::uint32_t kSolidBody = 8;
constexpr std::uint32_t kMeshBody = 64;

std::vector<Ka::Ldm::ModelRef> upToDateReferences(const std::vector<Ks::ObjectPath>& paths)
{
    std::vector<Ka::Ldm::ModelRef> references;
    for (const Ks::ObjectPath& path : paths) {
        Ka::Ldm::ModelRef reference(path, std::nullopt);
        reference.upToDate(true);
        references.push_back(reference);
    }
    return references;
}

} // namespace

bool saveLumarekDataModel(const std::wstring& folder, const Ks::StrongRef<Ks::Comp::Component>& component,
                          const std::vector<Ks::ObjectPath>& bodies)
{
    Ka::Ldm::Writer writer(boost::filesystem::path(folder), Ka::Ldm::WriterProject::eGenerativeDesign,
                           Ka::Ldm::WriterStudy::eGenerativeDesign);
    writer.pidNumberingMethod(Ka::Ldm::Writer::ePidSequential);
    writer.writeMappingData(true);
    writer.mappingDataLocation(Ka::Ldm::Writer::eMappingInProject);
    if (!writer.cleanOutputDirecory()) {
        return false;
    }
    if (!writer.createOutputDirecory()) {
        return false;
    }

    std::vector<Ks::ObjectPath> solids;
    std::vector<Ks::ObjectPath> meshes;
    for (const Ks::ObjectPath& path : bodies) {
        const std::uint32_t type = path.leafClientType();
        if (type == kSolidBody) {
            if (std::find(solids.begin(), solids.end(), path) == solids.end()) {
                solids.push_back(path);
            }
        } else if (type == kMeshBody) {
            meshes.push_back(path);
        }
    }

    writer.addBody(component, solids);
    writer.writeModel();
    const std::vector<Ka::Ldm::ModelRef> solidTargets = upToDateReferences(solids);
    writer.study().addTarget(solidTargets, Ka::Ldm::eGeometrySolid);
    const std::vector<Ka::Ldm::ModelRef> meshTargets = upToDateReferences(meshes);
    writer.study().addTarget(meshTargets, Ka::Ldm::eGeometryMesh);

    LumarekDataModel::ProjectBase* project = Ka::Ldm::_ldm_internal_cast(writer.project());
    project->ApplicationData_.add(buildAnnotationsData(component));
    return writer.save();
}

} // namespace Ka::Morvane::Utils
