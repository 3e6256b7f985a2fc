// A project stored as one "project.json": each of its first objects is read, written back and read again.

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
    // Zero means success; the ids to try are then the keys of the context's jsonCache.
    if (Ka::Ldm::createLoadContext(workspace.inputFolder(), eSingleFile, context) == 0) {
        std::vector<std::string> ids;
        for (const auto& entry : context.jsonCache) {
            // At most three objects are taken, so a text with 500 of them costs no more than three
            // rounds of loading and saving.
            if (ids.size() == 3) {
                break;
            }
            ids.push_back(entry.first);
        }
        for (const std::string& id : ids) {
            FuzzSupport::loadSaveReload(workspace.inputFolder(), workspace.outputFolder(), eSingleFile, id);
        }
    }
    // Also reached when the text gave no context, as a refused project must not touch anything
    // else either.
    workspace.checkNothingElseChanged();
    return 0;
}
