// Writes the seed corpora of the fuzz targets from files this library's own writer produces:
// make_seeds <corpus folder>, which receives one folder per target.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <json/reader.h>
#include <json/writer.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/MessageLog.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectLoading.h"
#include "tests/fuzz/FuzzProject.h"

using namespace LumarekDataModel;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes exact, including the NUL bytes folderInput looks for. A file that
// cannot be opened gives an empty string.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A second seed of the same name replaces the first, so callers put a running number into the
// name.
void writeSeed(const fs::path& folder, const std::string& name, const std::string& bytes)
{
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << bytes;
}

// The returned pointers own nothing: the four objects must outlive the list. The scratch folder
// must exist before the call, because the model's source file is written into it, and must stay
// until the last save.
std::vector<LumarekUniqueObject*> sampleObjects(UnstructuredMesh& mesh, VolumetricModel& model, ApplicationData& app,
                                                TcodeEdit& tcode, const fs::path& scratch)
{
    FuzzSupport::fillSampleMesh(mesh);
    FuzzSupport::fillSampleModel(model, (scratch / "volume.bin").string());
    app.setName("app");
    ApplicationDataItem item;
    item.setName("item");
    app.Data.add(item);
    return {&mesh, &model, &app, &tcode};
}

// A project whose classes hold one another: a study with a load and a material reached through
// pointers, geometry with a mesh and a derivation carrying a value array.
void fillSampleProject(ProjectSimulation& project)
{
    project.Name = "Bracket";
    // Each object made below is attached to its parent before the function returns; one left out
    // would be destroyed with its local pointer and reach no seed.
    auto study = std::make_shared<ProblemDefinitionStudySimulation>();
    study->Name = "Study";
    auto load = std::make_shared<ForceLoad>();
    load->Name = "Force";
    load->Magnitude = 100.0;
    load->DirectionUnitVector.Z = -1.0;
    study->Loads.elements.push_back(load);
    auto material = std::make_shared<Material>();
    material->Name = "Steel";
    auto behavior = std::make_shared<MaterialMechanicalBehaviorIsotropic>();
    behavior->Density = 7850.0;
    material->Mechanical.Behavior.target = behavior;
    material->Physical.target = std::make_shared<MaterialPhysical>();
    study->Materials.elements.push_back(material);
    project.ProblemDefinitionStudies.elements.push_back(study);
    auto geometry = std::make_shared<Geometry>();
    geometry->Name = "Body";
    geometry->Mesh.target = std::make_shared<UnstructuredMesh>();
    auto parent = std::make_shared<GeometryParent>();
    auto thicken = std::make_shared<GeometryParentThickenData>();
    thicken->Thickness = 2.5;
    thicken->Surfaces.values = {1, 2, 3};
    parent->Data.target = thicken;
    geometry->ParentGeometry.elements.push_back(parent);
    project.Geometry_.elements.push_back(geometry);
}

// A folder of one file per object as the project_folder target takes it: files separated by NUL
// bytes, each its name, a line break and its content, the root's object file first. Files holding
// a NUL byte cannot be told apart from the separator and are left out.
std::string folderInput(const fs::path& folder, const std::string& rootId)
{
    const std::string rootFile = rootId + ".json";
    // The root goes first because the target takes the first object file in the input as the root
    // to read.
    std::string input = rootFile + "\n" + readAll(folder / rootFile);
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no fixed order; sorting keeps the order of the records independent
    // of the file system.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string bytes = readAll(folder / name);
        // The root is already at the front, so it is left out here. A NUL inside the content would
        // end the record early and turn the rest into a bogus file.
        if (name != rootFile && bytes.find('\0') == std::string::npos) {
            input += std::string(1, '\0') + name + "\n" + bytes;
        }
    }
    return input;
}

