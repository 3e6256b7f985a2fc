#pragma once

#include <cstdint>
#include <string>

namespace Ks {
namespace MorvaneSDK {

// Who makes a request: the client object, the host it was routed by, and a digest of its
// setting text (lower-case MD5 hex) so a service can check it without seeing the text.
struct CallerInfo
{
    std::uint64_t clientId = 0;
    std::string host;
    bool customHost = false;
    std::string settingsDigest;
};

} // namespace MorvaneSDK
} // namespace Ks
