// Loads, constraints, connectors, contacts, simulation and injection-moulding parameters: their
// tables, kind codes and defaults, written out by hand rather than read from the schema.

#include <cmath>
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

// Levels that several chains share, each listing the keys one class adds with their kind codes. A
// key added to a base class has to be entered in its level here, and the chains built on that
// level then expect it too.
const Level idLevel = {{"Id", 1}};
const Level attributeLevel = {{"Type", 4}};
const Level loadBaseLevel = {{"Name", 1}, {"Description", 1}, {"LoadCaseId", 21}, {"LoadType", 4}, {"IsVariant", 5}};
const Level simulationParameterLevel = {{"SimulationParameterType", 4}};
const Level injectionBaseLevel = {{"InjectionMoldingParameterType", 4}};
// Close to the load base's level, but the type key is "ConstraintType" and stands first instead of
// fourth, so the two cannot share one constant.
const Level constraintBaseLevel = {{"ConstraintType", 4}, {"Name", 1}, {"Description", 1}, {"LoadCaseId", 21},
                                   {"IsVariant", 5}};
const Level connectorBaseLevel = {{"Name", 1}, {"Description", 1}};
// Serves in two positions: as the own level of InjectionLocation, and as the level of the direct
// base in the chain of InjectionLocationRealised.
const Level injectionLocationLevel = {{"MaterialTsetId", 21}, {"MaterialId", 21}, {"Attributes", 3}};
// These two are not base classes. They are sets of own keys that two load classes each happen to
// have in common, which is why they are passed to load as the first level and do not follow it.
const Level magnitudeDirectionAxisLevel = {{"Magnitude", 15}, {"DirectionUnitVector", 2}, {"AxisLocation", 2}};
const Level magnitudeDirectionLevel = {{"Magnitude", 15}, {"DirectionUnitVector", 2}};

// Puts a load's own keys in front of the three levels it inherits, most derived first. For
// HeatSourceLoad the result has four levels: "Heat", the load base's five keys, the attribute's
// "Type" and finally "Id". It fits only classes derived directly from the load base, since a class
// further down would need another level in between.
std::vector<Level> load(const Level& own)
{
    return {own, loadBaseLevel, attributeLevel, idLevel};
}

// The same shape for simulation parameters: the second level is the one with
// "SimulationParameterType", and the attribute and id levels follow as they do for loads.
std::vector<Level> simulationParameter(const Level& own)
{
    return {own, simulationParameterLevel, attributeLevel, idLevel};
}

// Used for injection parameters that sit directly on their common base. InjectionLocationRealised
// is one step further down, so its chain is written out in full.
std::vector<Level> injectionParameter(const Level& own)
{
    return {own, injectionBaseLevel, attributeLevel, idLevel};
}

