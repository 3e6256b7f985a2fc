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
    // The reference parses with what ours loaded gone, untimed: each side runs on a heap of its own.
    Timed reference = parseAll(folder.path());
    reference.prepare = [&] {
        check(loaded->Data.elements.size() == static_cast<size_t>(n), "all items loaded");
        loaded.reset();
    };
    const Medians times = sideBySide(repeats,
                                     {[&] { loaded = std::make_unique<ApplicationData>(); },
                                      [&] { check(loadProject(*loaded, id, folder.text(), mode) == 0, "load"); }},
                                     reference);
    printRow(mode == eSingleFile ? "read, single project.json" : "read, one file per object", n + 1, times.ours, times.reference,
             "jsoncpp parse of the same files");
}

} // namespace

int main(int argc, char** argv) { return measureBothModes(argc, argv, measure); }
