/*
 * Runs class names through the type registry and checks the objects that come back. Listed names
 * must give a new object of their own class in several spellings, while core, container and
 * enumeration names must give an empty pointer. The later tests set states by hand on objects and
 * their members and compare isModified() with a table of the value arrays that count for each
 * class. Members are found through the property descriptors, so a class without a row is expected
 * to react to none of them. Two tests skip listed names that create nothing, and a third reports
 * those together.
 */
#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/PropertyAccess.h"
#include "datamodel/core/TypeRegistry.h"
#include "datamodel/enums/LumarekEnums.h"
#include "support/ClassTables.h"
#include "support/RegisteredNames.h"
#include "support/CatalogueChecks.h"

using namespace LumarekDataModel;
using CatalogueChecks::lowered;
using CatalogueChecks::capitals;
using CatalogueChecks::alternating;

namespace {

// Decides which members objectMembers may address as a LumarekObject. A kind missing here is
// passed over without notice, unless the table of value arrays names such a member.
bool holdsObjects(EPropertyKind kind)
{
    return kind == ePropertyObject || kind == ePropertyObjectsArray || kind == ePropertyPtr ||
           kind == ePropertyExternalSerializer || kind == ePropertyBinarySerializer || kind == ePropertyExternalFile;
}

// The members along the chain that are objects of their own: embedded objects, containers and data files.
std::vector<std::pair<std::string, LumarekObject*>> objectMembers(LumarekObject& object)
{
    // The pointers lead into the given object and are valid only while it lives.
    std::vector<std::pair<std::string, LumarekObject*>> members;
    for (const auto& level : ClassTables::descriptorsOf(object)) {
        for (const PropertyDescriptor* d : level) {
            if (holdsObjects(d->kind)) {
                // The descriptor only locates the member; the cast to LumarekObject holds because
                // holdsObjects has let just the suitable kinds through.
                members.emplace_back(d->name, &propertyMember<LumarekObject>(object, *d));
            }
        }
    }
    return members;
}

// The classes that hold value arrays and the arrays each consults, inherited ones included.
const std::map<std::string, std::set<std::string>> valueArraysConsulted = {
    {"ConstraintVariation", {"VariantConstraintId"}},
    {"ConvergenceTable", {"Columns", "Data"}},
    {"DesignOutcomeSimulation", {"SolveStates"}},
    {"GeometryParentThickenData", {"Surfaces"}},
    {"GeometryVariation", {"TransformationsIds"}},
    {"LoadVariation", {"VariantLoadIds"}},
    {"MassParticipationFactors",
     {"Mode", "Frequency", "MassParticipationFactorX", "MassParticipationFactorY", "MassParticipationFactorZ"}},
    {"MaterialFluidBehaviorIsotropic", {"DensityCorrelationCoefficients"}},
    {"MaterialManufacturing", {"ProcessConditionsTypes"}},
    {"RequestedResults", {"Results"}},
    {"ShapeOptimizationSymmetryPlanes", {"PlaneTypes"}},
    {"SimulationPlotBase", {"DisplayTypes"}},
    {"SimulationPlot", {"DisplayTypes"}},
    {"StructuralSimulationPlot", {"DisplayTypes"}},
    {"SimulationPlotSegmented",
     {"DescriptionsOfLevels", "PercentagesOfLevels", "AdviceStrings", "PercentagesOfAdviceStrings", "DisplayTypes"}},
    {"SolutionStateVariablesQT7", {"BucklingCriticalLoadCases"}},
    {"SolverParameterSectionDiameters", {"OuterDiametersPreferred", "OuterDiametersAll"}},
    {"Tcode", {"Values"}},
    {"TcodeEdit",
     {"Units", "Labels", "DisplayFormats", "Defaults", "MinimumValue", "MinimumValueLessThanEqualTo", "MaximumValue",
      "MaximumValueGreaterThanEqualTo", "Values"}},
};

} // namespace

TEST(RegistryCatalogue, ListedNamesCreateTheirOwnClassInAnyLetterCase)
{
    for (const std::string& name : RegisteredNames::all()) {
        if (!TypeRegistry::createObject(name)) {
            continue; // the completeness test names what is missing
        }
        // Whatever spelling goes in, getTypeName() must give the listed one: "tcodeedit" still
        // yields "TcodeEdit".
        for (const std::string& spelling : {name, lowered(name), capitals(name), alternating(name)}) {
            SCOPED_TRACE(spelling);
            std::shared_ptr<LumarekUniqueObject> first = TypeRegistry::createObject(spelling);
            std::shared_ptr<LumarekUniqueObject> second = TypeRegistry::createObject(spelling);
            ASSERT_TRUE(first && second);
            EXPECT_STREQ(first->getTypeName(), name.c_str());
            EXPECT_EQ(first->state, eNew);
            EXPECT_FALSE(first->isModified());
            // The text form of an id has 32 hexadecimal digits and 4 hyphens, 36 characters in
            // all.
            EXPECT_EQ(first->getId().toString().size(), 36u);
            EXPECT_NE(first->getId(), second->getId());
            // The caller is the sole owner, so the registry keeps no shared pointer to what it
            // hands out.
            EXPECT_EQ(first.use_count(), 1);
        }
    }
}