// Chains differ in length, and the length is part of what is expected. Contact and
// CriticalComponentTemperature sit directly on the attribute and have three levels, as do the two
// bases for constraints and connectors; Constraint and BoltConnector have four.
// InjectionLocationRealised has five: its own "XYZ" and "Normal", then InjectionLocation, the
// injection base, the attribute and "Id". The last entry of each chain is the level with "Id".
const std::map<std::string, std::vector<Level>> expectedChains = {
    {"AngularAcceleration", load(magnitudeDirectionAxisLevel)},
    {"AngularVelocity", load(magnitudeDirectionAxisLevel)},
    {"BearingLoad", load({{"Magnitude", 15}, {"Angle", 15}, {"DirectionUnitVector", 2}})},
    {"ConvectionLoad", load({{"Convection", 15}, {"AmbientTemperature", 15}})},
    {"FlowVelocityLoad", load(magnitudeDirectionLevel)},
    {"HeatPowerLoad", load({{"Magnitude", 15}})},
    {"HeatSink", load({{"DirectionUnitVector", 2}, {"FinGapSize", 15}, {"Simplify", 5}})},
    {"HeatSourceLoad", load({{"Heat", 15}})},
    {"HydrostaticPressureLoad", load({{"FluidName", 1}, {"FluidDensity", 15}, {"Location", 2}})},
    {"InternalHeatLoad", load({{"Heat", 15}, {"TemperatureDependent", 3}})},
    {"LinearAcceleration", load(magnitudeDirectionLevel)},
    {"LinearVelocity", load({{"VelocityComponents", 2}})},
    {"DampingSettings",
     simulationParameter({{"DampingType", 4}, {"RayleighDampingMassProportionalAlpha", 15},
                          {"RayleighDampingStiffnessProportionalBeta", 15}})},
    {"ElementDeletionCriteria",
     simulationParameter({{"Name", 1}, {"ElementDeletionCriteriaType", 4}, {"Value", 15}})},
    {"EventSimulation",
     simulationParameter({{"SolveType", 13}, {"NumberOfQuasiStaticSteps", 13}, {"TotalEventDuration", 15},
                          {"NumberOfResultIntervals", 13}, {"NumberOfSaveHistoryIntervals", 13},
                          {"NumberOfSaveHistoryRestartIntervals", 13}, {"Heartbeat", 13},
                          {"TimeStepReductionFactor", 15}})},
    {"LinearBuckling", simulationParameter({{"NumberOfModes", 13}})},
    {"LinearStaticStress", simulationParameter({{"IsRigidBody", 5}})},
    {"ConstraintBase", {constraintBaseLevel, attributeLevel, idLevel}},
    {"Constraint",
     {{{"UX", 4}, {"UY", 4}, {"UZ", 4}, {"RX", 4}, {"RY", 4}, {"RZ", 4}, {"CoordinateSystem", 4}},
      constraintBaseLevel,
      attributeLevel,
      idLevel}},
    {"ConnectorBase", {connectorBaseLevel, attributeLevel, idLevel}},
    {"BoltConnector",
     {{{"BoltHeadLocation", 2}, {"BoltType", 4}, {"BoltDiameter", 15}, {"BoltLength", 15}, {"HasHeadWasher", 5},
       {"HeadWasherHeight", 15}, {"HeadWasherDiameter", 15}, {"NutLocation", 2}, {"HasNutWasher", 5},
       {"NutWasherHeight", 15}, {"NutWasherDiameter", 15}, {"ThreadsLocation", 2}, {"ThreadLength", 15},
       {"PreloadType", 4}, {"PreloadValue", 15}, {"TorqueCoefficient", 15}, {"Material", 1},
       {"ElasticModulus", 15}, {"PoissonRatio", 15}, {"ThermalExpansionCoefficient", 15}, {"Density", 15}},
      connectorBaseLevel,
      attributeLevel,
      idLevel}},
    {"Contact",
     {{{"Name", 1}, {"ContactType", 4}, {"PenetrationType", 4}, {"PrimaryGeometryAssignments", 2},
       {"SecondaryGeometryAssignments", 2}, {"Friction", 15}, {"ActivationDistance", 15}, {"CapTolerance", 15},
       {"UseMaxActivationDistance", 5}, {"StiffnessScalingFactor", 15}, {"MaxRadialActivationDistance", 15},
       {"MaxNormalActivationDistance", 15}, {"MaxAllowablePenetrationDistance", 15},
       {"MaxPenetrationSurfaceOffset", 15}, {"FrictionalStiffness", 15}, {"ThermalConductance", 15},
       {"MaxAllowableAdjustmentRatio", 15}, {"FractionOfMaxAllowablePenetration", 15}, {"MaxAllowableSlip", 15}},
      attributeLevel,
      idLevel}},
    {"CriticalComponentTemperature", {{{"CriticalComponentTemperature", 15}}, attributeLevel, idLevel}},
    {"InjectionLocation", injectionParameter(injectionLocationLevel)},
    {"InjectionLocationRealised",
     {{{"XYZ", 2}, {"Normal", 2}}, injectionLocationLevel, injectionBaseLevel, attributeLevel, idLevel}},
    {"InjectionMoldingProcessSetting", injectionParameter({{"SettingType", 4}, {"Value", 15}})},
    {"InjectionMoldingProfile", injectionParameter({{"InjectionMoldingProfileType", 4}, {"Profile", 3}})},
};

