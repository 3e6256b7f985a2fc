#pragma once

#include <string>

#include "platform/units/UnitDisplaySettings.h"

namespace Ks::Units {

// One simple unit of a unit system, known by its symbol.
class Unit
{
public:
    enum EDisplayMode
    {
        eValueOnly = 0,
        eValueAndSymbol = 1,
        eSymbolOnly = 2,
    };

    Unit() = default;
    explicit Unit(std::wstring symbol) : symbol_(std::move(symbol)) {}

    const std::wstring& symbol() const { return symbol_; }
    // The value as the host prints it in this unit: the value alone, the value and the symbol, or the
    // symbol alone (mode 2).
    std::wstring reconstructString(double value, int displayMode, const UnitDisplaySettings& settings) const;

private:
    std::wstring symbol_;
};

} // namespace Ks::Units
