#pragma once

#include <string>

#include "Server/Morvane/MorvaneExport.h"
#include "platform/addinmgr/IAddIn.h"

namespace Ka::Morvane {

// The add-in object the host fetches through GetIAddIn; it has no data of its own.
class MORVANE_EXPORT MorvaneAddIn : public Ks::IServerAddIn
{
public:
    ~MorvaneAddIn() override = default;
    void onAddInLoaded() override {}
    void onAddInUnloading() override {}
};

// The add-in's identifier, "Morvane".
MORVANE_EXPORT std::string MorvaneAddInIdentifier();

} // namespace Ka::Morvane

extern "C" MORVANE_EXPORT Ks::IServerAddIn* GetIAddIn();
