// Projects, problem-definition studies, the shape-generation setup and the process conditions:
// tables, kind codes and defaults, written out by hand rather than read from the schema.

#include <algorithm>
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
// Shared by the three project classes. Project and ProjectSimulation add no keys, so what
// separates their default objects is the type name and the code in Type.
const Level projectBaseLevel = {{"Type", 4},
                                {"Name", 1},
                                {"Description", 1},
                                {"Version", 22},
                                {"ProblemDefinitionStudies", 3},
                                {"Geometry", 3},
                                {"ApplicationData", 3},
                                {"Thumbnail", 20}};
// The blank at the end of "Attributes " belongs to the stored key. Trimming it here would describe
// a different key, and a lookup without the blank must find nothing.
const Level studyBaseLevel = {{"Type", 4},
                              {"Name", 1},
                              {"Description", 1},
                              {"Version", 22},
                              {"SolverStudies", 3},
                              {"SolutionParameters", 3},
                              {"AttributesAssignment", 3},
                              {"DesignationsAssignment", 3},
                              {"Attributes ", 3}};
const Level processConditionsBaseLevel = {{"Type", 4}, {"ProductionVolume", 13}};
// Variations have no Type key; ProcessConditionsVariation reaches Name and Description through
// this level and adds only the id of the conditions it refers to.
const Level variationLevel = {{"Name", 1}, {"Description", 1}};

// Empty braces stand for a class that has its own table but no keys in it. The level still counts,
// so Project has three levels, not two. ProblemDefinitionStudySimulation and ShapeGenerationSetup
// begin with the same five keys, yet the setup has no study level and goes directly to the id.
const std::map<std::string, std::vector<Level>> expectedChains = {
    {"ProjectBase", {projectBaseLevel, idLevel}},
    {"Project", {{}, projectBaseLevel, idLevel}},
    {"ProjectSimulation", {{}, projectBaseLevel, idLevel}},
    {"ProblemDefinitionStudyBase", {studyBaseLevel, idLevel}},
    {"ProblemDefinitionStudy",
     {{{"ShapeGenerationSetup", 2}, {"VariationSpecification", 2}, {"StudyOptimizationData", 2}},
      studyBaseLevel,
      idLevel}},
    {"ProblemDefinitionStudySimulation",
     {{{"Loads", 3}, {"LoadCases", 3}, {"GravityLoad", 2}, {"Constraints", 3}, {"Materials", 3},
       {"MeshSettingsVariables", 16}, {"VolumetricModels", 3}},
      studyBaseLevel,
      idLevel}},
    {"ShapeGenerationSetup",
     {{{"Loads", 3}, {"LoadCases", 3}, {"GravityLoad", 2}, {"Constraints", 3}, {"Materials", 3},
       {"Transformations", 3}, {"OptimizationObjectives", 3}, {"ProcessesConditions", 3}, {"PortTransitions", 3}},
      idLevel}},
    {"ProcessConditionsBase", {processConditionsBaseLevel, idLevel}},
    {"ProcessConditions",
     {{{"MinimumWallThickness", 15}, {"MaximumOverhangAngle", 15}, {"MakeDirection", 2}},
      processConditionsBaseLevel,
      idLevel}},
    {"ProcessConditionsAdditive", {{}, processConditionsBaseLevel, idLevel}},
    {"ProcessConditionsCutting", {{{"CuttingDirection", 2}}, processConditionsBaseLevel, idLevel}},
    {"ProcessConditionsDieCasting",
     {{{"DieCastingDraftAngle", 15}, {"DieCastingEjectionDirections", 3}, {"DieCastingMinimumThickness", 15},
       {"DieCastingMaximumThickness", 15}, {"DieCastingDraftType", 4}, {"DieCastingMaxThicknessType", 4}},
      processConditionsBaseLevel,
      idLevel}},
    {"ProcessConditionsFrame", {{}, processConditionsBaseLevel, idLevel}},
    {"ProcessConditionsMilling",
     {{{"MillingType", 4}, {"ToolDiameter", 15}, {"HeadDiameter", 15}, {"ToolLength", 15}, {"MillingDirections", 3},
       {"ToolCornerRadius", 15}, {"MinimumMaterialThickness", 15}},
      processConditionsBaseLevel,
      idLevel}},
    {"ProcessConditionsUnrestricted", {{}, processConditionsBaseLevel, idLevel}},
    {"ProcessConditionsVariation", {{{"ProcessConditionsId", 21}}, variationLevel, idLevel}},
};

