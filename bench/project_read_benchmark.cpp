// Reading a project through the generated classes, the registry, the containers and the project
// writer's loading, the loaded project destroyed inside the timed run, set against jsoncpp's own
// parse of the same files with one reader reused per thread, in both storage modes.

#include "bench/support/BenchSupport.h"

using namespace Bench;

namespace {

void measure(int n, EStorageMode mode)
{
    Scratch folder("read");
    const std::unique_ptr<ApplicationData> written = makeApplicationData(n);
    check(saveProject(*written, folder.text(), mode) == 0, "save");
    const LumarekUniqueId id = written->getId();
    const Compared times = timeLoads<ApplicationData>(repeatsFor(n), mode, folder, id, [n](const ApplicationData& loaded) {
        return loaded.Data.elements.size() == static_cast<size_t>(n);
    });
    printRows(mode == eSingleFile ? "read, single project.json" : "read, one file per object", n + 1, times);
}

} // namespace

int main(int argc, char** argv) { return measureBothModes(argc, argv, measure); }
