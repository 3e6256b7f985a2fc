/*
 * Measures elapsed time against a replaceable clock, held in an atomic pointer that is not owned
 * here.
 */
#include "platform/base/Timer.h"

#include <atomic>

namespace Ks::Utility {

namespace {
std::atomic<const ClockSource*> installedSource{nullptr};
} // namespace

void setClockSource(const ClockSource* source) { installedSource.store(source); }

std::chrono::steady_clock::time_point clockNow()
{
    const ClockSource* source = installedSource.load();
    return source != nullptr ? source->now() : std::chrono::steady_clock::now();
}

timer::timer() : start_(clockNow()) {}

void timer::restart() { start_ = clockNow(); }

double timer::elapsed() const
{
    // The difference is meaningful only if the same clock gave both readings; 1500 ms apart gives
    // 1.5.
    return std::chrono::duration<double>(clockNow() - start_).count();
}

} // namespace Ks::Utility
