#pragma once

#include <chrono>

namespace Ks::Utility {

// Where the wall-clock time is read; the host may replace the system clock (tests drive a fixed one).
class SystemClockSource
{
public:
    virtual ~SystemClockSource() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
};

// Installs `source`; nullptr restores the system clock. The source must stay alive until replaced.
void setSystemClockSource(const SystemClockSource* source);
std::chrono::system_clock::time_point systemClockNow();

} // namespace Ks::Utility
