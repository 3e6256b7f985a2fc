// Solution-state variables, solvers, solver parameters and the generative-design solver study:
// tables, kind codes and defaults, written out by hand rather than read from the schema.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/TypeRegistry.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/MessageLog.h"
#include "support/CatalogueChecks.h"

using namespace LumarekDataModel;
using ClassTables::Level;

namespace {

const Level idLevel = {{"Id", 1}};
const Level stateBaseLevel = {{"Type", 4}, {"Data", 17}};
const Level structuralLevel = {{"Mass", 15},
                               {"MinimumFactorOfSafety", 15},
                               {"Material", 1},
                               {"Volume", 15},
                               {"MaximumVonMisesStress", 15},
                               {"MaximumDisplacement", 15},
                               {"MaximumOverhangAngle", 15},
                               {"MinimumMemberThickness", 15}};
const Level fluidLevel = {{"Material", 1},        {"Volume", 15},          {"PressureDrop", 15},
                          {"MinimalPressure", 15}, {"MaximalPressure", 15}, {"MinimalVelocity", 15},
                          {"MaximalVelocity", 15}, {"VorticityPercentage", 15}};
const Level solverBaseLevel = {{"Name", 1}};
const Level parameterBaseLevel = {{"Type", 4}};
const Level resolutionLevel = {{"Resolution", 15}, {"ResolutionType", 4}, {"MaterialId", 21}};
const Level solverStudyBaseLevel = {
    {"Type", 4}, {"Name", 1}, {"Description", 1}, {"Version", 22}, {"DesignOutcomes", 3}};
const Level solverStudySimulationLevel = {
    {"GeneratorVersion", 1},   {"Geometry", 3},     {"Transformations", 3},      {"Loads", 3},
    {"LoadCases", 3},          {"GravityLoad", 2},  {"Constraints", 3},          {"Materials", 3},
    {"SolutionParameters", 3}, {"AttributesAssignment", 3}, {"DesignationsAssignment", 3},
    {"Status", 4},             {"ErrorMessage", 1}, {"Attributes", 3},           {"SolverMessages", 3},
    {"Convergence", 16},       {"MassParticipationFactors", 16}};

Level withSymmetryPlanes(Level level)
{
    level.push_back({"SymmetryPlanes", 3});
    return level;
}

const std::map<std::string, std::vector<Level>> expectedChains = {
    {"SolutionStateVariablesBase", {stateBaseLevel, idLevel}},
    {"SolutionStateVariablesCFD",
     {{{"MaximumTemperature", 15}, {"Temperatures", 3}, {"MaximumTemperaturePerBody", 3},
       {"AnalysisStopCriterion", 4}, {"NumberOfSolvedIterations", 10}, {"GlobalMassBalance", 15}},
      stateBaseLevel,
      idLevel}},
    {"SolutionStateVariablesFluid", {fluidLevel, stateBaseLevel, idLevel}},
    {"SolutionStateVariablesQT7Fluid", {{}, fluidLevel, stateBaseLevel, idLevel}},
    {"SolutionStateVariablesQuenla", {{}, fluidLevel, stateBaseLevel, idLevel}},
    {"SolutionStateVariablesStructural", {structuralLevel, stateBaseLevel, idLevel}},
    {"SolutionStateVariablesHalvor", {{}, structuralLevel, stateBaseLevel, idLevel}},
    {"SolutionStateVariablesPelmarTO",
     {{{"Frequency", 15}, {"MaximumGlobalDisplacementX", 15}, {"MaximumGlobalDisplacementY", 15},
       {"MaximumGlobalDisplacementZ", 15}, {"BucklingSafetyFactor", 15}},
      structuralLevel,
      stateBaseLevel,
      idLevel}},
    {"SolutionStateVariablesQT7",
     {{{"BucklingSafetyFactor", 15}, {"BucklingCriticalLoadCases", 3}, {"Frequency", 15},
       {"MaximumGlobalDisplacementX", 15}, {"MaximumGlobalDisplacementY", 15}, {"MaximumGlobalDisplacementZ", 15},
       {"LocalStateVariables", 3}},
      structuralLevel,
      stateBaseLevel,
      idLevel}},
    {"SolutionStateVariablesRastel",
     {{{"MinimumMemberDiameter", 15}, {"MaximumMemberDiameter", 15}, {"MinimumMemberLength", 15},
       {"MaximumMemberLength", 15}, {"MinimumBucklingFactorOfSafety", 15}, {"FrameDensity", 15}},
      structuralLevel,
      stateBaseLevel,
      idLevel}},
    {"SolverBase", {solverBaseLevel, idLevel}},
    {"Solver", {{{"SolverParameters", 3}}, solverBaseLevel, idLevel}},
    {"SolverCFD",
     {{{"NumberOfIterations", 10}, {"AnalysisType", 4}, {"ResolutionType", 4}, {"Resolution", 15},
       {"EnvironmentTemperature", 15}, {"MaterialId", 21}, {"BoundingBoxType", 4}, {"BoundingBoxPercent", 15},
       {"BoundingBoxMin", 10}, {"GPU", 5}},
      solverBaseLevel,
      idLevel}},
    {"SolverHalvor", {withSymmetryPlanes(resolutionLevel), solverBaseLevel, idLevel}},
    {"SolverInjectionMolding", {{{"AnalysisType", 4}, {"ProcessParameters", 3}}, solverBaseLevel, idLevel}},
    {"SolverPelmarTO",
     {{{"Resolution", 15}, {"ResolutionType", 4}, {"MaterialId", 21}, {"PreventRigidBodyMotion", 5},
       {"SymmetryPlanes", 3}},
      solverBaseLevel,
      idLevel}},
    {"SolverQT7",
     {{{"Resolution", 15}, {"ResolutionType", 4}, {"MaterialId", 21}, {"SymmetryPlanes", 3}, {"WorkflowType", 4},
       {"PreventRigidBodyMotion", 5}, {"PortTransitionId", 21}, {"MaterialReductionOnly", 5}},
      solverBaseLevel,
      idLevel}},
    {"SolverQuenla",
     {{{"Resolution", 15}, {"ResolutionType", 4}, {"MaterialId", 21}, {"SymmetryPlanes", 3}, {"SolverType", 4}},
      solverBaseLevel,
      idLevel}},
    {"SolverRastel",
     {{{"NodesDensity", 15}, {"MinimumDiameter", 15}, {"SectionType", 4}, {"MaterialId", 21}},
      solverBaseLevel,
      idLevel}},
    {"SolverParameterBase", {parameterBaseLevel, idLevel}},
    {"SolverParameterAlternativeOutcomes", {{{"GenerateMultipleOutcomes", 5}}, parameterBaseLevel, idLevel}},
    {"SolverParameterCFDAnalysis", {{{"AnalysisType", 4}}, parameterBaseLevel, idLevel}},
    {"SolverParameterEnvironmentTemperature", {{{"Value", 15}}, parameterBaseLevel, idLevel}},
    {"SolverParameterInertialRelief", {{{"Value", 5}}, parameterBaseLevel, idLevel}},
    {"SolverParameterInjectionMoldingAnalysis",
     {{{"AnalysisType", 4}, {"ProcessParameters", 3}}, parameterBaseLevel, idLevel}},
    {"SolverParameterMaterialId", {{{"MaterialId", 21}}, parameterBaseLevel, idLevel}},
    {"SolverParameterMaterialReductionOnly", {{{"Value", 5}}, parameterBaseLevel, idLevel}},
    {"SolverParameterMaximumElementLength", {{{"Value", 15}}, parameterBaseLevel, idLevel}},
    {"SolverParameterNodesDensity", {{{"NodesDensity", 15}}, parameterBaseLevel, idLevel}},
    {"SolverParameterNumberOfIterations", {{{"NumberOfIterations", 10}}, parameterBaseLevel, idLevel}},
    {"SolverParameterQuenlaAnalysis", {{{"SolverType", 4}}, parameterBaseLevel, idLevel}},
    {"SolverParameterResolution", {{{"Resolution", 15}, {"ResolutionType", 4}}, parameterBaseLevel, idLevel}},
    {"SolverParameterSectionDiameters",
     {{{"OuterDiametersPreferred", 3}, {"OuterDiametersAll", 3}}, parameterBaseLevel, idLevel}},
    {"SolverParameterTypeOfSection", {{{"SectionType", 4}}, parameterBaseLevel, idLevel}},
    {"SolverStudy",
     {{{"OptimizationObjective", 16}, {"ProcessConditions", 16}, {"PortTransitions", 3}},
      solverStudySimulationLevel,
      solverStudyBaseLevel,
      idLevel}},
};

const std::vector<CatalogueChecks::DefaultValue> defaultCases = {
    // Kind codes of the solution states: CFD is built on the naming constructor and stays Undefined.
    {"SolutionStateVariablesBase", "Type", "Undefined 0"},
    {"SolutionStateVariablesCFD", "Type", "Undefined 0"},
    {"SolutionStateVariablesStructural", "Type", "Structural 1"},
    {"SolutionStateVariablesHalvor", "Type", "Structural 1"},
    {"SolutionStateVariablesPelmarTO", "Type", "Structural 1"},
    {"SolutionStateVariablesQT7", "Type", "Structural 1"},
    {"SolutionStateVariablesRastel", "Type", "Structural 1"},
    {"SolutionStateVariablesFluid", "Type", "Fluid 2"},
    {"SolutionStateVariablesQT7Fluid", "Type", "Fluid 2"},
    {"SolutionStateVariablesQuenla", "Type", "Fluid 2"},
    {"SolutionStateVariablesCFD", "AnalysisStopCriterion", "AllIterationsSolved 0"},
    {"SolutionStateVariablesCFD", "NumberOfSolvedIterations", "0"},
    {"SolutionStateVariablesStructural", "Material", ""},
    {"SolutionStateVariablesFluid", "VorticityPercentage", "0"},
    {"SolutionStateVariablesQT7", "Mass", "0"},
    // Solvers: CFD's "Resolution" starts at 0, the others' at 1.
    {"SolverBase", "Name", ""},
    {"SolverCFD", "NumberOfIterations", "1"},
    {"SolverCFD", "AnalysisType", "Flow 0"},
    {"SolverCFD", "ResolutionType", "Automatic 0"},
    {"SolverCFD", "Resolution", "0"},
    {"SolverCFD", "EnvironmentTemperature", "0"},
    {"SolverCFD", "MaterialId", ""},
    {"SolverCFD", "BoundingBoxType", "PreserveVoxelCount 2"},
    {"SolverCFD", "BoundingBoxPercent", "10"},
    {"SolverCFD", "BoundingBoxMin", "10"},
    {"SolverCFD", "GPU", "true"},
    {"SolverHalvor", "Resolution", "1"},
    {"SolverHalvor", "MaterialId", ""},
    {"SolverInjectionMolding", "AnalysisType", "Fill 0"},
    {"SolverPelmarTO", "Resolution", "1"},
    {"SolverPelmarTO", "PreventRigidBodyMotion", "false"},
    {"SolverQT7", "Resolution", "1"},
    {"SolverQT7", "MaterialId", ""},
    {"SolverQT7", "PortTransitionId", ""},
    {"SolverQT7", "WorkflowType", "Olvo 0"},
    {"SolverQT7", "MaterialReductionOnly", "false"},
    {"SolverQuenla", "Resolution", "1"},
    {"SolverQuenla", "SolverType", "Automatic 0"},
    {"SolverRastel", "NodesDensity", "1"},
    {"SolverRastel", "MinimumDiameter", "0.005"},
    {"SolverRastel", "SectionType", "Undefined 0"},
    {"SolverRastel", "MaterialId", ""},
    // Solver parameters: one code per class; QT7WorkflowType (4) belongs to none.
    {"SolverParameterBase", "Type", "Undefined 0"},
    {"SolverParameterAlternativeOutcomes", "Type", "AlternativeOutcomes 1"},
    {"SolverParameterResolution", "Type", "Resolution 2"},
    {"SolverParameterInertialRelief", "Type", "InertialRelief 3"},
    {"SolverParameterInjectionMoldingAnalysis", "Type", "InjectionMoldingAnalysis 5"},
    {"SolverParameterNumberOfIterations", "Type", "NumberOfIterations 6"},
    {"SolverParameterQuenlaAnalysis", "Type", "SolverQuenlaType 7"},
    {"SolverParameterEnvironmentTemperature", "Type", "EnvironmentTemperature 8"},
    {"SolverParameterCFDAnalysis", "Type", "CFDAnalysisType 9"},
    {"SolverParameterMaximumElementLength", "Type", "MaximumElementLength 10"},
    {"SolverParameterNodesDensity", "Type", "NodesDensity 11"},
    {"SolverParameterTypeOfSection", "Type", "SectionType 12"},
    {"SolverParameterSectionDiameters", "Type", "SectionDiameters 13"},
    {"SolverParameterMaterialId", "Type", "MaterialId 14"},
    {"SolverParameterMaterialReductionOnly", "Type", "MaterialReductionOnly 15"},
    {"SolverParameterAlternativeOutcomes", "GenerateMultipleOutcomes", "false"},
    {"SolverParameterEnvironmentTemperature", "Value", "0"},
    {"SolverParameterMaterialId", "MaterialId", ""},
    {"SolverParameterNodesDensity", "NodesDensity", "1"},
    {"SolverParameterNumberOfIterations", "NumberOfIterations", "1"},
    {"SolverParameterResolution", "Resolution", "1"},
    {"SolverParameterResolution", "ResolutionType", "Automatic 0"},
    {"SolverParameterTypeOfSection", "SectionType", "Undefined 0"},
    // The solver study passes GenerativeDesign through the simulation study.
    {"SolverStudy", "Type", "GenerativeDesign 1"},
    {"SolverStudy", "Status", "Created 0"},
};

} // namespace

