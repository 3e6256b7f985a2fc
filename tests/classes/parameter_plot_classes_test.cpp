// Simulation parameters, remote loads and constraint, the rigid-body connector, result fields and
// plots: tables, kind codes and defaults, written out by hand rather than read from the schema.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/TypeRegistry.h"
#include "support/CatalogueChecks.h"

using namespace LumarekDataModel;
using ClassTables::Level;

namespace {

const Level idLevel = {{"Id", 1}};
const Level attributeLevel = {{"Type", 4}};
// Parameters carry two codes: Type from the attribute level is the same for the whole family, and
// this one tells the parameter classes apart.
const Level simulationParameterLevel = {{"SimulationParameterType", 4}};
// Loads and constraints have similar base keys but cannot share a level: the constraint table
// lists its kind first, the load table only after LoadCaseId.
const Level loadBaseLevel = {{"Name", 1}, {"Description", 1}, {"LoadCaseId", 21}, {"LoadType", 4}, {"IsVariant", 5}};
const Level constraintBaseLevel = {
    {"ConstraintType", 4}, {"Name", 1}, {"Description", 1}, {"LoadCaseId", 21}, {"IsVariant", 5}};
// RemoteConstraint reaches UX to RZ through this level. RigidBodyConnector has keys of the same
// names in its own table, since it chains through the connector base instead.
const Level constraintLevel = {{"UX", 4}, {"UY", 4}, {"UZ", 4}, {"RX", 4},
                               {"RY", 4}, {"RZ", 4}, {"CoordinateSystem", 4}};
const Level connectorBaseLevel = {{"Name", 1}, {"Description", 1}};
const Level meshFieldLevel = {{"Name", 1},           {"Description", 1},  {"FieldType", 4},      {"Components", 12},
                              {"DataType", 4},       {"Data", 19},        {"TopologyType", 4},   {"Encoding", 16},
                              {"NumberOfTuples", 12}, {"DataLocation", 10}, {"UnitCategory", 4}};
const Level plotBaseLevel = {
    {"Name", 1}, {"Meshes", 3}, {"Results", 3}, {"DisplayTypes", 3}, {"IndependentVariables", 3}};
// Kept apart from plotBaseLevel because they are separate tables. SimulationPlot has this as its
// own level, and SimulationPlotSegmented passes through it on the way to the plot base.
const Level plotLevel = {{"TimeSeries", 5}, {"Time", 14}};

// Puts a class's own level in front of the three that parameter classes share. An empty argument
// still adds a level, so RigidBody gets four levels of which the first has no keys. It runs while
// expectedChains is being initialized and reads the constants above, so those must stay earlier in
// this file; otherwise it would copy levels that are not yet constructed.
std::vector<Level> simulationParameter(Level own)
{
    return {std::move(own), simulationParameterLevel, attributeLevel, idLevel};
}

// RemoteForceLoad keeps Magnitude, DirectionUnitVector and Position in one level. RemoteMomentLoad
// has Position alone and takes the other two from the moment load's level, so its chain is one
// level longer.
const std::map<std::string, std::vector<Level>> expectedChains = {
    {"PreserveBoundary", simulationParameter({{"Name", 1}, {"PreserveType", 16}})},
    {"RequestedResults", simulationParameter({{"Results", 3}})},
    {"RigidBody", simulationParameter({})},
    {"ShapeOptimization",
     simulationParameter({{"OptimizationIterationTolerance", 15}, {"IsRigidBodyModes", 5}, {"MassTarget", 15},
                          {"VolumeFraction", 15}, {"MaximizeStiffness", 5}, {"IsPreserveLCEntityBoundaries", 5},
                          {"MinimumMemberSize", 15}})},
    {"ShapeOptimizationSymmetryPlanes",
     simulationParameter({{"Name", 1}, {"PlaneTypes", 3}, {"PlaneCenterAndAxis", 2}})},
    {"ShellSettings", simulationParameter({{"Thickness", 15}})},
    {"RadiationLoad",
     {{{"Absorptivity", 15}, {"Emissivity", 15}, {"AmbientTemperature", 15}}, loadBaseLevel, attributeLevel, idLevel}},
    {"RemoteForceLoad",
     {{{"Magnitude", 15}, {"DirectionUnitVector", 2}, {"Position", 2}}, loadBaseLevel, attributeLevel, idLevel}},
    {"RemoteMomentLoad",
     {{{"Position", 2}},
      {{"Magnitude", 15}, {"DirectionUnitVector", 2}},
      loadBaseLevel,
      attributeLevel,
      idLevel}},
    {"RemoteConstraint", {{{"Position", 2}}, constraintLevel, constraintBaseLevel, attributeLevel, idLevel}},
    {"RigidBodyConnector",
     {{{"ConnectorType", 4}, {"GridPoint", 2}, {"Entities", 3}, {"UX", 4}, {"UY", 4}, {"UZ", 4}, {"RX", 4},
       {"RY", 4}, {"RZ", 4}},
      connectorBaseLevel,
      attributeLevel,
      idLevel}},
    // LumarekUniqueFileObject has no table of its own.
    {"ResultMeshField",
     {{{"ParentMesh", 21}, {"SummaryData", 14}, {"NullValue", 14}, {"Layers", 10}}, meshFieldLevel, idLevel}},
    {"SimulationPlot", {plotLevel, plotBaseLevel, idLevel}},
    {"SimulationPlotSegmented",
     {{{"NumberOfLevels", 11}, {"DescriptionsOfLevels", 3}, {"PercentagesOfLevels", 3}, {"AdviceStrings", 3},
       {"PercentagesOfAdviceStrings", 3}},
      plotLevel,
      plotBaseLevel,
      idLevel}},
};

// Most classes here need two code rows, the family in Type and the exact kind in a second
// property: RadiationLoad is "Load 2" and then "Radiation 15". The name in the second code need
// not match the class, as PreserveBoundary shows with "PreserveType 13". Nor do numbers always
// start at zero: ResultMeshField begins with one layer and a data location of -1.
const std::vector<CatalogueChecks::DefaultValue> defaultCases = {
    {"PreserveBoundary", "Type", "SimulationParameter 7"},
    {"PreserveBoundary", "SimulationParameterType", "PreserveType 13"},
    {"RequestedResults", "Type", "SimulationParameter 7"},
    {"RequestedResults", "SimulationParameterType", "RequestedResults 12"},
    {"RigidBody", "Type", "SimulationParameter 7"},
    {"RigidBody", "SimulationParameterType", "RigidBody 15"},
    {"ShapeOptimization", "Type", "SimulationParameter 7"},
    {"ShapeOptimization", "SimulationParameterType", "ShapeOptimization 8"},
    {"ShapeOptimization", "IsRigidBodyModes", "false"},
    {"ShapeOptimization", "MinimumMemberSize", "0"},
    {"ShapeOptimizationSymmetryPlanes", "Type", "SimulationParameter 7"},
    {"ShapeOptimizationSymmetryPlanes", "SimulationParameterType", "ShapeOptimizationSymmetryPlanes 16"},
    {"ShellSettings", "Type", "SimulationParameter 7"},
    {"ShellSettings", "SimulationParameterType", "ShellSettings 17"},
    {"ShellSettings", "Thickness", "0"},
    {"RadiationLoad", "Type", "Load 2"},
    {"RadiationLoad", "LoadType", "Radiation 15"},
    {"RadiationLoad", "Emissivity", "0"},
    {"RemoteForceLoad", "Type", "Load 2"},
    {"RemoteForceLoad", "LoadType", "RemoteForce 16"},
    {"RemoteForceLoad", "Magnitude", "0"},
    {"RemoteMomentLoad", "Type", "Load 2"},
    {"RemoteMomentLoad", "LoadType", "RemoteMoment 20"},
    {"RemoteMomentLoad", "Magnitude", "0"},
    {"RemoteConstraint", "Type", "Constraint 3"},
    {"RemoteConstraint", "ConstraintType", "Remote 6"},
    {"RemoteConstraint", "UX", "Undefined 0"},
    {"RemoteConstraint", "CoordinateSystem", "Global 0"},
    {"RigidBodyConnector", "Type", "Connector 9"},
    {"RigidBodyConnector", "ConnectorType", "RigidBody 0"},
    {"RigidBodyConnector", "RZ", "Undefined 0"},
    {"RigidBodyConnector", "Name", ""},
    {"ResultMeshField", "ParentMesh", ""},
    {"ResultMeshField", "Layers", "1"},
    {"ResultMeshField", "DataLocation", "-1"},
    {"ResultMeshField", "FieldType", "Undefined 0"},
    {"SimulationPlot", "TimeSeries", "true"},
    {"SimulationPlot", "Name", ""},
    {"SimulationPlotSegmented", "TimeSeries", "true"},
    {"SimulationPlotSegmented", "NumberOfLevels", "0"},
};

} // namespace

