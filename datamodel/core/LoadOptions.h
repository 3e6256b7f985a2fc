#pragma once

#include <cstdint>
#include <typeinfo>
#include <vector>

namespace LumarekDataModel {

// The options of one load; passed by pointer to every read and readRelationship, never null.
struct LoadOptions {
    bool removeFiles = false;     // lets the clean-up of removed objects delete files
    std::uint32_t partialLoad = 0; // 1: partial load; objects read become ePartiallyLoaded
    std::vector<const std::type_info*> skippedTypes; // exact element classes a partial load leaves unread
};

} // namespace LumarekDataModel
