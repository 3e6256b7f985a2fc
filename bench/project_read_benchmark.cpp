// Reading a project through the generated classes, the registry, the containers and the project
// writer's loading, set against jsoncpp's own parse of the same files, in both storage modes.

#include "bench/support/BenchSupport.h"

using namespace Bench;

namespace {

void measure(int n, EStorageMode mode)
{
    Scratch folder("read");
    const std::unique_ptr<ApplicationData> written = makeApplicationData(n);
    check(saveProject(*written, folder.text(), mode) == 0, "save");
    const LumarekUniqueId id = written->getId();
    const int repeats = repeatsFor(n);

    std::unique_ptr<ApplicationData> loaded;
    const double ours = median(repeats, [&] { loaded = std::make_unique<ApplicationData>(); }, [&] {
        check(loadProject(*loaded, id, folder.text(), mode) == 0, "load");
    });
    check(loaded->Data.elements.size() == static_cast<size_t>(n), "all items loaded");
    const double reference = parseAll(folder.path(), repeats);
    printRow(mode == eSingleFile ? "read, single project.json" : "read, one file per object", n + 1, ours, reference,
             "jsoncpp parse of the same files");
}

} // namespace

int main(int argc, char** argv) { return measureBothModes(argc, argv, measure); }
