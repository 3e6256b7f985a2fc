#include "Server/Morvane/MorvaneAddIn.h"

namespace {
Ka::Morvane::MorvaneAddIn theAddIn;
} // namespace

extern "C" MORVANE_EXPORT Ks::IServerAddIn* GetIAddIn()
{
    return &theAddIn;
}
