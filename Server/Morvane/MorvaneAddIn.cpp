#include "Server/Morvane/MorvaneAddIn.h"

#include "Server/Morvane/MorvaneManager.h"
#include "platform/base/Initializer.h"

namespace {

// Built at load in this order: the add-in object, then the initializer that lets the host create
// the manager when it chooses.
Ka::Morvane::MorvaneAddIn theAddIn;
Ks::Initializer managerInitializer(&Ka::Morvane::MorvaneManager::get, "MVMgrInitializer", false);

} // namespace

namespace Ka::Morvane {

std::string MorvaneAddInIdentifier() { return "Morvane"; }

} // namespace Ka::Morvane

extern "C" MORVANE_EXPORT Ks::IServerAddIn* GetIAddIn()
{
    return &theAddIn;
}
