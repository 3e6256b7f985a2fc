#pragma once

#include <memory>
#include <vector>

#include "ldm/ModelRef.h"

namespace LumarekDataModel {
class ProblemDefinitionStudyBase;
} // namespace LumarekDataModel

namespace Ka::Ldm {

class WriterProject;

// How a study target's body is to be taken.
enum EGeometryType : int
{
    eGeometryUndefined = 0,
    eGeometrySheet = 1,
    eGeometryMesh = 2,
    eGeometrySolid = 3,
};

// The study of a writer's project. Each target becomes a designation on the body's geometry.
class WriterStudy
{
public:
    enum EType : int
    {
        eNone = 0,
        eGenerativeDesign = 1,
        eSimulation = 2,
    };

    WriterStudy(WriterProject& project, EType type);

    EType type() const { return type_; }

    // Adds one target per reference, in order; a body not yet in the model is written with it.
    // False, and nothing added, when a reference is not up to date or does not end on a body.
    bool addTarget(const std::vector<ModelRef>& references, EGeometryType geometryType);

private:
    WriterProject& project_;
    EType type_;
    std::shared_ptr<LumarekDataModel::ProblemDefinitionStudyBase> study_;
};

} // namespace Ka::Ldm