TEST(ParameterPlotClasses, ChainsHoldTheKeysAndKindsOfEveryLevel)
{
    CatalogueChecks::expectChains(expectedChains);
    CatalogueChecks::expectNoDefaultTexts(expectedChains);
}

TEST(ParameterPlotClasses, DefaultObjectsHoldTheirDefaultsAndKindCodes)
{
    CatalogueChecks::expectDefaults(defaultCases);
}

TEST(ParameterPlotClasses, FloatMembersStartAtZero)
{
    ResultMeshField field;
    // The float members are compared on the object itself, as they have no rows in the table of
    // default texts.
    EXPECT_EQ(field.SummaryData, 0.0f);
    EXPECT_EQ(field.NullValue, 0.0f);
    EXPECT_FALSE(field.Encoding.target);
    EXPECT_EQ(SimulationPlot().Time, 0.0f);
    EXPECT_EQ(SimulationPlotSegmented().Time, 0.0f);
}

// Each row names an owner, a member, a way to reach that member and whether changing it must make
// the owner count as modified. The members listed all have kind 3 in the tables above, so the kind
// number does not show which arrays count; these rows are where the difference is written down.
TEST(ParameterPlotClasses, ValueArraysCountTowardsModifiedAndObjectArraysDoNot)
{
    // The explicit return type matters: without it the lambda would return a copy, and a change
    // made through it would never reach the object under test. The cast is to a reference, so an
    // object of the wrong class throws instead of yielding null.
    auto segmented = [](LumarekObject& o) -> SimulationPlotSegmented& {
        return dynamic_cast<SimulationPlotSegmented&>(o);
    };
    // The rows using segmented capture it by value, so each stored function carries its own copy
    // and does not depend on the local variable. SimulationPlotSegmented is also tried with
    // DisplayTypes and Results, which it inherits, to show that the rule holds through the base
    // classes.
    const std::vector<CatalogueChecks::OwnedMember> cases = {
        {"RequestedResults", "Results",
         [](LumarekObject& o) -> LumarekObject& { return dynamic_cast<RequestedResults&>(o).Results; }, true},
        {"ShapeOptimizationSymmetryPlanes", "PlaneTypes",
         [](LumarekObject& o) -> LumarekObject& { return dynamic_cast<ShapeOptimizationSymmetryPlanes&>(o).PlaneTypes; },
         true},
        {"SimulationPlot", "DisplayTypes",
         [](LumarekObject& o) -> LumarekObject& { return dynamic_cast<SimulationPlot&>(o).DisplayTypes; }, true},
        {"SimulationPlot", "Meshes",
         [](LumarekObject& o) -> LumarekObject& { return dynamic_cast<SimulationPlot&>(o).Meshes; }, false},
        {"SimulationPlotSegmented", "DisplayTypes",
         [=](LumarekObject& o) -> LumarekObject& { return segmented(o).DisplayTypes; }, true},
        {"SimulationPlotSegmented", "DescriptionsOfLevels",
         [=](LumarekObject& o) -> LumarekObject& { return segmented(o).DescriptionsOfLevels; }, true},
        {"SimulationPlotSegmented", "PercentagesOfLevels",
         [=](LumarekObject& o) -> LumarekObject& { return segmented(o).PercentagesOfLevels; }, true},
        {"SimulationPlotSegmented", "AdviceStrings",
         [=](LumarekObject& o) -> LumarekObject& { return segmented(o).AdviceStrings; }, true},
        {"SimulationPlotSegmented", "PercentagesOfAdviceStrings",
         [=](LumarekObject& o) -> LumarekObject& { return segmented(o).PercentagesOfAdviceStrings; }, true},
        {"SimulationPlotSegmented", "Results",
         [=](LumarekObject& o) -> LumarekObject& { return segmented(o).Results; }, false},
        {"RigidBodyConnector", "Entities",
         [](LumarekObject& o) -> LumarekObject& { return dynamic_cast<RigidBodyConnector&>(o).Entities; }, false},
    };
    CatalogueChecks::expectModifiedOwners(cases);
}

