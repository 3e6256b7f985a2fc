#pragma once

#include <cstdint>

namespace KaTSpline {

// The modelling library's T-spline surface behaviour version, written into every job's
// start data. The host fixes it per release; here it is a process-wide setting so tests
// and the demo can pick the value a job must carry. Default: 7.
class TSplineUtil {
public:
    static constexpr std::uint32_t kDefaultBehaviorVersion = 7;

    static std::uint32_t getCurrentBehaviorVersion();
    static void setCurrentBehaviorVersion(std::uint32_t version);
};

} // namespace KaTSpline
