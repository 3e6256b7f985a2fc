// A project stored as one "project.json": each of its first objects is read, written back and read again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "datamodel/core/LoadContext.h"
#include "ldm/ProjectLoading.h"
#include "tests/fuzz/FuzzProject.h"
#include "tests/fuzz/FuzzWorkspace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace LumarekDataModel;
    FuzzSupport::Workspace& workspace = FuzzSupport::workspace();
    workspace.reset();
    workspace.write(Ka::Ldm::kProjectFileName, data, size);
    LoadContext context;
    if (Ka::Ldm::createLoadContext(workspace.inputFolder(), eSingleFile, context) == 0) {
        // The first three ids in text order: the cache is not ordered.
        std::vector<std::string> ids;
        for (const auto& entry : context.jsonCache) {
            ids.push_back(entry.first);
        }
        std::sort(ids.begin(), ids.end());
        ids.resize(std::min<std::size_t>(ids.size(), 3));
        for (const std::string& id : ids) {
            FuzzSupport::loadSaveReload(workspace.inputFolder(), workspace.outputFolder(), eSingleFile, id);
        }
    }
    workspace.checkNothingElseChanged();
    return 0;
}