// Kind codes of every class, and the defaults that differ from the pattern (with a few that do not).
const std::vector<CatalogueChecks::DefaultValue> defaultCases = {
    {"AngularAcceleration", "Type", "Load 2"},
    {"AngularAcceleration", "LoadType", "AngularAcceleration 1"},
    {"AngularAcceleration", "Magnitude", "0"},
    {"AngularVelocity", "LoadType", "AngularVelocity 2"},
    {"BearingLoad", "Type", "Load 2"},
    {"BearingLoad", "LoadType", "Bearing 3"},
    {"BearingLoad", "Angle", "0"},
    {"ConvectionLoad", "LoadType", "Convection 4"},
    {"FlowVelocityLoad", "LoadType", "FlowVelocity 5"},
    {"HeatPowerLoad", "LoadType", "HeatPower 24"},
    {"HeatSink", "LoadType", "HeatSink 8"},
    {"HeatSink", "Simplify", "true"},
    {"HeatSink", "FinGapSize", "0"},
    {"HeatSourceLoad", "LoadType", "HeatSource 9"},
    {"HydrostaticPressureLoad", "LoadType", "HydrostaticPressure 10"},
    {"HydrostaticPressureLoad", "FluidName", ""},
    {"InternalHeatLoad", "LoadType", "InternalHeat 11"},
    {"LinearAcceleration", "LoadType", "LinearAcceleration 12"},
    {"LinearVelocity", "Type", "Load 2"},
    {"LinearVelocity", "LoadType", "LinearVelocity 23"},
    {"LinearVelocity", "IsVariant", "false"},
    {"LinearVelocity", "LoadCaseId", ""},
    {"DampingSettings", "Type", "SimulationParameter 7"},
    {"DampingSettings", "SimulationParameterType", "DampingSettings 11"},
    {"DampingSettings", "DampingType", "Undefined 0"},
    {"ElementDeletionCriteria", "SimulationParameterType", "ElementDeletionCriteria 14"},
    // Its enumeration has no value 0.
    {"ElementDeletionCriteria", "ElementDeletionCriteriaType", "NegativeVolume 1"},
    {"ElementDeletionCriteria", "Value", "0"},
    {"EventSimulation", "SimulationParameterType", "EventSimulation 9"},
    {"EventSimulation", "SolveType", "0"},
    {"EventSimulation", "Heartbeat", "0"},
    {"LinearBuckling", "SimulationParameterType", "LinearBuckling 3"},
    {"LinearBuckling", "NumberOfModes", "0"},
    {"LinearStaticStress", "SimulationParameterType", "LinearStaticStress 1"},
    {"LinearStaticStress", "IsRigidBody", "false"},
    {"ConstraintBase", "Type", "Constraint 3"},
    {"ConstraintBase", "ConstraintType", "Undefined 0"},
    {"ConstraintBase", "LoadCaseId", ""},
    {"ConstraintBase", "IsVariant", "false"},
    {"Constraint", "Type", "Constraint 3"},
    {"Constraint", "ConstraintType", "Undefined 0"},
    {"Constraint", "UX", "Undefined 0"},
    {"Constraint", "RZ", "Undefined 0"},
    {"Constraint", "CoordinateSystem", "Global 0"},
    {"ConnectorBase", "Type", "Connector 9"},
    {"ConnectorBase", "Name", ""},
    {"BoltConnector", "Type", "Connector 9"},
    {"BoltConnector", "BoltType", "WithNut 0"},
    {"BoltConnector", "BoltDiameter", "0"},
    {"BoltConnector", "HasHeadWasher", "false"},
    {"BoltConnector", "HeadWasherHeight", "0.002"},
    {"BoltConnector", "HeadWasherDiameter", "0"},
    {"BoltConnector", "NutWasherHeight", "0.002"},
    {"BoltConnector", "ThreadLength", "0.02"},
    {"BoltConnector", "PreloadType", "Axial 0"},
    {"BoltConnector", "PreloadValue", "0"},
    {"BoltConnector", "TorqueCoefficient", "nan"},
    {"BoltConnector", "Density", "0"},
    {"Contact", "Type", "Contact 8"},
    {"Contact", "ContactType", "Bonded 0"},
    {"Contact", "PenetrationType", "Symmetric 0"},
    {"Contact", "UseMaxActivationDistance", "false"},
    {"Contact", "MaxAllowableSlip", "0"},
    // Stated on purpose: no kind code of its own.
    {"CriticalComponentTemperature", "Type", "Undefined 0"},
    {"CriticalComponentTemperature", "CriticalComponentTemperature", "0"},
    {"InjectionLocation", "Type", "InjectionMoldingParameter 6"},
    {"InjectionLocation", "InjectionMoldingParameterType", "InjectionLocation 1"},
    {"InjectionLocation", "MaterialTsetId", ""},
    {"InjectionLocation", "MaterialId", ""},
    {"InjectionLocationRealised", "Type", "InjectionMoldingParameter 6"},
    {"InjectionLocationRealised", "InjectionMoldingParameterType", "InjectionLocation 1"},
    {"InjectionLocationRealised", "MaterialTsetId", ""},
    {"InjectionMoldingProcessSetting", "InjectionMoldingParameterType", "InjectionMoldingProcessSetting 5"},
    {"InjectionMoldingProcessSetting", "SettingType", "Undefined 0"},
    {"InjectionMoldingProfile", "InjectionMoldingParameterType", "InjectionMoldingProfile 4"},
    {"InjectionMoldingProfile", "InjectionMoldingProfileType", "Undefined 0"},
};

} // namespace

