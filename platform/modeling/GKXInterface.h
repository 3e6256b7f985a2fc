#pragma once

#include <cstdint>

namespace Ks {

// The geometry-kernel library's default kernel version, written into every job's start
// data. A process-wide setting here so tests and the demo can choose it. Default: 228.
class GKXInterface {
public:
    static constexpr std::int32_t kDefaultGKXVersion = 228;

    static std::int32_t defaultGKXVersion();
    static void setDefaultGKXVersion(std::int32_t version);
};

} // namespace Ks
