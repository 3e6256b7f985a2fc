// Writing a project through the generated classes, the containers and the project writer, set
// against writing the same bytes with stdio (one file per object) and against jsoncpp's writer of
// the same document (single file); a re-save with nothing changed against a full write.

#include "bench/support/BenchSupport.h"

using namespace Bench;

namespace {

void measure(int n, EStorageMode mode)
{
    const int repeats = repeatsFor(n);
    Scratch folder("write");
    std::unique_ptr<ApplicationData> root;
    const Medians times = timeSaves(repeats, mode, folder, root, [n] { return makeApplicationData(n); }).times;
    printRow(mode == eSingleFile ? "write, single project.json" : "write, one file per object", n + 1, times.ours,
             times.reference, saveReferenceName(mode));

    if (mode == eFilePerObject) {
        // The root was saved into this folder by the last run: nothing is new or modified now.
        const double again = median(repeats, [] {}, [&] {
            check(saveProject(*root, folder.text(), mode) == 0, "re-save");
        });
        printRow("re-save with nothing changed", n + 1, again, times.ours, "a full write of the same project");
    }
}

} // namespace

int main(int argc, char** argv) { return measureBothModes(argc, argv, measure); }