TEST(LoadAndParameterClasses, EachIsCreatedByNameWithItsOwnTypeName)
{
    // ConstraintBase and ConnectorBase are keys of the map too, so the bases themselves must be
    // creatable by name and not just the classes derived from them.
    CatalogueChecks::expectCreatedByName(expectedChains);
}

TEST(LoadAndParameterClasses, ChainsHoldTheKeysAndKindsOfEveryLevel)
{
    // Covers inherited keys as well as own ones. When a base class gains or loses a key, the
    // shared level above is the one place to change; editing single entries would leave its other
    // subclasses failing.
    CatalogueChecks::expectChains(expectedChains);
}

TEST(LoadAndParameterClasses, DefaultObjectsHoldTheirKindCodesAndDefaults)
{
    // A class's codes come in layers: BearingLoad has "Load 2" as its "Type" and "Bearing 3" as
    // its "LoadType". Defaults are not simply zero throughout. "ElementDeletionCriteriaType"
    // starts at "NegativeVolume 1", HeatSink's "Simplify" is true, BoltConnector has washer
    // heights of 0.002 and a thread length of 0.02, and its "TorqueCoefficient" is not a number.
    // Replacing such an initial value with zero would change what a newly made object means.
    CatalogueChecks::expectDefaults(defaultCases);
}

