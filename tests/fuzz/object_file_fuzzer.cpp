// One object file, named by a fixed id, in an otherwise empty project folder.

#include <cstddef>
#include <cstdint>

#include "tests/fuzz/FuzzProject.h"
#include "tests/fuzz/FuzzWorkspace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::Workspace& workspace = FuzzSupport::workspace();
    workspace.reset();
    workspace.write("0b1e0c7a-5d1f-4a52-9c8e-000000000001.json", data, size);
    FuzzSupport::loadSaveReload(workspace.inputFolder(), workspace.outputFolder(), LumarekDataModel::eFilePerObject,
                                "0b1e0c7a-5d1f-4a52-9c8e-000000000001");
    workspace.checkNothingElseChanged();
    return 0;
}
