// A project shaped like a real one, read and written through the generated classes, the registry,
// the containers and the project writer: simulation studies with force loads, materials whose
// parts are reached through pointers, and geometry whose derivation carries a value array and a
// mesh. Reading is set against jsoncpp's parse of the same files, writing against the same bytes
// written with stdio (one file per object) and jsoncpp's writer of the same document (single file).

#include "bench/support/BenchSupport.h"

using namespace Bench;

namespace {

std::unique_ptr<ProjectSimulation> makeProject(int objects)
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

int loadAs(ProjectSimulation& root, const LumarekUniqueId& id, const std::string& folder, EStorageMode mode)
{
    return loadProject(root, id, folder, mode);
}

void measure(int n, EStorageMode mode)
{
    const int repeats = repeatsFor(n);
    const char* modeName = mode == eSingleFile ? "single project.json" : "one file per object";
    Scratch folder("real");
    std::unique_ptr<ProjectSimulation> root;
    const Timed write{[&] {
                          folder.clear();
                          root = makeProject(n);
                      },
                      [&] { check(saveProject(*root, folder.text(), mode) == 0, "save"); }};
    // The reference writes the bytes ours writes: a first save, untimed, gives them.
    write.prepare();
    write.work();

    Scratch target("real-reference");
    Timed writeReference;
    std::vector<FileBytes> contents;
    Json::Value document;
    int objects = 0;
    if (mode == eFilePerObject) {
        contents = contentsOf(folder.path());
        objects = static_cast<int>(contents.size());
        writeReference = stdioWrite(contents, target);
    } else {
        document = parseText(readWholeFile(folder.path() / "project.json"));
        objects = static_cast<int>(document["data"].size());
        writeReference = jsoncppWrite(document, target);
    }
    const Medians written = sideBySide(repeats, write, writeReference);
    printRow(std::string("real project: write, ") + modeName, objects, written.ours, written.reference,
             mode == eSingleFile ? "jsoncpp's writer of the same document" : "the same bytes written with stdio");

    const LumarekUniqueId id = root->getId();
    std::unique_ptr<ProjectSimulation> loaded;
    // The reference parses with what ours loaded gone, untimed: each side runs on a heap of its own.
    Timed readReference = parseAll(folder.path());
    readReference.prepare = [&] {
        check(loaded->Geometry_.elements.size() == root->Geometry_.elements.size(), "all geometry loaded");
        loaded.reset();
    };
    const Medians read = sideBySide(repeats,
                                    {[&] { loaded = std::make_unique<ProjectSimulation>(); },
                                     [&] { check(loadAs(*loaded, id, folder.text(), mode) == 0, "load"); }},
                                    readReference);
    printRow(std::string("real project: read, ") + modeName, objects, read.ours, read.reference,
             "jsoncpp parse of the same files");
}

} // namespace

int main(int argc, char** argv) { return measureBothModes(argc, argv, measure); }