TEST(LoadAndParameterClasses, MembersAreDeclaredValuesFirstWhereTheClassesSaySo)
{
    // Where a class mixes plain values with embedded objects, the values are declared first, while
    // the table keeps its own order. BoltConnector's table begins with "BoltHeadLocation", but its
    // three locations are declared last; Contact's two geometry assignments stand fourth and fifth
    // in the table and also move to the end. AngularAcceleration, HydrostaticPressureLoad and
    // InjectionLocation read the same both ways. Since C++ initialises members in declaration
    // order, moving a member also moves the point at which it is constructed.
    const CatalogueChecks::DeclaredOrders declared = {
        {"HeatSink", {"FinGapSize", "Simplify", "DirectionUnitVector"}},
        {"BoltConnector",
         {"BoltType", "BoltDiameter", "BoltLength", "HasHeadWasher", "HeadWasherHeight", "HeadWasherDiameter",
          "HasNutWasher", "NutWasherHeight", "NutWasherDiameter", "ThreadLength", "PreloadType", "PreloadValue",
          "TorqueCoefficient", "Material", "ElasticModulus", "PoissonRatio", "ThermalExpansionCoefficient",
          "Density", "BoltHeadLocation", "NutLocation", "ThreadsLocation"}},
        {"Contact",
         {"Name", "ContactType", "PenetrationType", "Friction", "ActivationDistance", "CapTolerance",
          "UseMaxActivationDistance", "StiffnessScalingFactor", "MaxRadialActivationDistance",
          "MaxNormalActivationDistance", "MaxAllowablePenetrationDistance", "MaxPenetrationSurfaceOffset",
          "FrictionalStiffness", "ThermalConductance", "MaxAllowableAdjustmentRatio",
          "FractionOfMaxAllowablePenetration", "MaxAllowableSlip", "PrimaryGeometryAssignments",
          "SecondaryGeometryAssignments"}},
        {"AngularAcceleration", {"Magnitude", "DirectionUnitVector", "AxisLocation"}},
        {"HydrostaticPressureLoad", {"FluidName", "FluidDensity", "Location"}},
        {"InjectionLocation", {"MaterialTsetId", "MaterialId", "Attributes"}},
    };
    CatalogueChecks::expectDeclaredOrders(declared);
}

TEST(LoadAndParameterClasses, OnlyTheTsetIdOfAnInjectionLocationCarriesADefaultText)
{
    // "MaterialId" stands next to this key and has the same kind, yet carries no default text. The
    // exception therefore belongs to the one key and must not be widened to all keys of that kind.
    CatalogueChecks::expectNoDefaultTexts(expectedChains, {{"MaterialTsetId", "LumarekUniqueId::Undefined()"}});
}

TEST(LoadAndParameterClasses, BasesChainToTheirOwnBasesAndPassCodesThrough)
{
    // For an object of exactly this class, the table reached through the object and the static one
    // have to agree. The lines that follow use both routes to check the links upward.
    EXPECT_EQ(ConstraintBase().getPropertyTable(), ConstraintBase::getStaticPropertyTable());
    // Each link is checked by the address of the base's getter, so it must name the direct base. A
    // Constraint that pointed straight at Attribute would lose the five keys that ConstraintBase
    // adds.
    EXPECT_EQ(Constraint().getPropertyTable().baseGetter, &ConstraintBase::getStaticPropertyTable);
    EXPECT_EQ(ConstraintBase().getPropertyTable().baseGetter, &Attribute::getStaticPropertyTable);
    EXPECT_EQ(BoltConnector().getPropertyTable().baseGetter, &ConnectorBase::getStaticPropertyTable);
    // Together with the next line this follows the longest chain in the set step by step: from the
    // realised location to InjectionLocation, and from there to the injection parameter base.
    EXPECT_EQ(InjectionLocationRealised().getPropertyTable().baseGetter, &InjectionLocation::getStaticPropertyTable);
    EXPECT_EQ(InjectionLocation::getStaticPropertyTable().baseGetter, &InjectionMoldingParameterBase::getStaticPropertyTable);

    // What a remote constraint builds on: the general constraint keeps the code it is handed.
    Constraint remote("RemoteConstraint", ConstraintType(ConstraintType::eRemote));
    // A default Constraint has "Undefined 0" here, so eRemote can only have come from the
    // constructor argument. The member's name ends in an underscore because the enumeration class
    // already has the plain name.
    EXPECT_EQ(remote.ConstraintType_.value, ConstraintType::eRemote);
    // Only the constraint code is open to the caller; the attribute code stays that of a
    // constraint.
    EXPECT_EQ(remote.Type.value, AttributeType::eConstraint);

    // The connector base's naming constructor keeps the connector code whatever the name.
    ConnectorBase rigid("RigidBodyConnector");
    EXPECT_EQ(rigid.Type.value, AttributeType::eConnector);

    // Passing the subclass's name does not change the kind code. The realised location shares
    // "InjectionLocation 1" with its base, as the defaults above also state, so the code alone
    // cannot tell the two classes apart; the type name can.
    InjectionLocation named("InjectionLocationRealised");
    EXPECT_EQ(named.InjectionMoldingParameterType_.value, InjectionMoldingParameterType::eInjectionLocation);
}

