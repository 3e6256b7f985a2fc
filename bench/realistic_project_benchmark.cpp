// A project shaped like a real one, read and written through the generated classes, the registry,
// the containers and the project writer: simulation studies with force loads, materials whose
// parts are reached through pointers, and geometry whose derivation carries a value array and a
// mesh. Reading is set against jsoncpp's parse of the same files, writing against the same bytes
// written with stdio (one file per object) and jsoncpp's writer of the same document (single file).

#include "bench/support/BenchSupport.h"
#include "bench/support/RealProject.h"

using namespace Bench;

namespace {

void measure(int n, EStorageMode mode)
{
    const int repeats = repeatsFor(n);
    const char* modeName = mode == eSingleFile ? "single project.json" : "one file per object";
    Scratch folder("real");
    std::unique_ptr<ProjectSimulation> root;
    const SaveTimes written = timeSaves(repeats, mode, folder, root, [n] { return makeRealProject(n); });
    printRow(std::string("real project: write, ") + modeName, written.objects, written.times.ours,
             written.times.reference, saveReferenceName(mode));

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
                                     [&] { check(loadProject(*loaded, id, folder.text(), mode) == 0, "load"); }},
                                    readReference);
    printRow(std::string("real project: read, ") + modeName, written.objects, read.ours, read.reference,
             "jsoncpp parse of the same files");
}

} // namespace

int main(int argc, char** argv) { return measureBothModes(argc, argv, measure); }
