// A project shaped like a real one, read and written through the generated classes, the registry,
// the containers and the project writer: simulation studies with force loads, materials whose
// parts are reached through pointers, and geometry whose derivation carries a value array and a
// mesh, one geometry in ten with a large value array and a data file. Reading is
// set against jsoncpp's parse of the same files, writing and a save-as into a new folder against
// the same bytes written with stdio (one file per object) and jsoncpp's writer of the same
// document (single file), a re-save with nothing changed against a full save.

#include "bench/support/BenchSupport.h"
#include "bench/support/RealProject.h"

using namespace Bench;

namespace {

void measure(int n, EStorageMode mode)
{
    const int repeats = repeatsFor(n);
    const std::string prefix = "real project: ";
    const std::string modeName = mode == eSingleFile ? "single project.json" : "one file per object";
    Scratch folder("real");
    std::unique_ptr<ProjectSimulation> root;
    const SaveTimes written = timeSaves(repeats, mode, folder, root, [n] { return makeRealProject(n); });
    printRows(prefix + "write, " + modeName, written.objects, written.times);

    const LumarekUniqueId id = root->getId();
    const std::size_t geometry = root->Geometry_.elements.size();
    const Compared read = timeLoads<ProjectSimulation>(repeats, mode, folder, id, [geometry](const ProjectSimulation& loaded) {
        return loaded.Geometry_.elements.size() == geometry;
    });
    printRows(prefix + "read, " + modeName, written.objects, read);

    // The root was saved into this folder by the last run: nothing is new or modified now.
    const Cost again = median(repeats, {[] {}, [&] { check(saveProject(*root, folder.text(), mode) == 0, "re-save"); }});
    printRow(prefix + "re-save, nothing changed, " + modeName, written.objects, again, written.times.ours,
             "a full save of the same project");

    // Save-as: the project, unchanged since its last save, into a new folder, with the folder check
    // that makes the objects stored elsewhere write themselves.
    // Each run saves into a folder never written before: into the last one the project is saved.
    std::unique_ptr<Scratch> other;
    const std::shared_ptr<WriteReferences> data = writeReferenceData(folder.path(), mode);
    Scratch target("save-as-reference");
    const Timed saveAs{[&] {
                            other.reset();
                            other = std::make_unique<Scratch>("real-save-as");
                        },
                        [&] { check(saveProject(*root, other->text(), mode, eSaveCheckFolder) == 0, "save-as"); }};
    // Against the strongest write reference alone: the write rows above give the one-thread figure.
    const Compared savedAs = compare(repeats, saveAs, {writeReferences(*data, mode, target).back()});
    check(filesOf(other->path()).size() == filesOf(folder.path()).size(), "save-as wrote every file");
    printRows(prefix + "save-as, new folder, " + modeName, written.objects, savedAs);
}

} // namespace

int main(int argc, char** argv) { return measureBothModes(argc, argv, measure); }