TEST(SolverClasses, ChainsHoldTheKeysAndKindsOfEveryLevel)
{
    CatalogueChecks::expectChains(expectedChains);
    CatalogueChecks::expectNoDefaultTexts(expectedChains);
}

TEST(SolverClasses, DefaultObjectsHoldTheirDefaultsAndKindCodes)
{
    CatalogueChecks::expectDefaults(defaultCases);
}

TEST(SolverClasses, NewObjectsHoldNullDataEmptyContainersAndNoTargets)
{
    EXPECT_TRUE(SolutionStateVariablesBase().Data.isNull());
    EXPECT_TRUE(SolutionStateVariablesQuenla().Data.isNull());

    SolverStudy study;
    EXPECT_FALSE(study.OptimizationObjective.target);
    EXPECT_FALSE(study.ProcessConditions.target);
    EXPECT_TRUE(study.PortTransitions.elements.empty());
    EXPECT_EQ(study.Version.major, 14);
    EXPECT_EQ(study.Version.minor, 160);
    EXPECT_EQ(study.Version.patch, 5);

    // Ids start undefined, not fresh.
    SolverQT7 qt7;
    EXPECT_EQ(qt7.MaterialId, LumarekUniqueId::Undefined());
    EXPECT_EQ(qt7.PortTransitionId, LumarekUniqueId::Undefined());
    EXPECT_TRUE(qt7.SymmetryPlanes.elements.empty());
}

