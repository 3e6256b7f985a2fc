/*
 * Getter and setter share one function-local atomic, initialised on first use, so even calls made
 * during static initialisation find the default in place.
 */
#include "platform/modeling/TSplineUtil.h"

#include <atomic>

namespace KaTSpline {
namespace {

std::atomic<std::uint32_t>& behaviorVersion()
{
    static std::atomic<std::uint32_t> version{TSplineUtil::kDefaultBehaviorVersion};
    return version;
}

} // namespace

std::uint32_t TSplineUtil::getCurrentBehaviorVersion() { return behaviorVersion().load(); }

void TSplineUtil::setCurrentBehaviorVersion(std::uint32_t version) { behaviorVersion().store(version); }

} // namespace KaTSpline
