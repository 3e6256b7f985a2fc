/*
 * Creates one study inside the writer's project and adds targets to it. addTarget obtains each
 * body's geometry from the project, which creates it when needed, and ties a target designation to
 * that geometry's id. The project is held by reference and must outlive this object.
 */
#include "ldm/WriterStudy.h"

#include "datamodel/classes/DesignationAssignment.h"
#include "datamodel/classes/DesignationSimulationGeometry.h"
#include "datamodel/classes/Geometry.h"
#include "datamodel/classes/ProblemDefinitionStudy.h"
#include "datamodel/classes/ProblemDefinitionStudyBase.h"
#include "datamodel/classes/ProblemDefinitionStudySimulation.h"
#include "datamodel/classes/ProjectBase.h"
#include "ldm/WriterObserver.h"
#include "ldm/WriterProject.h"
#include "platform/base/StringConversion.h"

namespace Ka::Ldm {

using namespace LumarekDataModel;

WriterStudy::WriterStudy(WriterProject& project, EType type) : project_(project), type_(type)
{
    std::unique_ptr<ProblemDefinitionStudyBase> study;
    // Any type other than eSimulation, eNone included, gets a ProblemDefinitionStudy.
    if (type == eSimulation) {
        study = std::make_unique<ProblemDefinitionStudySimulation>();
    } else {
        study = std::make_unique<ProblemDefinitionStudy>();
    }
    study->setName("Study 1");
    project_.root().ProblemDefinitionStudies.add(*study);
    // The stored element is fetched back because targets added later must land in the study the
    // project holds, not in the local one.
    study_ = project_.root().ProblemDefinitionStudies.elements.back();
}

bool WriterStudy::addTarget(const std::vector<ModelRef>& references, EGeometryType geometryType)
{
    std::string call = "addTarget([";
    for (std::size_t i = 0; i < references.size(); ++i) {
        call += (i == 0 ? "" : ", ") + Ks::ToHString(references[i].path().toString());
    }
    notifyWriterCall(call + "], " + std::to_string(static_cast<int>(geometryType)) + ")");

    // All references are checked before the first is used, so one stale reference among three
    // leaves the model unchanged.
    for (const ModelRef& reference : references) {
        if (!reference.isUpToDate() || dynamic_cast<const Ks::Comp::Body*>(reference.path().leaf()) == nullptr) {
            return false;
        }
    }
    for (const ModelRef& reference : references) {
        const std::shared_ptr<Geometry> geometry = project_.geometryFor(reference.path());
        if (!geometry) {
            return false;
        }
        DesignationSimulationGeometry target;
        target.setType(DesignationSimulationGeometryType(DesignationSimulationGeometryType::eTarget));
        DesignationAssignment assignment;
        // The link is by id: two references with the same path give two assignments that carry one
        // geometry id.
        assignment.setGeometryId(geometry->getId());
        assignment.Designations.add(target);
        study_->DesignationsAssignment.add(assignment);
    }
    return true;
}

} // namespace Ka::Ldm