TEST(SolverClasses, ValueArraysCountTowardsModifiedAndObjectArraysDoNot)
{
    const std::vector<CatalogueChecks::OwnedMember> cases = {
        {"SolutionStateVariablesQT7", "BucklingCriticalLoadCases",
         [](LumarekObject& o) -> LumarekObject& { return dynamic_cast<SolutionStateVariablesQT7&>(o).BucklingCriticalLoadCases; },
         true},
        {"SolutionStateVariablesQT7", "LocalStateVariables",
         [](LumarekObject& o) -> LumarekObject& { return dynamic_cast<SolutionStateVariablesQT7&>(o).LocalStateVariables; },
         false},
        {"SolverParameterSectionDiameters", "OuterDiametersPreferred",
         [](LumarekObject& o) -> LumarekObject& {
             return dynamic_cast<SolverParameterSectionDiameters&>(o).OuterDiametersPreferred;
         },
         true},
        {"SolverParameterSectionDiameters", "OuterDiametersAll",
         [](LumarekObject& o) -> LumarekObject& { return dynamic_cast<SolverParameterSectionDiameters&>(o).OuterDiametersAll; },
         true},
        {"Solver", "SolverParameters",
         [](LumarekObject& o) -> LumarekObject& { return dynamic_cast<Solver&>(o).SolverParameters; }, false},
    };
    CatalogueChecks::expectModifiedOwners(cases);
}