// The same folder with links to the secret beside the workspace in place of its other files, one
// at a time: an object, relationships or data file read through a link would bring the secret in.
void writeFolderSeeds(const fs::path& corpus, const fs::path& folder, const std::string& rootId, int count)
{
    const fs::path seeds = corpus / "project_folder";
    // For a folder with a root and two other files, count 1 gives the seeds 1, 1-link-0 and
    // 1-link-1.
    writeSeed(seeds, std::to_string(count), folderInput(folder, rootId));
    int linked = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The root stays a real file, since the read starts from it and would otherwise never get
        // as far as the linked file.
        if (name == rootId + ".json") {
            continue;
        }
        // The link record comes after the complete folder. The target removes an existing file
        // before it handles a record of the same name, so the late link takes that file's place.
        // Data files left out for their NUL bytes get a link this way too.
        writeSeed(seeds, std::to_string(count) + "-link-" + std::to_string(linked++),
                  folderInput(folder, rootId) + std::string(1, '\0') + "@" + name + "\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds <corpus folder>\n");
        return 2;
    }
    const fs::path corpus(argv[1]);
    const fs::path scratch = fs::temp_directory_path() / "morvane-fuzz-seeds";
    // Clears what an interrupted earlier run left under this fixed name, so that its old files do
    // not turn into seeds. It has to happen before sampleObjects writes the volume file there.
    fs::remove_all(scratch);
    fs::create_directories(scratch);
    UnstructuredMesh mesh;
    VolumetricModel model;
    ApplicationData app;
    TcodeEdit tcode;
    ProjectSimulation project;
    fillSampleProject(project);
    std::vector<LumarekUniqueObject*> objects = sampleObjects(mesh, model, app, tcode, scratch);
    objects.push_back(&project);
    int count = 0;
    for (LumarekUniqueObject* object : objects) {
        for (EStorageMode mode : {eFilePerObject, eSingleFile}) {
            // The number goes up right here, so folder p0 yields seeds numbered 1. Five objects in
            // two modes give the folders p0 to p9 and the seed numbers 1 to 10.
            const fs::path folder = scratch / ("p" + std::to_string(count++));
            MessageLog log;
            Ka::Ldm::JsonProjectWriter writer(folder.string(), mode, 0);
            writer.save(*object, &log);
            // The project_folder target loads in this mode only, so the single-file layout gives
            // it no seeds.
            if (mode == eFilePerObject) {
                writeFolderSeeds(corpus, folder, object->getId().toString(), count);
            }
            for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
                const std::string name = entry.path().filename().string();
                const std::string bytes = readAll(entry.path());
                if (name == Ka::Ldm::kProjectFileName) {
                    writeSeed(corpus / "single_file_project", std::to_string(count) + ".json", bytes);
                    // Both targets get the same unchanged bytes of the whole project file.
                    writeSeed(corpus / "project_split", std::to_string(count) + ".json", bytes);
                    continue;
                }
                // Data files are no input for the JSON targets; they reach a corpus only through
                // folderInput.
                if (entry.path().extension() != ".json") {
                    continue;
                }
                // The object_file target stores its input under its own fixed id, so the name here
                // only has to be unique within the corpus.
                writeSeed(corpus / "object_file", std::to_string(count) + "-" + name, bytes);
                Json::Value root;
                Json::CharReaderBuilder builder;
                std::string errors;
                std::istringstream in(bytes);
                // Objects without relationships add nothing to that corpus. The parse result is
                // tested first, so root is searched only after a successful parse.
                if (Json::parseFromStream(builder, in, &root, &errors) && root["data"][0u].isMember("relationships")) {
                    Json::Value file(Json::objectValue);
                    // Lifts the member out of its object, so that the seed is a JSON object
                    // holding relationships alone.
                    file["relationships"] = root["data"][0u]["relationships"];
                    const std::string text = Json::writeString(Json::StreamWriterBuilder(), file);
                    // The same text is stored twice with a different first byte: 0 under the mesh
                    // name, 1 under the model name.
                    writeSeed(corpus / "relationships", std::to_string(count) + "-mesh-" + name, std::string(1, '\0') + text);
                    writeSeed(corpus / "relationships", std::to_string(count) + "-model-" + name, std::string(1, '\1') + text);
                }
            }
        }
    }
    // One text per kind of value, among them the largest finite double, the smallest signed 64-bit
    // integer, and a text with escaped quotes, backslash and tab.
    const char* texts[] = {"0b1e0c7a-5d1f-4a52-9c8e-000000000001", "14.160.5", "2024-05-06T07:08:09Z", "1.7976931348623157e+308",
                           "LoadType::force", "Float64", "\"quoted\\\\\ttext\"", "-9223372036854775808"};
    for (std::size_t i = 0; i < sizeof texts / sizeof texts[0]; ++i) {
        writeSeed(corpus / "text_conversions", std::to_string(i), texts[i]);
    }
    // The lengths are given because a string built from a plain literal would stop at the first
    // NUL; the first one is 5+1+8+1+5+1+8 = 29. Each text splits into job, solver, second job and
    // second solver.
    const std::string pairs[] = {std::string("job-1\0solver-1\0job-1\0solver-2", 29),
                                 std::string("a+b\0c\0a\0b+c", 11), std::string("j%2B\0s\0j+\0s", 11)};
    for (std::size_t i = 0; i < sizeof pairs / sizeof pairs[0]; ++i) {
        writeSeed(corpus / "pipeline_names", std::to_string(i), pairs[i]);
    }
    // Only now is the scratch folder free to go: the seeds were read from its project folders, and
    // the model's source file lies in it.
    fs::remove_all(scratch);
    return 0;
}
