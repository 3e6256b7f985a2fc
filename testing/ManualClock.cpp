#include "testing/ManualClock.h"

namespace MorvaneTesting {

ManualClock::ManualClock() : origin_(std::chrono::steady_clock::now()) { Ks::Utility::setClockSource(this); }

ManualClock::~ManualClock() { Ks::Utility::setClockSource(nullptr); }

std::chrono::steady_clock::time_point ManualClock::now() const
{
    return origin_ + std::chrono::nanoseconds(offsetNanoseconds_.load());
}

void ManualClock::advance(std::chrono::nanoseconds step) { offsetNanoseconds_.fetch_add(step.count()); }

ManualSystemClock::ManualSystemClock(std::chrono::system_clock::time_point start)
    : sinceEpochNanoseconds_(std::chrono::duration_cast<std::chrono::nanoseconds>(start.time_since_epoch()).count())
{
    Ks::Utility::setSystemClockSource(this);
}

ManualSystemClock::~ManualSystemClock() { Ks::Utility::setSystemClockSource(nullptr); }

std::chrono::system_clock::time_point ManualSystemClock::now() const
{
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(sinceEpochNanoseconds_.load())));
}

void ManualSystemClock::set(std::chrono::system_clock::time_point time)
{
    sinceEpochNanoseconds_.store(std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count());
}

} // namespace MorvaneTesting
