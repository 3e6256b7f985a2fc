#pragma once

#include <chrono>

namespace Ks::Utility {

// Where timers read the time; the host may replace the steady clock (tests drive a manual one).
class ClockSource
{
public:
    virtual ~ClockSource() = default;
    virtual std::chrono::steady_clock::time_point now() const = 0;
};

// Installs `source` for every timer; nullptr restores the steady clock. The source must stay alive
// until it is replaced.
void setClockSource(const ClockSource* source);
std::chrono::steady_clock::time_point clockNow();

// A stopwatch, started on construction.
class timer
{
public:
    timer();
    void restart();
    // Seconds since construction or the last restart.
    double elapsed() const;

private:
    std::chrono::steady_clock::time_point start_;
};

} // namespace Ks::Utility
