/*
 * Builds the application data record that tells a reader of an exported design how to show
 * lengths. buildAnnotationsData() takes the symbol of the active length unit, lengthUnitIndex()
 * turns it into a table index, makeLengthDisplayUnit() turns the index into a named unit, and
 * buildDisplayUnitsItem() writes the units and the global parameters as JSON.
 */
#include "Server/Morvane/DesignAnnotations.h"

#include <tuple>

#include <json/value.h>

#include "datamodel/enums/LumarekEnums.h"
#include "platform/units/Unit.h"
#include "platform/units/UnitDisplaySettings.h"
#include "platform/units/UnitsUtils.h"

namespace Ka::Morvane {

using LumarekDataModel::ApplicationData;
using LumarekDataModel::ApplicationDataItem;

namespace {

constexpr std::int32_t kLengthCategory = 16;
// The position is the contract with lengthUnitIndex(), which returns bare numbers: reordering this
// table would silently change the unit written.
const char* const kLengthUnitNames[] = {"Meters", "Centimeters", "Millimeters", "Microns", "Feet", "Inches", "Mils"};

} // namespace

bool DisplayUnitRecord::operator<(const DisplayUnitRecord& other) const
{
    // All four fields take part, so a set drops a record only when it equals another in each of
    // them.
    return std::tie(category, accuracy, showSymbol, unitName) <
           std::tie(other.category, other.accuracy, other.showSymbol, other.unitName);
}

DisplayUnitRecord makeLengthDisplayUnit(double accuracy, bool showSymbol, std::uint32_t index)
{
    const std::uint32_t count = sizeof kLengthUnitNames / sizeof kLengthUnitNames[0];
    // The table holds 7 names: index 6 gives "Mils", index 7 already gives the empty name instead
    // of reading past the end.
    return DisplayUnitRecord{kLengthCategory, accuracy, showSymbol, index < count ? kLengthUnitNames[index] : ""};
}

ApplicationDataItem buildDisplayUnitsItem(const std::set<DisplayUnitRecord>& units, const GlobalParametersRecord& global)
{
    // Created as an object rather than a null value, so an empty set is written as {}.
    Json::Value unitsObject(Json::objectValue);
    for (const DisplayUnitRecord& record : units) {
        Json::Value unit(Json::objectValue);
        unit["Accuracy"] = record.accuracy;
        unit["ShowSymbol"] = record.showSymbol;
        unit["UnitType"] = record.unitName;
        const LumarekDataModel::UnitCategoryType category(static_cast<std::uint32_t>(record.category));
        // The category name is the key, so of two records with one category the later in set order
        // stays: with accuracies 0.01 and 0.1 the result holds 0.1.
        unitsObject[category.toString(true)] = unit;
    }
    Json::Value globalObject(Json::objectValue);
    globalObject["GlobalAccuracy"] = global.globalAccuracy;
    globalObject["SuppressTrailingZeros"] = global.suppressTrailingZeros;
    globalObject["UseGlobalAccuracy"] = global.useGlobalAccuracy;

    Json::Value value(Json::objectValue);
    value["GlobalParameters"] = globalObject;
    value["Units"] = unitsObject;

    ApplicationDataItem item;
    item.setName("DisplayUnits");
    item.setValue(LumarekDataModel::LumarekJson(value));
    return item;
}

std::uint32_t lengthUnitIndex(const std::wstring& symbol)
{
    if (symbol == L"m") {
        return 0;
    }
    if (symbol == L"cm") {
        return 1;
    }
    if (symbol == L"ft") {
        return 4;
    }
    if (symbol == L"in") {
        return 5;
    }
    // "mm" has no branch of its own and ends here, as does an unknown or empty symbol. Indexes 3
    // and 6 are never returned.
    return 2;
}

ApplicationData buildAnnotationsData(const Ks::StrongRef<Ks::Comp::Component>& component)
{
    const Ks::Units::UnitDisplaySettings settings = Ks::Units::UnitDisplaySettings::get();
    const Ks::Entity* entity = component.get(true);
    // Without an entity the unit lookup below gets a null asset.
    const Ks::Asset* asset = entity != nullptr ? entity->asset() : nullptr;
    const Ks::Units::Unit unit = Ks::Units::Utils::getActiveUnitSystemSimpleUnit(asset, 0);
    const std::wstring symbol = unit.reconstructString(0.0, 2, settings);

    std::set<DisplayUnitRecord> units;
    // Accuracy and symbol display are fixed; only the name follows the design. With "ft" the index
    // is 4 and the unit is "Feet".
    units.insert(makeLengthDisplayUnit(0.01, true, lengthUnitIndex(symbol)));
    const ApplicationDataItem item = buildDisplayUnitsItem(units, GlobalParametersRecord{false, 0.0001, false});

    ApplicationData record;
    record.setName("com.vantorel.brivon.design.annotations");
    record.setApplicationName("com.vantorel.brivon");
    record.setVersion("1");
    record.Data.add(item);
    return record;
}

} // namespace Ka::Morvane
