/*
 * Holds the process-wide display settings behind a mutex, formats values with a unit's symbol, and
 * picks the unit for an asset. Formatting uses the settings passed in, not the shared ones.
 */
#include <cstdio>
#include <mutex>

#include "platform/units/Unit.h"
#include "platform/units/UnitDisplaySettings.h"
#include "platform/units/UnitsUtils.h"

namespace Ks::Units {

namespace {

std::mutex settingsMutex;

UnitDisplaySettings& current()
{
    static UnitDisplaySettings settings;
    return settings;
}

} // namespace

UnitDisplaySettings UnitDisplaySettings::get()
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    // The copy is made before the lock is released, so a caller never sees half-updated settings.
    return current();
}

void UnitDisplaySettings::set(const UnitDisplaySettings& settings)
{
    std::lock_guard<std::mutex> lock(settingsMutex);
    current() = settings;
}

std::wstring Unit::reconstructString(double value, int displayMode, const UnitDisplaySettings& settings) const
{
    if (displayMode == eSymbolOnly) {
        return symbol_;
    }
    wchar_t text[64];
    std::swprintf(text, sizeof text / sizeof text[0], L"%.*f", settings.precision, value);
    std::wstring printed(text);
    // The symbol needs both the mode and the setting: 2.5 at precision 2 in mm gives "2.50 mm", or
    // "2.50" with showSymbol off.
    if (displayMode == eValueAndSymbol && settings.showSymbol) {
        printed += L" " + symbol_;
    }
    return printed;
}

} // namespace Ks::Units

namespace Ks::Units::Utils {

Unit getActiveUnitSystemSimpleUnit(const Ks::Asset* asset, int simpleUnitType)
{
    if (simpleUnitType != eLengthUnit) {
        // Types other than length yield a unit with an empty symbol.
        return Unit();
    }
    return Unit(asset != nullptr ? asset->lengthUnitSymbol() : L"mm");
}

} // namespace Ks::Units::Utils
