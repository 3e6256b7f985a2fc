/*
 * Checks the prescribed displacement, rotation and translation constraints against hand-written
 * levels and default texts, which the shared helpers compare with the real classes. Further tests
 * look at the objects directly, to pin that translation builds on the displacement constraint
 * while rotation goes straight to the constraint base. They also cover the constructor through
 * which a kind code travels to that base.
 */
#include <gtest/gtest.h>

#include "datamodel/classes/LumarekClasses.h"
#include "support/CatalogueChecks.h"

using namespace LumarekDataModel;
using namespace CatalogueChecks;
using ClassTables::Level;

namespace {

const Level constraintBaseLevel = {{"ConstraintType", ePropertyEnum}, {"Name", ePropertyString},
                                   {"Description", ePropertyString}, {"LoadCaseId", ePropertyUniqueId},
                                   {"IsVariant", ePropertyBool}};
// A level of its own because two chains use it: it is the displacement constraint's own level and
// the second level of the translation constraint.
const Level displacementLevel = {{"Displacement", ePropertyObject}};

// Translation has five levels, since Displacement comes from the class beneath it. Rotation has
// four, and keeps its Angle in its own table.
const Chains prescribedChains = {
    {"PrescribedDisplacementConstraint", {displacementLevel, constraintBaseLevel, attributeLevel(), idLevel()}},
    {"PrescribedRotationConstraint",
     {{{"PrescribedRotationType", ePropertyEnum}, {"Angle", ePropertyObject}, {"RotationalVelocity", ePropertyObject},
       {"RotationalAcceleration", ePropertyObject}, {"MultiplierCurveData", ePropertyObjectsArray}},
      constraintBaseLevel, attributeLevel(), idLevel()}},
    {"PrescribedTranslationConstraint",
     {{{"PrescribedTranslationType", ePropertyEnum}, {"Velocity", ePropertyObject}, {"Acceleration", ePropertyObject},
       {"MultiplierCurveData", ePropertyObjectsArray}},
      displacementLevel, constraintBaseLevel, attributeLevel(), idLevel()}},
};

// The prescribed displacement keeps ConstraintType 0: the enumeration has no value of its own for it.
const std::vector<DefaultValue> prescribedDefaults = {
    {"PrescribedDisplacementConstraint", "Type", "Constraint 3"},
    {"PrescribedDisplacementConstraint", "ConstraintType", "Undefined 0"},
    {"PrescribedDisplacementConstraint", "LoadCaseId", ""},
    {"PrescribedDisplacementConstraint", "IsVariant", "false"},
    {"PrescribedRotationConstraint", "Type", "Constraint 3"},
    {"PrescribedRotationConstraint", "ConstraintType", "PrescribedRotation 5"},
    {"PrescribedRotationConstraint", "PrescribedRotationType", "Angle 1"},
    {"PrescribedTranslationConstraint", "Type", "Constraint 3"},
    {"PrescribedTranslationConstraint", "ConstraintType", "PrescribedTranslation 4"},
    {"PrescribedTranslationConstraint", "PrescribedTranslationType", "Displacement 1"},
};

} // namespace

TEST(PrescribedConstraintClasses, ChainsHoldTheKeysAndKindsOfEveryLevel)
{
    expectChains(prescribedChains);
}

TEST(PrescribedConstraintClasses, DefaultObjectsHoldTheirDefaultsAndKindCodes)
{
    expectDefaults(prescribedDefaults);
}

TEST(PrescribedConstraintClasses, TranslationChainsThroughTheDisplacementConstraint)
{
    EXPECT_EQ(PrescribedDisplacementConstraint().getPropertyTable(),
              PrescribedDisplacementConstraint::getStaticPropertyTable());
    EXPECT_EQ(PrescribedDisplacementConstraint::getStaticPropertyTable().baseGetter,
              &ConstraintBase::getStaticPropertyTable);
    // Getting this link wrong would drop Displacement from the translation constraint's
    // properties, as that key is found only in the displacement table.
    EXPECT_EQ(PrescribedTranslationConstraint().getPropertyTable().baseGetter,
              &PrescribedDisplacementConstraint::getStaticPropertyTable);
    EXPECT_EQ(PrescribedRotationConstraint().getPropertyTable().baseGetter, &ConstraintBase::getStaticPropertyTable);
}

TEST(PrescribedConstraintClasses, TheDisplacementConstraintHandsAKindCodeOnToItsBase)
{
    // Uses the constructor that takes a type name and a kind code. The default code is 0, so
    // finding the translation code afterwards proves that the argument reached the base.
    PrescribedDisplacementConstraint passed("PrescribedTranslationConstraint",
                                            ConstraintType(ConstraintType::ePrescribedTranslation));
    // The member ends in an underscore because ConstraintType is already the name of its type; the
    // stored key has no underscore.
    EXPECT_EQ(passed.ConstraintType_.value, ConstraintType::ePrescribedTranslation);
    // The passed code replaces only the constraint kind; the attribute family must stay a
    // constraint.
    EXPECT_EQ(passed.Type.value, AttributeType::eConstraint);

    PrescribedTranslationConstraint translation;
    // The embedded quantities are objects with ids of their own, so neighbours must not start with
    // the same one.
    EXPECT_NE(translation.Displacement.getId(), translation.Velocity.getId());
    EXPECT_NE(translation.Velocity.getId(), translation.Acceleration.getId());
}
