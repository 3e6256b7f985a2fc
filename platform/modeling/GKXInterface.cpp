/*
 * Keeps the version in one atomic shared by getter and setter, so threads need no lock; a change
 * affects later reads only.
 */
#include "platform/modeling/GKXInterface.h"

#include <atomic>

namespace Ks {
namespace {

std::atomic<std::int32_t>& kernelVersion()
{
    static std::atomic<std::int32_t> version{GKXInterface::kDefaultGKXVersion};
    return version;
}

} // namespace

std::int32_t GKXInterface::defaultGKXVersion() { return kernelVersion().load(); }

void GKXInterface::setDefaultGKXVersion(std::int32_t version) { kernelVersion().store(version); }

} // namespace Ks
