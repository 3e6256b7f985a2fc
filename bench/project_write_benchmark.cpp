// Writing a project through the generated classes, the containers and the project writer, set
// against writing the same bytes with stdio (one file per object, on one thread and on as many as
// the writer uses) and against jsoncpp's writer of the same document (single file); a re-save
// with nothing changed against a full write.

#include "bench/support/BenchSupport.h"

using namespace Bench;

namespace {

void measure(int n, EStorageMode mode)
{
    const int repeats = repeatsFor(n);
    Scratch folder("write");
    std::unique_ptr<ApplicationData> root;
    const SaveTimes saves = timeSaves(repeats, mode, folder, root, [n] { return makeApplicationData(n); });
    printRows(mode == eSingleFile ? "write, single project.json" : "write, one file per object", n + 1, saves.times);

    // The root was saved into this folder by the last run: nothing is new or modified now.
    const Cost again = median(repeats, {[] {}, [&] { check(saveProject(*root, folder.text(), mode) == 0, "re-save"); }});
    printRow(mode == eSingleFile ? "re-save, nothing changed, single project.json" : "re-save, nothing changed, one file per object",
             n + 1, again, saves.times.ours, "a full save of the same project");
}

} // namespace

int main(int argc, char** argv) { return measureBothModes(argc, argv, measure); }
