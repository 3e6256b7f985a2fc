/*
 * Reads the wall clock through a replaceable source, held in an atomic pointer that is not owned
 * here.
 */
#include "platform/base/SystemTime.h"

#include <atomic>

namespace Ks::Utility {

namespace {
std::atomic<const SystemClockSource*> installedSource{nullptr};
} // namespace

void setSystemClockSource(const SystemClockSource* source) { installedSource.store(source); }

std::chrono::system_clock::time_point systemClockNow()
{
    // Loaded once, so the null test and the call use the same pointer.
    const SystemClockSource* source = installedSource.load();
    return source != nullptr ? source->now() : std::chrono::system_clock::now();
}

} // namespace Ks::Utility
