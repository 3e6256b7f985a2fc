#pragma once

#include <cstdint>

namespace LumarekDataModel {

// The member type of date-time properties. A negative field means the value is not set; the write
// then stores the current UTC time first.
struct LumarekDateTime {
    std::int32_t second = -1;
    std::int32_t minute = -1;
    std::int32_t hour = -1;
    std::int32_t day = -1;   // of the month
    std::int32_t month = -1; // 1 to 12
    std::int32_t year = -1;  // the full year, for example 2024

    bool isSet() const { return second >= 0 && minute >= 0 && hour >= 0 && day >= 0 && month >= 0 && year >= 0; }
};

} // namespace LumarekDataModel
