#pragma once

#include <string>

#include "platform/MorvaneSDK/Client.h"
#include "platform/cloud/ICloudBrowser.h"

namespace Ka::Morvane {

// Every service call builds its own client from this text. It is a secret: it goes into the client
// and nowhere else (no log line, no error text).
inline std::string serviceClientSettings() { return Ks::ICloudBrowser::get().clientSettings(); }

// The custom host reaches a client only when one is set; otherwise it keeps the default host.
inline void useCustomHost(Ks::MorvaneSDK::Client& client, const std::string& customHost)
{
    if (!customHost.empty()) {
        client.setCustomHost(customHost);
    }
}

} // namespace Ka::Morvane
