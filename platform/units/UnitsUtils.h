#pragma once

#include "platform/client/Entity.h"
#include "platform/units/Unit.h"

namespace Ks::Units::Utils {

// Simple-unit types of a unit system.
enum ESimpleUnitType
{
    eLengthUnit = 0,
};

// The unit that the asset's active unit system uses for the simple-unit type. Without an asset the
// host's default, millimetres.
Unit getActiveUnitSystemSimpleUnit(const Ks::Asset* asset, int simpleUnitType);

} // namespace Ks::Units::Utils