// Enabled once every class of the catalogue is in the schema.
TEST(RegistryCatalogue, EveryListedNameIsRegistered)
{
    const std::vector<std::string>& names = RegisteredNames::all();
    EXPECT_EQ(names.size(), 240u);
    std::set<std::string> keys;
    std::vector<std::string> missing;
    for (const std::string& name : names) {
        // Lookup ignores letter case, so two names that differ only in case would share one key
        // and make this set smaller than the list.
        keys.insert(lowered(name));
        if (!TypeRegistry::createObject(name)) {
            missing.push_back(name);
        }
    }
    EXPECT_EQ(keys.size(), names.size()) << "two names share a key";
    std::string list;
    // The missing names are gathered into one message, so a single run shows them all instead of
    // stopping at the first.
    for (const std::string& name : missing) {
        list += " " + name;
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " not registered:" << list;
}

TEST(RegistryCatalogue, CoreContainerAndEnumerationNamesGiveAnEmptyPointer)
{
    std::vector<std::string> names = {"LumarekObject", "LumarekUniqueObject", "LumarekUniqueFileObject",
                                      "ExternalBase", "ExternalFile", "ExternalSerializer", "BinarySerializer",
                                      "LumarekObjectsArray", "LumarekPtr", "LumarekArray", "LumarekEnum",
                                      "LumarekObjectsArray<LoadBase>", "LumarekPtr<ConvergenceTable>",
                                      "LumarekArray<double>", "", " Vent", "Vent ", "NoSuchClass"};
    std::size_t count = 0;
    // The call returns the table and sets count, which is checked before the loop relies on it.
    const LumarekEnumInfo* const* catalogue = lumarekEnumCatalogue(&count);
    ASSERT_EQ(count, 63u);
    for (std::size_t i = 0; i < count; ++i) {
        names.push_back(catalogue[i]->typeName);
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The padded spellings of Vent are in the list because a lookup that trimmed blanks would
        // find a class for them. The lower-case try covers the lookup without regard to case.
        EXPECT_FALSE(TypeRegistry::createObject(name));
        EXPECT_FALSE(TypeRegistry::createObject(lowered(name)));
    }
}

TEST(RegistryCatalogue, OnlyValueArraysMakeTheirOwnerModified)
{
    for (const std::string& name : RegisteredNames::all()) {
        std::shared_ptr<LumarekUniqueObject> object = TypeRegistry::createObject(name);
        if (!object) {
            continue;
        }
        SCOPED_TRACE(name);
        // A class without a row gets an empty set, which claims that none of its members makes it
        // modified.
        const auto row = valueArraysConsulted.find(name);
        const std::set<std::string> consulted = row == valueArraysConsulted.end() ? std::set<std::string>() : row->second;

        auto members = objectMembers(*object);
        // The object and its members all start as loaded. Otherwise the state of another member
        // could decide the result and hide that of the one under test.
        object->state = eLoaded;
        for (auto& member : members) {
            member.second->state = eLoaded;
        }
        EXPECT_FALSE(object->isModified());

        std::set<std::string> seen;
        for (auto& [key, member] : members) {
            member->state = eModified;
            // One member at a time is marked and then put back to loaded below, so each answer
            // depends on that member alone.
            EXPECT_EQ(object->isModified(), consulted.count(key) == 1) << "\"" << key << "\" modified";
            if (consulted.count(key) == 1) {
                EXPECT_FALSE(member->isObjectsArray() || member->isPtr()) << key;
                seen.insert(key);
            }
            member->state = eLoaded;
        }
        // Finds table entries the loop never met. A misspelt "Label" for TcodeEdit would match no
        // member, so each check in the loop could pass, but seen would lack it.
        EXPECT_EQ(seen, consulted);

        object->state = eModified;
        EXPECT_TRUE(object->isModified());
        // A new object with its arrays untouched is not modified.
        object->state = eNew;
        EXPECT_FALSE(object->isModified());
    }
}

TEST(RegistryCatalogue, ARealChangeToAValueArrayMakesALoadedOwnerModified)
{
    TcodeEdit edit;
    edit.state = eLoaded;
    // The owner and the array are both set to loaded first, so the append is the only change that
    // isModified() can report.
    edit.Labels.state = eLoaded;
    edit.Labels.append("Melt temperature");
    EXPECT_EQ(edit.state, eLoaded) << "the array's change leaves its owner's state alone";
    EXPECT_TRUE(edit.isModified());

    StructuralSimulationPlot plot;
    ASSERT_EQ(plot.Meshes.add(SurfaceMesh()), 0);
    // Set after the mesh was added, so that neither the owner's own state nor DisplayTypes can
    // account for a change.
    plot.state = eLoaded;
    plot.DisplayTypes.state = eLoaded;
    plot.Meshes.elements[0]->state = eModified;
    EXPECT_FALSE(plot.isModified()) << "a related mesh is not consulted";
    plot.DisplayTypes.append(ResultDisplayType(2));
    EXPECT_TRUE(plot.isModified());

    // An embedded object's change alone leaves its owner unmodified.
    SolverStudySimulation study;
    study.state = eLoaded;
    study.GravityLoad_.state = eLoaded;
    // Goes through the setter, unlike the states set by hand above: the setter marks the embedded
    // load as modified, and the study must still report no change.
    study.GravityLoad_.setMagnitude(1.0);
    EXPECT_TRUE(study.GravityLoad_.isModified());
    EXPECT_FALSE(study.isModified());
}
