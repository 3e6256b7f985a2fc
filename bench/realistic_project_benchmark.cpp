// A project shaped like a real one, read and written through the generated classes, the registry,
// the containers and the project writer: simulation studies with force loads, materials whose
// parts are reached through pointers, and geometry whose derivation carries a value array and a
// mesh. Reading is set against jsoncpp's parse of the same files, writing against the same bytes
// written with stdio (one file per object) and jsoncpp's writer of the same document (single file).

#include "bench/support/BenchSupport.h"
#include "bench/support/RealProject.h"

using namespace Bench;

namespace {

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
                          root = makeRealProject(n);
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
