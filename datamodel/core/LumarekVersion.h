#pragma once

#include <cstdint>
#include <string>

namespace LumarekDataModel {

// A three-part version; the default is the library's own version, 14.160.5.
struct LumarekVersion {
    LumarekVersion();

    std::int32_t major;
    std::int32_t minor;
    std::int32_t patch;
    std::string text;
};

// The library's own version (a default LumarekVersion).
LumarekVersion getLibraryVersion();

} // namespace LumarekDataModel
