#pragma once

#include "platform/addinmgr/IAddIn.h"

#define MORVANE_EXPORT __attribute__((visibility("default")))

namespace Ka::Morvane {

// The add-in object the host fetches through GetIAddIn; it has no data of its own.
class MorvaneAddIn : public Ks::IServerAddIn {
public:
    ~MorvaneAddIn() override = default;
    void onAddInLoaded() override {}
    void onAddInUnloading() override {}
};

} // namespace Ka::Morvane

extern "C" MORVANE_EXPORT Ks::IServerAddIn* GetIAddIn();
