#pragma once

// A project shaped like a real one: simulation studies with force loads, materials whose parts
// are reached through pointers, and geometry whose derivation carries a value array and a mesh.
// One geometry in ten carries a large value array and a mesh whose nodes live in a data file,
// beside the small objects.

#include "bench/support/BenchSupport.h"

namespace Bench {

// A mesh's node data as the host's data source hands it over: bytes kept in memory, shared by
// the copies, written with stdio.
class BenchDataSource : public BinaryDataSource {
public:
    explicit BenchDataSource(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}
    bool isEmpty() const override { return bytes_->empty(); }
    int writeBinary(const std::string& path) override { return writeAll(path, *bytes_); }
    int writeText(const std::string& path, std::uint64_t) override { return writeAll(path, "nodes"); }
    std::unique_ptr<BinaryDataSource> clone() const override { return std::make_unique<BenchDataSource>(*this); }

private:
    static int writeAll(const std::string& path, const std::string& bytes)
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) {
            return -1;
        }
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        return std::fclose(out) == 0 && written ? 0 : -1;
    }

    std::shared_ptr<const std::string> bytes_;
};

constexpr int kBulkEvery = 10;
constexpr int kBulkValues = 4096;
constexpr std::size_t kBulkDataBytes = 32 * 1024;

inline std::unique_ptr<ProjectSimulation> makeRealProject(int objects)
{
    auto project = std::make_unique<ProjectSimulation>();
    project->Name = "Bracket";
    // About twelve objects per load-and-material pair, one study per hundred pairs.
    const int pairs = std::max(1, objects / 12);
    std::shared_ptr<ProblemDefinitionStudySimulation> study;
    std::string bytes(kBulkDataBytes, '\0');
    for (std::size_t b = 0; b < bytes.size(); ++b) {
        bytes[b] = static_cast<char>(b * 131 + 7);
    }
    const auto nodeBytes = std::make_shared<const std::string>(std::move(bytes));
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
        const bool large = i % kBulkEvery == 0;
        const int surfaces = large ? kBulkValues : 8;
        for (int s = 0; s < surfaces; ++s) {
            thicken->Surfaces.values.push_back(static_cast<std::int64_t>(i) * surfaces + s);
        }
        if (large) {
            mesh->Nodes.Name = "Nodes";
            mesh->Nodes.Components = 3;
            mesh->Nodes.DataType = BinaryVariableType(BinaryVariableType::eFloat64);
            mesh->Nodes.NumberOfTuples = static_cast<std::int64_t>(kBulkDataBytes / 24);
            mesh->Nodes.Data.data = std::make_unique<BenchDataSource>(nodeBytes);
        }
        parent->Data.target = thicken;
        geometry->ParentGeometry.elements.push_back(parent);
        project->Geometry_.elements.push_back(geometry);
    }
    return project;
}

} // namespace Bench
