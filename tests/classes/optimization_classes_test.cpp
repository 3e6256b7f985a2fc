/*
 * Checks the optimization limits, objectives, variations, port transitions and local state
 * variables against expectations written out by hand. Two constant tables, one of property levels
 * and one of default texts, are handed whole to the shared helpers in CatalogueChecks. The
 * remaining tests build objects directly and look at what those tables do not show: which base
 * getter follows a class, that limit lists start empty, and that ids pointing elsewhere start
 * undefined. The tests share only constant data, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "datamodel/classes/LumarekClasses.h"
#include "support/CatalogueChecks.h"

using namespace LumarekDataModel;
using namespace CatalogueChecks;
using ClassTables::Level;

namespace {

// Levels used by several classes are named once; a changed key in such a class table then needs
// one edit here instead of one in each chain.
const Level nameDescriptionLevel = {{"Name", ePropertyString}, {"Description", ePropertyString}};
const Level objectiveBaseLevel = {{"OptimizationLimits", ePropertyObjectsArray}};
// Used by both the mass target and the stiffness objective. Each has these three keys in a table
// of its own, and neither chains through the other.
const Level massTargetLevel = {{"SafetyFactor", ePropertyDouble}, {"TargetMassReductionPercentage", ePropertyDouble},
                               {"TargetMass", ePropertyDouble}};
// Name and Description are repeated here instead of using nameDescriptionLevel, because this class
// holds them in the same table as OptimizationLimitId and has no separate level for them.
const Level localStateLevel = {{"Name", ePropertyString}, {"Description", ePropertyString},
                               {"OptimizationLimitId", ePropertyUniqueId}};

// Each chain runs from the class's own level to the root, ending with the id.
// OptimizationDisplacementLimit, for example, gives seven keys of its own, then Name and
// Description, then the attribute level, then the id level. Objectives, variations, port
// transitions and local state variables have no attribute level.
const Chains optimizationChains = {
    {"OptimizationLimitBase", {nameDescriptionLevel, attributeLevel(), idLevel()}},
    {"OptimizationBucklingSafetyFactorLimit",
     {{{"SafetyFactor", ePropertyDouble}}, nameDescriptionLevel, attributeLevel(), idLevel()}},
    {"OptimizationDisplacementLimit",
     {{{"HasMaximumX", ePropertyBool}, {"HasMaximumY", ePropertyBool}, {"HasMaximumZ", ePropertyBool},
       {"MaximumX", ePropertyDouble}, {"MaximumY", ePropertyDouble}, {"MaximumZ", ePropertyDouble},
       {"DisplacementType", ePropertyEnum}},
      nameDescriptionLevel, attributeLevel(), idLevel()}},
    {"OptimizationModalFrequencyLimit",
     {{{"MinimumFrequency", ePropertyDouble}}, nameDescriptionLevel, attributeLevel(), idLevel()}},
    {"OptimizationObjectiveBase", {objectiveBaseLevel, idLevel()}},
    {"OptimizationObjectiveMassTarget", {massTargetLevel, objectiveBaseLevel, idLevel()}},
    {"OptimizationObjectiveMaximizeStiffness", {massTargetLevel, objectiveBaseLevel, idLevel()}},
    {"OptimizationObjectiveMinimizeFluidVolume",
     {{{"TargetPressureDrop", ePropertyDouble}}, objectiveBaseLevel, idLevel()}},
    {"OptimizationObjectiveMinimizeMass", {{{"SafetyFactor", ePropertyDouble}}, objectiveBaseLevel, idLevel()}},
    {"OptimizationObjectiveMinimizePressureDrop",
     {{{"TargetVolumeReductionPercentage", ePropertyDouble}, {"TargetVolume", ePropertyDouble}},
      objectiveBaseLevel, idLevel()}},
    {"OptimizationVariation", {{{"OptimizationObjectiveId", ePropertyUniqueId}}, nameDescriptionLevel, idLevel()}},
    {"PortTransition", {{{"Type", ePropertyEnum}}, idLevel()}},
    {"PortTransitionVariation", {{{"PortTransitionId", ePropertyUniqueId}}, nameDescriptionLevel, idLevel()}},
    {"LocalStateVariableBase", {localStateLevel, idLevel()}},
    {"LocalStateVariableDisplacement", {{{"DisplacementVector", ePropertyObject}}, localStateLevel, idLevel()}},
};

// A row holds class, property and expected text. An enumeration reads as name and number, such as
// "OptimizationLimit 5", and an undefined id reads as empty text. The Type row is repeated for the
// limit subclasses so that one starting with another code is noticed.
const std::vector<DefaultValue> optimizationDefaults = {
    {"OptimizationLimitBase", "Type", "OptimizationLimit 5"},
    {"OptimizationLimitBase", "Name", ""},
    {"OptimizationBucklingSafetyFactorLimit", "Type", "OptimizationLimit 5"},
    {"OptimizationBucklingSafetyFactorLimit", "SafetyFactor", "0"},
    {"OptimizationModalFrequencyLimit", "Type", "OptimizationLimit 5"},
    {"OptimizationDisplacementLimit", "Type", "OptimizationLimit 5"},
    {"OptimizationDisplacementLimit", "HasMaximumX", "true"},
    {"OptimizationDisplacementLimit", "HasMaximumY", "true"},
    {"OptimizationDisplacementLimit", "HasMaximumZ", "true"},
    {"OptimizationDisplacementLimit", "MaximumX", "0"},
    {"OptimizationDisplacementLimit", "MaximumZ", "0"},
    {"OptimizationDisplacementLimit", "DisplacementType", "Undefined 0"},
    {"OptimizationObjectiveMassTarget", "TargetMass", "0"},
    {"OptimizationVariation", "OptimizationObjectiveId", ""},
    {"PortTransition", "Type", "Raw 0"},
    {"PortTransitionVariation", "PortTransitionId", ""},
    {"LocalStateVariableBase", "OptimizationLimitId", ""},
    {"LocalStateVariableDisplacement", "OptimizationLimitId", ""},
};

} // namespace

TEST(OptimizationClasses, ChainsHoldTheKeysAndKindsOfEveryLevel)
{
    expectChains(optimizationChains);
}

TEST(OptimizationClasses, DefaultObjectsHoldTheirDefaultsAndKindCodes)
{
    expectDefaults(optimizationDefaults);
}

TEST(OptimizationClasses, LimitsAndObjectivesChainToTheirBases)
{
    // A base object starts from getPropertyTable, while a subclass's chain reaches the same table
    // through the static function, so the two must agree.
    EXPECT_EQ(OptimizationLimitBase().getPropertyTable(), OptimizationLimitBase::getStaticPropertyTable());
    EXPECT_EQ(OptimizationLimitBase::getStaticPropertyTable().baseGetter, &Attribute::getStaticPropertyTable);
    EXPECT_EQ(OptimizationDisplacementLimit().getPropertyTable().baseGetter,
              &OptimizationLimitBase::getStaticPropertyTable);
    // Objectives skip Attribute and go straight to the unique object, which is why their chains
    // above carry no Type key.
    EXPECT_EQ(OptimizationObjectiveBase::getStaticPropertyTable().baseGetter,
              &LumarekUniqueObject::getStaticPropertyTable);
    EXPECT_EQ(OptimizationObjectiveMinimizeMass().getPropertyTable().baseGetter,
              &OptimizationObjectiveBase::getStaticPropertyTable);
    EXPECT_EQ(LocalStateVariableDisplacement().getPropertyTable().baseGetter,
              &LocalStateVariableBase::getStaticPropertyTable);
}

TEST(OptimizationClasses, AnObjectiveNamedByItsSubclassStartsWithNoLimits)
{
    // A plain base object that is given a subclass's type name. The limits list must be empty by
    // this route as well as in a default-built subclass.
    OptimizationObjectiveBase named("OptimizationObjectiveMinimizeMass");
    EXPECT_TRUE(named.OptimizationLimits.elements.empty());
    OptimizationObjectiveMinimizeMass objective;
    EXPECT_TRUE(objective.OptimizationLimits.elements.empty());
    EXPECT_EQ(objective.state, eNew);
}

TEST(OptimizationClasses, IdMembersStartUndefinedNotFresh)
{
    // These ids refer to other objects. A freshly generated id here would look like a reference to
    // an object that was never made.
    EXPECT_EQ(OptimizationVariation().OptimizationObjectiveId, LumarekUniqueId::Undefined());
    EXPECT_EQ(PortTransitionVariation().PortTransitionId, LumarekUniqueId::Undefined());
    LocalStateVariableDisplacement displacement;
    EXPECT_EQ(displacement.OptimizationLimitId, LumarekUniqueId::Undefined());
    // The embedded vector is an object with its own id; sharing its owner's would make the two
    // impossible to tell apart by id.
    EXPECT_NE(displacement.DisplacementVector.getId(), displacement.getId());
}
