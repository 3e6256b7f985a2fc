#pragma once

namespace Ks::Units {

// How the host prints values with units. get() hands out a copy of the current settings.
class UnitDisplaySettings
{
public:
    static UnitDisplaySettings get();
    static void set(const UnitDisplaySettings& settings);

    int precision = 2;
    bool showSymbol = true;
};

} // namespace Ks::Units
