#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "Server/Morvane/MorvaneExport.h"
#include "datamodel/classes/ApplicationData.h"
#include "datamodel/classes/ApplicationDataItem.h"
#include "platform/client/Component.h"
#include "platform/client/StrongRef.h"

namespace Ka::Morvane {

// One display unit of the annotations record.
struct MORVANE_EXPORT DisplayUnitRecord
{
    std::int32_t category = 0; // a UnitCategoryType value; 16 is "Length"
    double accuracy = 0.0;
    bool showSymbol = false;
    std::string unitName;

    // By category, accuracy, showSymbol (false first), then unitName byte-wise.
    bool operator<(const DisplayUnitRecord& other) const;
};

struct GlobalParametersRecord
{
    bool useGlobalAccuracy = false;
    double globalAccuracy = 0.0;
    bool suppressTrailingZeros = false;
};

// The length unit names by index: 0 "Meters" ... 6 "Mils"; any other index an empty name.
MORVANE_EXPORT DisplayUnitRecord makeLengthDisplayUnit(double accuracy, bool showSymbol, std::uint32_t index);

// The item "DisplayUnits": {"GlobalParameters": {...}, "Units": {<category name>: {...}, ...}}.
MORVANE_EXPORT LumarekDataModel::ApplicationDataItem buildDisplayUnitsItem(const std::set<DisplayUnitRecord>& units,
                                                                           const GlobalParametersRecord& global);

// The annotations record of an exported design: its length unit and the global display parameters.
MORVANE_EXPORT LumarekDataModel::ApplicationData buildAnnotationsData(
    const Ks::StrongRef<Ks::Comp::Component>& component);

// The index of the design's length unit symbol: "m" 0, "cm" 1, "mm" 2, "ft" 4, "in" 5, else 2.
MORVANE_EXPORT std::uint32_t lengthUnitIndex(const std::wstring& symbol);

} // namespace Ka::Morvane