TEST(ParameterPlotClasses, RemoteLoadsShareTheirKeysButNotTheirChain)
{
    // Root first, both list "Magnitude", "DirectionUnitVector", "Position" after the LoadBase keys.
    auto rootFirst = [](const LumarekObject& object) {
        // Flattens a chain into one list of entries. The levels come with the class's own first,
        // so they are walked backwards to put the root in front. For RemoteForceLoad that gives
        // Id, Type, the five load base keys, then its own three, ten entries in all.
        std::vector<ClassTables::Entry> entries;
        const std::vector<Level> levels = ClassTables::chainOf(object);
        for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
            entries.insert(entries.end(), level->begin(), level->end());
        }
        return entries;
    };
    RemoteForceLoad force;
    RemoteMomentLoad moment;
    // The lists match although the chains do not: the force load spreads its ten entries over four
    // levels and the moment load over five. Only the order within the flattened list makes them
    // equal.
    EXPECT_EQ(rootFirst(force), rootFirst(moment));
    EXPECT_EQ(rootFirst(force).back().key, "Position");
    // The base getters show where the two part: the force load goes directly to LoadBase, while
    // the moment load goes through MomentLoad first.
    EXPECT_EQ(force.getPropertyTable().baseGetter, &LoadBase::getStaticPropertyTable);
    EXPECT_EQ(moment.getPropertyTable().baseGetter, &MomentLoad::getStaticPropertyTable);
    EXPECT_EQ(RemoteConstraint().getPropertyTable().baseGetter, &Constraint::getStaticPropertyTable);
    EXPECT_EQ(RigidBodyConnector().getPropertyTable().baseGetter, &ConnectorBase::getStaticPropertyTable);
    EXPECT_EQ(ResultMeshField().getPropertyTable().baseGetter, &MeshField::getStaticPropertyTable);
    EXPECT_EQ(SimulationPlot().getPropertyTable(), SimulationPlot::getStaticPropertyTable());
    EXPECT_EQ(SimulationPlotSegmented().getPropertyTable().baseGetter, &SimulationPlot::getStaticPropertyTable);
}

TEST(ParameterPlotClasses, RigidBodyConnectorLaysItsValuesFirst)
{
    RigidBodyConnector connector;
    // In the table GridPoint and Entities follow ConnectorType, but as members they come after the
    // six enumerations. The parentheses around the expected vector are needed because the
    // preprocessor would otherwise split the macro arguments at the commas inside the braces.
    EXPECT_EQ(ClassTables::ownKeysByMemberPosition(connector),
              (std::vector<std::string>{"ConnectorType", "UX", "UY", "UZ", "RX", "RY", "RZ", "GridPoint", "Entities"}));
}