// ProcessConditions keeps the base's "None 0", while the specialised conditions take the codes 1
// to 6. The projects and studies follow the same pattern as each other: 0 for the base, 1 for
// generative design and 2 for simulation.
const std::vector<CatalogueChecks::DefaultValue> defaultCases = {
    {"ProjectBase", "Type", "Undefined 0"},
    {"Project", "Type", "GenerativeDesign 1"},
    {"ProjectSimulation", "Type", "Simulation 2"},
    {"Project", "Name", ""},
    {"ProjectSimulation", "Description", ""},
    {"ProblemDefinitionStudyBase", "Type", "Undefined 0"},
    {"ProblemDefinitionStudy", "Type", "GenerativeDesign 1"},
    {"ProblemDefinitionStudySimulation", "Type", "Simulation 2"},
    {"ProblemDefinitionStudy", "Name", ""},
    {"ProcessConditionsBase", "Type", "None 0"},
    {"ProcessConditions", "Type", "None 0"},
    {"ProcessConditionsUnrestricted", "Type", "Unrestricted 1"},
    {"ProcessConditionsAdditive", "Type", "Additive 2"},
    {"ProcessConditionsMilling", "Type", "Milling 3"},
    {"ProcessConditionsCutting", "Type", "Cutting 4"},
    {"ProcessConditionsFrame", "Type", "Frame 5"},
    {"ProcessConditionsDieCasting", "Type", "DieCasting 6"},
    {"ProcessConditionsBase", "ProductionVolume", "0"},
    {"ProcessConditionsFrame", "ProductionVolume", "0"},
    {"ProcessConditions", "MinimumWallThickness", "0"},
    {"ProcessConditionsDieCasting", "DieCastingDraftType", "Off 0"},
    {"ProcessConditionsDieCasting", "DieCastingMaxThicknessType", "Off 0"},
    {"ProcessConditionsDieCasting", "DieCastingDraftAngle", "0"},
    {"ProcessConditionsMilling", "MillingType", "TwoPointFiveAxis 0"},
    {"ProcessConditionsMilling", "ToolCornerRadius", "0"},
    {"ProcessConditionsVariation", "ProcessConditionsId", ""},
    {"ProcessConditionsVariation", "Name", ""},
};

} // namespace

TEST(ProjectClasses, ChainsHoldTheKeysAndKindsOfEveryLevel)
{
    CatalogueChecks::expectChains(expectedChains);
    CatalogueChecks::expectNoDefaultTexts(expectedChains);
}

TEST(ProjectClasses, DefaultObjectsHoldTheirDefaultsAndKindCodes)
{
    CatalogueChecks::expectDefaults(defaultCases);
}

TEST(ProjectClasses, NewProjectsAndStudiesCarryTheLibraryVersionAndEmptyContainers)
{
    // One callback serves the three classes because it sees them as ProjectBase, so a subclass
    // constructor that filled a base container would be caught too.
    CatalogueChecks::expectMadeWithLibraryVersion<ProjectBase>({"ProjectBase", "Project", "ProjectSimulation"},
                                              [](const ProjectBase& project) {
                                                  EXPECT_TRUE(project.ProblemDefinitionStudies.elements.empty());
                                                  // Members such as Geometry_ carry an underscore that
                                                  // the stored key "Geometry" does not have; searches
                                                  // by key and by member name therefore differ.
                                                  EXPECT_TRUE(project.Geometry_.elements.empty());
                                                  EXPECT_TRUE(project.ApplicationData_.elements.empty());
                                                  EXPECT_EQ(project.Thumbnail.sourcePath, "");
                                              });
    CatalogueChecks::expectMadeWithLibraryVersion<ProblemDefinitionStudyBase>(
        {"ProblemDefinitionStudyBase", "ProblemDefinitionStudy", "ProblemDefinitionStudySimulation"},
        [](const ProblemDefinitionStudyBase& study) {
            EXPECT_TRUE(study.SolverStudies.elements.empty());
            EXPECT_TRUE(study.SolutionParameters.elements.empty());
            EXPECT_TRUE(study.AttributesAssignment.elements.empty());
            EXPECT_TRUE(study.DesignationsAssignment.elements.empty());
            // The member name has no blank, unlike its stored key "Attributes ".
            EXPECT_TRUE(study.Attributes.elements.empty());
        });
}

