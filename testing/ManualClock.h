#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/base/SystemTime.h"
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

// A wall clock that stands at a set time while it lives; every system-time reading sees it.
class ManualSystemClock : public Ks::Utility::SystemClockSource
{
public:
    explicit ManualSystemClock(std::chrono::system_clock::time_point start);
    ~ManualSystemClock() override;
    ManualSystemClock(const ManualSystemClock&) = delete;
    ManualSystemClock& operator=(const ManualSystemClock&) = delete;

    std::chrono::system_clock::time_point now() const override;
    void set(std::chrono::system_clock::time_point time);

private:
    std::atomic<std::int64_t> sinceEpochNanoseconds_;
};

} // namespace MorvaneTesting