TEST(LoadAndParameterClasses, EmbeddedGeometryAssignmentsHaveIdsOfTheirOwnThatCopiesKeep)
{
    BoltConnector bolt;
    // NaN is unequal to itself, so an ordinary comparison would fail even for the right value. The
    // same holds for code that wants to know whether the coefficient has been set: it needs
    // std::isnan.
    EXPECT_TRUE(std::isnan(bolt.TorqueCoefficient));
    const std::vector<const GeometryAssignment*> locations = {&bolt.BoltHeadLocation, &bolt.NutLocation,
                                                              &bolt.ThreadsLocation};
    for (const GeometryAssignment* location : locations) {
        EXPECT_NE(location->getId(), bolt.getId());
        // Two ids are in play here. The embedded assignment has an id of its own from the start,
        // while GeometryId, which names the geometry it refers to, is still undefined.
        EXPECT_EQ(location->GeometryId, LumarekUniqueId::Undefined());
        EXPECT_EQ(location->state, eNew);
    }
    EXPECT_NE(bolt.BoltHeadLocation.getId(), bolt.NutLocation.getId());
    EXPECT_NE(bolt.NutLocation.getId(), bolt.ThreadsLocation.getId());
    // Needed besides the two checks above it: that the first differs from the second and the
    // second from the third does not show that the first differs from the third.
    EXPECT_NE(bolt.BoltHeadLocation.getId(), bolt.ThreadsLocation.getId());

    // clone returns a pointer to the common base class, so the cast is needed to reach the bolt's
    // members. The ASSERT stops the test before a null pointer could be used.
    auto copy = std::dynamic_pointer_cast<BoltConnector>(bolt.clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getId(), bolt.getId());
    // The embedded assignments keep their ids in the clone, just as the bolt does. If cloning
    // built new ones, they would get new ids and the copy would no longer match its source part by
    // part.
    EXPECT_EQ(copy->BoltHeadLocation.getId(), bolt.BoltHeadLocation.getId());
    EXPECT_EQ(copy->NutLocation.getId(), bolt.NutLocation.getId());
    EXPECT_EQ(copy->ThreadsLocation.getId(), bolt.ThreadsLocation.getId());
    // The unset coefficient has to come through the copy as NaN and not turn into a number on the
    // way.
    EXPECT_TRUE(std::isnan(copy->TorqueCoefficient));

    Contact contact;
    // A contact embeds two assignments of the same class, so their ids are what keeps the primary
    // and the secondary side apart from each other and from the contact.
    EXPECT_NE(contact.PrimaryGeometryAssignments.getId(), contact.SecondaryGeometryAssignments.getId());
    EXPECT_NE(contact.PrimaryGeometryAssignments.getId(), contact.getId());
    // Takes the copy constructor where the bolt went through clone; both ways of copying have to
    // preserve the ids of embedded objects.
    Contact contactCopy(contact);
    EXPECT_EQ(contactCopy.PrimaryGeometryAssignments.getId(), contact.PrimaryGeometryAssignments.getId());
    EXPECT_EQ(contactCopy.SecondaryGeometryAssignments.getId(), contact.SecondaryGeometryAssignments.getId());
}
