#include "testing/ManualClock.h"

namespace MorvaneTesting {

ManualClock::ManualClock() : origin_(std::chrono::steady_clock::now()) { Ks::Utility::setClockSource(this); }

ManualClock::~ManualClock() { Ks::Utility::setClockSource(nullptr); }

std::chrono::steady_clock::time_point ManualClock::now() const
{
    return origin_ + std::chrono::nanoseconds(offsetNanoseconds_.load());
}

void ManualClock::advance(std::chrono::nanoseconds step) { offsetNanoseconds_.fetch_add(step.count()); }

} // namespace MorvaneTesting
