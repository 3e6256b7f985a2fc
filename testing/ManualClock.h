#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/base/Timer.h"

namespace MorvaneTesting {

// A clock that moves only when told; every Ks::Utility::timer reads it while it lives.
class ManualClock : public Ks::Utility::ClockSource
{
public:
    ManualClock();
    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    std::chrono::steady_clock::time_point now() const override;
    void advance(std::chrono::nanoseconds step);

private:
    const std::chrono::steady_clock::time_point origin_;
    std::atomic<std::int64_t> offsetNanoseconds_{0};
};

} // namespace MorvaneTesting
