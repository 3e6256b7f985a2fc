#pragma once

// A project shaped like a real one: simulation studies with force loads, materials whose parts
// are reached through pointers, and geometry whose derivation carries a value array and a mesh.

#include "bench/support/BenchSupport.h"

namespace Bench {

inline std::unique_ptr<ProjectSimulation> makeRealProject(int objects)
{
    auto project = std::make_unique<ProjectSimulation>();
    project->Name = "Bracket";
    // About twelve objects per load-and-material pair, one study per hundred pairs.
    const int pairs = std::max(1, objects / 12);
    std::shared_ptr<ProblemDefinitionStudySimulation> study;
    for (int i = 0; i < pairs; ++i) {
        if (i % 100 == 0) {
            study = std::make_shared<ProblemDefinitionStudySimulation>();
            study->Name = "Study" + std::to_string(i / 100);
            project->ProblemDefinitionStudies.elements.push_back(study);
        }
        auto load = std::make_shared<ForceLoad>();
        load->Name = "Force" + std::to_string(i);
        load->Magnitude = 100.0 + i;
        load->DirectionUnitVector.Z = -1.0;
        study->Loads.elements.push_back(load);

        auto material = std::make_shared<Material>();
        material->Name = "Steel" + std::to_string(i);
        auto behavior = std::make_shared<MaterialMechanicalBehaviorIsotropic>();
        behavior->Density = 7850.0;
        behavior->YoungModulus = 2.1e11;
        material->Mechanical.Behavior.target = behavior;
        auto physical = std::make_shared<MaterialPhysical>();
        physical->AssetId = "asset-" + std::to_string(i);
        material->Physical.target = physical;
        study->Materials.elements.push_back(material);

        auto geometry = std::make_shared<Geometry>();
        geometry->Name = "Body" + std::to_string(i);
        auto mesh = std::make_shared<UnstructuredMesh>();
        mesh->Name = "Mesh" + std::to_string(i);
        geometry->Mesh.target = mesh;
        auto parent = std::make_shared<GeometryParent>();
        auto thicken = std::make_shared<GeometryParentThickenData>();
        thicken->Thickness = 2.5;
        for (int s = 0; s < 8; ++s) {
            thicken->Surfaces.values.push_back(i * 8 + s);
        }
        parent->Data.target = thicken;
        geometry->ParentGeometry.elements.push_back(parent);
        project->Geometry_.elements.push_back(geometry);
    }
    return project;
}

} // namespace Bench
