// Simulation parameters, remote loads and constraint, the rigid-body connector, result fields and
// plots: tables, kind codes and defaults, typed in from the class descriptions.

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/TypeRegistry.h"
#include "support/ClassTables.h"

using namespace LumarekDataModel;
using ClassTables::Level;

namespace {

const Level idLevel = {{"Id", 1}};
const Level attributeLevel = {{"Type", 4}};
const Level simulationParameterLevel = {{"SimulationParameterType", 4}};
const Level loadBaseLevel = {{"Name", 1}, {"Description", 1}, {"LoadCaseId", 21}, {"LoadType", 4}, {"IsVariant", 5}};
const Level constraintBaseLevel = {
    {"ConstraintType", 4}, {"Name", 1}, {"Description", 1}, {"LoadCaseId", 21}, {"IsVariant", 5}};
const Level constraintLevel = {{"UX", 4}, {"UY", 4}, {"UZ", 4}, {"RX", 4},
                               {"RY", 4}, {"RZ", 4}, {"CoordinateSystem", 4}};
const Level connectorBaseLevel = {{"Name", 1}, {"Description", 1}};
const Level meshFieldLevel = {{"Name", 1},           {"Description", 1},  {"FieldType", 4},      {"Components", 12},
                              {"DataType", 4},       {"Data", 19},        {"TopologyType", 4},   {"Encoding", 16},
                              {"NumberOfTuples", 12}, {"DataLocation", 10}, {"UnitCategory", 4}};
const Level plotBaseLevel = {
    {"Name", 1}, {"Meshes", 3}, {"Results", 3}, {"DisplayTypes", 3}, {"IndependentVariables", 3}};
const Level plotLevel = {{"TimeSeries", 5}, {"Time", 14}};

std::vector<Level> simulationParameter(Level own)
{
    return {std::move(own), simulationParameterLevel, attributeLevel, idLevel};
}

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

struct DefaultCase {
    const char* type;
    const char* key;
    std::string expected;
};

const std::vector<DefaultCase> defaultCases = {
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

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

} // namespace

TEST(ParameterPlotClasses, ChainsHoldTheKeysAndKindsOfEveryLevel)
{
    for (const auto& [name, levels] : expectedChains) {
        SCOPED_TRACE(name);
        auto object = TypeRegistry::createObject(name);
        ASSERT_TRUE(object);
        EXPECT_STREQ(object->getTypeName(), name.c_str());
        EXPECT_EQ(ClassTables::chainOf(*object), levels);
        for (const auto& level : ClassTables::descriptorsOf(*object)) {
            for (const PropertyDescriptor* d : level) {
                EXPECT_FALSE(d->hasDefault) << d->name;
            }
        }
        auto shouted = TypeRegistry::createObject(upper(name));
        ASSERT_TRUE(shouted);
        EXPECT_STREQ(shouted->getTypeName(), name.c_str());
    }
}

TEST(ParameterPlotClasses, DefaultObjectsHoldTheirDefaultsAndKindCodes)
{
    for (const DefaultCase& row : defaultCases) {
        SCOPED_TRACE(std::string(row.type) + " \"" + row.key + "\"");
        auto object = TypeRegistry::createObject(row.type);
        ASSERT_TRUE(object);
        const PropertyDescriptor* property = ClassTables::findProperty(*object, row.key);
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(ClassTables::describe(*object, *property), row.expected);
    }
}

TEST(ParameterPlotClasses, FloatMembersStartAtZero)
{
    ResultMeshField field;
    EXPECT_EQ(field.SummaryData, 0.0f);
    EXPECT_EQ(field.NullValue, 0.0f);
    EXPECT_FALSE(field.Encoding.target);
    EXPECT_EQ(SimulationPlot().Time, 0.0f);
    EXPECT_EQ(SimulationPlotSegmented().Time, 0.0f);
}

TEST(ParameterPlotClasses, ValueArraysCountTowardsModifiedAndObjectArraysDoNot)
{
    struct Case {
        const char* type;
        const char* member;
        std::function<LumarekObject&(LumarekObject&)> member_of;
        bool countsTowardsOwner;
    };
    auto segmented = [](LumarekObject& o) -> SimulationPlotSegmented& {
        return dynamic_cast<SimulationPlotSegmented&>(o);
    };
    const std::vector<Case> cases = {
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
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.member);
        auto object = TypeRegistry::createObject(c.type);
        ASSERT_TRUE(object);
        object->setLoaded(false);
        LumarekObject& member = c.member_of(*object);
        member.setLoaded(false);
        EXPECT_FALSE(object->isModified());
        member.setModified();
        ASSERT_TRUE(member.isModified());
        EXPECT_EQ(object->state, eLoaded);
        EXPECT_EQ(object->isModified(), c.countsTowardsOwner);
    }
}

TEST(ParameterPlotClasses, RemoteLoadsShareTheirKeysButNotTheirChain)
{
    // Root first, both list "Magnitude", "DirectionUnitVector", "Position" after the LoadBase keys.
    auto rootFirst = [](const LumarekObject& object) {
        std::vector<ClassTables::Entry> entries;
        const std::vector<Level> levels = ClassTables::chainOf(object);
        for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
            entries.insert(entries.end(), level->begin(), level->end());
        }
        return entries;
    };
    RemoteForceLoad force;
    RemoteMomentLoad moment;
    EXPECT_EQ(rootFirst(force), rootFirst(moment));
    EXPECT_EQ(rootFirst(force).back().key, "Position");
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
    EXPECT_EQ(ClassTables::ownKeysByMemberPosition(connector),
              (std::vector<std::string>{"ConnectorType", "UX", "UY", "UZ", "RX", "RY", "RZ", "GridPoint", "Entities"}));
}