TEST(SolverClasses, AStoredKindCodeReplacesTheDefaultOne)
{
    // "Type" is only a default: a stored SolverParameterBase may carry the code no class has.
    LoadContext context{"C:\\projects\\p", eFilePerObject};
    MessageLog log;
    LoadOptions options;
    Json::Value json(Json::objectValue);
    json["id"] = "5a0e0c1e-3333-4aaa-8bbb-000000000001";
    json["attributes"]["Type"] = "QT7WorkflowType";
    context.jsonCache["5a0e0c1e-3333-4aaa-8bbb-000000000001"] = json;

    auto object = TypeRegistry::createObject("SolverParameterBase");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->read(context, LumarekJson(json), &log, &options), 0);
    auto* parameter = dynamic_cast<SolverParameterBase*>(object.get());
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->Type.value, 4);
    EXPECT_STREQ(parameter->getTypeName(), "SolverParameterBase");
}

TEST(SolverClasses, MembersLieValuesFirstThenObjects)
{
    const CatalogueChecks::DeclaredOrders declared = {
        {"SolutionStateVariablesCFD",
         {"MaximumTemperature", "AnalysisStopCriterion", "NumberOfSolvedIterations", "GlobalMassBalance",
          "Temperatures", "MaximumTemperaturePerBody"}},
        {"SolutionStateVariablesQT7",
         {"BucklingSafetyFactor", "Frequency", "MaximumGlobalDisplacementX", "MaximumGlobalDisplacementY",
          "MaximumGlobalDisplacementZ", "BucklingCriticalLoadCases", "LocalStateVariables"}},
        {"SolverQT7",
         {"Resolution", "ResolutionType", "MaterialId", "WorkflowType", "PreventRigidBodyMotion", "PortTransitionId",
          "MaterialReductionOnly", "SymmetryPlanes"}},
        {"SolverQuenla", {"Resolution", "ResolutionType", "MaterialId", "SolverType", "SymmetryPlanes"}},
        {"SolverCFD",
         {"NumberOfIterations", "AnalysisType", "ResolutionType", "Resolution", "EnvironmentTemperature", "MaterialId",
          "BoundingBoxType", "BoundingBoxPercent", "BoundingBoxMin", "GPU"}},
    };
    CatalogueChecks::expectDeclaredOrders(declared);
}

TEST(SolverClasses, BasesPublishTheSamePairStatically)
{
    EXPECT_EQ(SolutionStateVariablesBase().getPropertyTable(), SolutionStateVariablesBase::getStaticPropertyTable());
    EXPECT_EQ(SolutionStateVariablesStructural().getPropertyTable(),
              SolutionStateVariablesStructural::getStaticPropertyTable());
    EXPECT_EQ(SolutionStateVariablesFluid().getPropertyTable(), SolutionStateVariablesFluid::getStaticPropertyTable());
    EXPECT_EQ(SolverBase().getPropertyTable(), SolverBase::getStaticPropertyTable());
    EXPECT_EQ(SolverParameterBase().getPropertyTable(), SolverParameterBase::getStaticPropertyTable());
    EXPECT_EQ(SolutionStateVariablesCFD().getPropertyTable().baseGetter,
              &SolutionStateVariablesBase::getStaticPropertyTable);
    EXPECT_EQ(SolutionStateVariablesHalvor().getPropertyTable().baseGetter,
              &SolutionStateVariablesStructural::getStaticPropertyTable);
    EXPECT_EQ(SolverStudy().getPropertyTable().baseGetter, &SolverStudySimulation::getStaticPropertyTable);
}