TEST(ProjectClasses, EmbeddedSetupsAndGravityStartAsTheirOwnDefaults)
{
    ProblemDefinitionStudy study;
    // The type name is a C string, so it is compared by content; EXPECT_EQ would compare the two
    // addresses. Each embedded object must report its own type and not that of the study holding
    // it.
    EXPECT_STREQ(study.ShapeGenerationSetup_.getTypeName(), "ShapeGenerationSetup");
    EXPECT_STREQ(study.VariationSpecification_.getTypeName(), "VariationSpecification");
    EXPECT_STREQ(study.StudyOptimizationData_.getTypeName(), "StudyOptimizationData");
    // An embedded setup is an object in its own right and needs an id different from its owner's.
    EXPECT_NE(study.ShapeGenerationSetup_.getId(), study.getId());
    EXPECT_EQ(study.ShapeGenerationSetup_.state, eNew);

    ShapeGenerationSetup setup;
    ProblemDefinitionStudySimulation simulation;
    // Gravity is embedded in two unrelated classes, so the same checks run on both. The pointers
    // refer to members of the two locals above, which outlive the loop.
    for (const GravityLoad* gravity : {&setup.GravityLoad_, &simulation.GravityLoad_}) {
        // Compared exactly, so a rounded constant such as 9.81 would fail.
        EXPECT_EQ(gravity->Magnitude, 9.809655);
        // Gravity has its magnitude from the start but is switched off, so a new setup does not
        // apply it until IsOn is set.
        EXPECT_FALSE(gravity->IsOn);
        EXPECT_EQ(gravity->LoadType_.value, 7);
    }
    EXPECT_FALSE(simulation.MeshSettingsVariables.target);
}

// In the die casting table DieCastingEjectionDirections is second, but as a member it comes last;
// MillingDirections likewise moves from fifth to last. ProjectBase is the one where the two orders
// agree.
TEST(ProjectClasses, MembersLieValuesFirstThenObjects)
{
    // Where the declared order differs from the table order, and one where the two agree.
    const CatalogueChecks::DeclaredOrders declared = {
        {"ProcessConditionsDieCasting",
         {"DieCastingDraftAngle", "DieCastingMinimumThickness", "DieCastingMaximumThickness", "DieCastingDraftType",
          "DieCastingMaxThicknessType", "DieCastingEjectionDirections"}},
        {"ProcessConditionsMilling",
         {"MillingType", "ToolDiameter", "HeadDiameter", "ToolLength", "ToolCornerRadius", "MinimumMaterialThickness",
          "MillingDirections"}},
        {"ProjectBase",
         {"Type", "Name", "Description", "Version", "ProblemDefinitionStudies", "Geometry", "ApplicationData",
          "Thumbnail"}},
    };
    CatalogueChecks::expectDeclaredOrders(declared);
}

TEST(ProjectClasses, StoredKeysKeepTheirBlankAndSpelling)
{
    ProblemDefinitionStudyBase study;
    // Lookup must match the key exactly, blank included. The second check makes sure that the
    // trimmed spelling is not quietly accepted as well.
    EXPECT_NE(ClassTables::findProperty(study, "Attributes "), nullptr);
    EXPECT_EQ(ClassTables::findProperty(study, "Attributes"), nullptr);
    // Property names come back with a small first letter, but the blank at the end survives:
    // "Attributes " is listed as "attributes ".
    const std::vector<std::string> names = study.getPropertyNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "attributes "), names.end());

    ShapeGenerationSetup setup;
    // The key is spelled "ProcessesConditions", and files are read and written under that name.
    // The more regular spelling is no alias and must find nothing.
    EXPECT_NE(ClassTables::findProperty(setup, "ProcessesConditions"), nullptr);
    EXPECT_EQ(ClassTables::findProperty(setup, "ProcessConditions"), nullptr);
}

TEST(ProjectClasses, BasesPublishTheSamePairStatically)
{
    // For the three bases, the table got from an object and the one got from the class must be
    // equal, since subclasses link to the static function.
    EXPECT_EQ(ProjectBase().getPropertyTable(), ProjectBase::getStaticPropertyTable());
    EXPECT_EQ(ProblemDefinitionStudyBase().getPropertyTable(), ProblemDefinitionStudyBase::getStaticPropertyTable());
    EXPECT_EQ(ProcessConditionsBase().getPropertyTable(), ProcessConditionsBase::getStaticPropertyTable());
    EXPECT_EQ(Project().getPropertyTable().baseGetter, &ProjectBase::getStaticPropertyTable);
    EXPECT_EQ(ProblemDefinitionStudy().getPropertyTable().baseGetter, &ProblemDefinitionStudyBase::getStaticPropertyTable);
    EXPECT_EQ(ProcessConditionsMilling().getPropertyTable().baseGetter, &ProcessConditionsBase::getStaticPropertyTable);
    // The variation links to Variation and not to ProcessConditionsBase, despite its name; it
    // therefore has no Type or ProductionVolume.
    EXPECT_EQ(ProcessConditionsVariation().getPropertyTable().baseGetter, &Variation::getStaticPropertyTable);
}
