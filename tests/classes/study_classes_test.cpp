/*
 * Checks the property tables, default values, constructors and copies of the study, variation,
 * plot and parameter classes. The constant tables expectedChains and defaultCases feed the
 * CatalogueChecks helpers, which create each class by name through the registry and read it
 * through its descriptors. The other tests mostly build objects directly and look at their
 * members, covering what a table of keys and kinds cannot show, such as element classes, ids and
 * sharing between copies. Each test makes its own objects and the tables are constant, so the
 * tests do not depend on their order.
 */
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/TypeRegistry.h"
#include "support/CatalogueChecks.h"

using namespace LumarekDataModel;
using ClassTables::Level;

// Studies, variations, thermal and contact parameters, the temperature attribute, result plots,
// parameter sets, visual surfaces and vents.

namespace {

// These levels are copied into expectedChains, so they must stay defined above it: objects at
// namespace scope in one file are initialised in order of definition, and a level defined later
// would still be empty when the map is built. The number beside each key is the kind stored in its
// descriptor.
const Level idLevel = {{"Id", 1}};
const Level attributeLevel = {{"Type", 4}};
const Level simulationParameterLevel = {{"SimulationParameterType", 4}};
const Level injectionBaseLevel = {{"InjectionMoldingParameterType", 4}};
const Level studyBaseLevel = {{"Type", 4}, {"Name", 1}, {"Description", 1}, {"Version", 22}, {"DesignOutcomes", 3}};
// Entries stand in table order, which is not the order of the members. Status and ErrorMessage are
// twelfth and thirteenth here but second and third in the declared order checked further down.
const Level studySimulationLevel = {
    {"GeneratorVersion", 1},     {"Geometry", 3},           {"Transformations", 3}, {"Loads", 3},
    {"LoadCases", 3},            {"GravityLoad", 2},        {"Constraints", 3},     {"Materials", 3},
    {"SolutionParameters", 3},   {"AttributesAssignment", 3}, {"DesignationsAssignment", 3},
    {"Status", 4},               {"ErrorMessage", 1},       {"Attributes", 3},      {"SolverMessages", 3},
    {"Convergence", 16},         {"MassParticipationFactors", 16}};
const Level plotBaseLevel = {
    {"Name", 1}, {"Meshes", 3}, {"Results", 3}, {"DisplayTypes", 3}, {"IndependentVariables", 3}};

// Levels run from the class itself to its root and are compared as vectors, so a missing, extra or
// swapped key fails just as a wrong kind does. SolverStudyInjectionMolding, for example, has four
// levels: its own QmfFile, then the simulation, study base and id levels. When a base class gains
// a key, changing its shared level above updates the chains that use it.
const std::map<std::string, std::vector<Level>> expectedChains = {
    {"SolverStudyBase", {studyBaseLevel, idLevel}},
    {"SolverStudySimulation", {studySimulationLevel, studyBaseLevel, idLevel}},
    {"SolverStudyInjectionMolding", {{{"QmfFile", 20}}, studySimulationLevel, studyBaseLevel, idLevel}},
    {"StudyOptimizationData", {{{"InitialShapeVolume", 15}}, idLevel}},
    {"Variation", {{{"Name", 1}, {"Description", 1}}, idLevel}},
    {"VariationSpecification",
     {{{"GeometryVariations", 3}, {"LoadVariations", 3}, {"ConstraintVariations", 3}, {"MaterialVariations", 3},
       {"OptimizationVariations", 3}, {"ProcessConditionsVariations", 3}, {"PortTransitionVariations", 3}},
      idLevel}},
    {"SteadyThermal", {{{"GlobalInitialTemperature", 15}}, simulationParameterLevel, attributeLevel, idLevel}},
    {"SurfaceContactSettings",
     {{{"Tolerance", 15}, {"ShellGapToleranceRatio", 15}}, simulationParameterLevel, attributeLevel, idLevel}},
    {"ThermalStress",
     {{{"DefaultStressFreeReferenceTemperature", 15}, {"IsRigidBodyModes", 5}},
      simulationParameterLevel,
      attributeLevel,
      idLevel}},
    {"Temperature", {{{"Temperature", 15}}, attributeLevel, idLevel}},
    {"SimulationPlotBase", {plotBaseLevel, idLevel}},
    {"StructuralSimulationPlot",
     {{{"LoadCaseId", 21}, {"StepSeries", 5}, {"Step", 11}, {"MinimumValue", 15}, {"MaximumValue", 15}},
      plotBaseLevel,
      idLevel}},
    {"Tset",
     {{{"TsetId", 11}, {"TsetSubId", 11}, {"Description", 1}, {"Name", 1}, {"Tcodes", 3}},
      injectionBaseLevel,
      attributeLevel,
      idLevel}},
    {"VisualSurface", {{{"Attributes", 3}}, injectionBaseLevel, attributeLevel, idLevel}},
    {"Vent", {{{"PassRatio", 15}, {"GapSize", 15}, {"Simplify", 5}}, attributeLevel, idLevel}},
};

// Enumerations as name and number; the kind codes of the typed bases among them.
const std::vector<CatalogueChecks::DefaultValue> defaultCases = {
    {"SolverStudyBase", "Type", "Undefined 0"},
    {"SolverStudyBase", "Name", ""},
    {"SolverStudyBase", "Description", ""},
    {"SolverStudySimulation", "Type", "Simulation 2"},
    {"SolverStudySimulation", "Status", "Created 0"},
    {"SolverStudySimulation", "GeneratorVersion", ""},
    {"SolverStudySimulation", "ErrorMessage", ""},
    {"SolverStudyInjectionMolding", "Type", "InjectionMolding 12"},
    {"SolverStudyInjectionMolding", "Status", "Created 0"},
    {"StudyOptimizationData", "InitialShapeVolume", "0"},
    {"Variation", "Name", ""},
    {"Variation", "Description", ""},
    {"SteadyThermal", "Type", "SimulationParameter 7"},
    {"SteadyThermal", "SimulationParameterType", "SteadyThermal 4"},
    {"SteadyThermal", "GlobalInitialTemperature", "0"},
    {"SurfaceContactSettings", "Type", "SimulationParameter 7"},
    {"SurfaceContactSettings", "SimulationParameterType", "SurfaceContactSettings 7"},
    {"SurfaceContactSettings", "Tolerance", "0"},
    {"SurfaceContactSettings", "ShellGapToleranceRatio", "0"},
    {"ThermalStress", "Type", "SimulationParameter 7"},
    {"ThermalStress", "SimulationParameterType", "ThermalStress 5"},
    {"ThermalStress", "DefaultStressFreeReferenceTemperature", "0"},
    {"ThermalStress", "IsRigidBodyModes", "false"},
    {"Temperature", "Type", "Undefined 0"},
    {"Temperature", "Temperature", "0"},
    {"SimulationPlotBase", "Name", ""},
    {"StructuralSimulationPlot", "LoadCaseId", ""},
    {"StructuralSimulationPlot", "StepSeries", "false"},
    {"StructuralSimulationPlot", "Step", "0"},
    {"StructuralSimulationPlot", "MinimumValue", "0"},
    {"StructuralSimulationPlot", "MaximumValue", "0"},
    {"Tset", "Type", "InjectionMoldingParameter 6"},
    {"Tset", "InjectionMoldingParameterType", "Tset 3"},
    {"Tset", "TsetId", "0"},
    {"Tset", "TsetSubId", "0"},
    {"Tset", "Description", ""},
    {"Tset", "Name", ""},
    {"VisualSurface", "Type", "InjectionMoldingParameter 6"},
    {"VisualSurface", "InjectionMoldingParameterType", "VisualSurface 6"},
    {"Vent", "Type", "Undefined 0"},
    {"Vent", "PassRatio", "0"},
    {"Vent", "GapSize", "0"},
    {"Vent", "Simplify", "true"},
};

} // namespace

TEST(StudyClasses, ChainsHoldTheKeysAndKindsOfEveryLevelWithoutDefaultTexts)
{
    // This also checks creation by name and cloning. A fatal failure inside the helper returns
    // from the helper alone, so the default text check below still runs.
    CatalogueChecks::expectChains(expectedChains);
    // Without a second argument no key may carry a default text. The values in defaultCases must
    // therefore come from the constructed object and not from its table.
    CatalogueChecks::expectNoDefaultTexts(expectedChains);
}

TEST(StudyClasses, DefaultObjectsHoldTheirDefaultsAndKindCodes)
{
    // Keys may lie on any level of the chain. The row for Tset and InjectionMoldingParameterType
    // is found on the second level and reads "Tset 3", the enumerator's name, a space and its
    // number. A class missing from the table is not checked here.
    CatalogueChecks::expectDefaults(defaultCases);
}

TEST(StudyClasses, ValueMembersAreDeclaredBeforeObjectMembers)
{
    // Each row lists the keys of the class's own level, without those of its bases. In the
    // simulation study the strings and the status come before the arrays, so the expected order
    // differs from that of the table and follows the member offsets.
    const CatalogueChecks::DeclaredOrders declared = {
        {"SolverStudyBase", {"Type", "Name", "Description", "Version", "DesignOutcomes"}},
        {"SolverStudySimulation",
         {"GeneratorVersion", "Status", "ErrorMessage", "Geometry", "Transformations", "Loads", "LoadCases",
          "GravityLoad", "Constraints", "Materials", "SolutionParameters", "AttributesAssignment",
          "DesignationsAssignment", "Attributes", "SolverMessages", "Convergence", "MassParticipationFactors"}},
        {"SimulationPlotBase", {"Name", "Meshes", "Results", "DisplayTypes", "IndependentVariables"}},
        {"Tset", {"TsetId", "TsetSubId", "Description", "Name", "Tcodes"}},
    };
    CatalogueChecks::expectDeclaredOrders(declared);
}

TEST(StudyClasses, ANewSimulationStudyIsEmptyWithAGravityLoadOfItsOwn)
{
    SolverStudySimulation study;
    // expectMadeWithLibraryVersion compares the same three numbers, so a change of version has to
    // be made in both places.
    EXPECT_EQ(study.Version.major, 14);
    EXPECT_EQ(study.Version.minor, 160);
    EXPECT_EQ(study.Version.patch, 5);
    EXPECT_TRUE(study.DesignOutcomes.elements.empty());
    // The sizes are copied into the list before the loop starts. GravityLoad is absent because it
    // is a single object and not an array; it is checked below.
    for (const std::size_t size :
         {study.Geometry_.elements.size(), study.Transformations.elements.size(), study.Loads.elements.size(),
          study.LoadCases.elements.size(), study.Constraints.elements.size(), study.Materials.elements.size(),
          study.SolutionParameters.elements.size(), study.AttributesAssignment.elements.size(),
          study.DesignationsAssignment.elements.size(), study.Attributes.elements.size(),
          study.SolverMessages.elements.size()}) {
        EXPECT_EQ(size, 0u);
    }
    EXPECT_FALSE(study.Convergence.target);
    EXPECT_FALSE(study.MassParticipationFactors_.target);
    // This is an exact comparison of doubles, so the literal must be the very value the class
    // sets. The magnitude is filled in although the load starts switched off.
    EXPECT_EQ(study.GravityLoad_.Magnitude, 9.809655);
    EXPECT_FALSE(study.GravityLoad_.IsOn);
    EXPECT_EQ(study.GravityLoad_.state, eNew);
    // The embedded load is an object with its own identity. An id taken over from the study would
    // make the two indistinguishable wherever objects are looked up by id.
    EXPECT_NE(study.GravityLoad_.getId(), study.getId());

    SolverStudyInjectionMolding injection;
    EXPECT_TRUE(injection.QmfFile.filePath.empty());
    EXPECT_NE(injection.QmfFile.getId(), injection.getId());
}

TEST(StudyClasses, TheStudysTypedConstructorPassesItsCodeDown)
{
    // A constructor that dropped its argument would leave Type at the class default listed in
    // defaultCases: Simulation 2 for this class and Undefined 0 for the base below.
    const SolverStudySimulation generative("SolverStudy", SimulationType(SimulationType::eGenerativeDesign));
    EXPECT_EQ(generative.Type.value, SimulationType::eGenerativeDesign);
    const SolverStudyBase base("SolverStudyBase", SimulationType(SimulationType::eThermal));
    EXPECT_EQ(base.Type.value, SimulationType::eThermal);
}

TEST(StudyClasses, AStudyCopyKeepsItsGravityLoadsIdAndSharesItsLoads)
{
    SolverStudySimulation study;
    // The value differs from the default of 9.809655, so a copy that merely built a fresh gravity
    // load would be noticed.
    study.GravityLoad_.Magnitude = 3.5;
    ASSERT_EQ(study.Loads.add(ForceLoad()), 0);
    study.setErrorMessage("diverged");

    const SolverStudySimulation copy(study);
    EXPECT_EQ(copy.getId(), study.getId());
    // A copy keeps ids, whereas a newly constructed study gets a gravity load with a new one. Both
    // the study and its embedded load must follow this rule.
    EXPECT_EQ(copy.GravityLoad_.getId(), study.GravityLoad_.getId());
    EXPECT_EQ(copy.GravityLoad_.Magnitude, 3.5);
    EXPECT_EQ(copy.ErrorMessage, "diverged");
    // The size is asserted first because indexing an empty array below would be undefined.
    ASSERT_EQ(copy.Loads.elements.size(), 1u);
    // The elements themselves are compared, not the contents of the loads, since the copy is meant
    // to refer to the same load.
    EXPECT_EQ(copy.Loads.elements[0], study.Loads.elements[0]);
    EXPECT_TRUE(copy.isEqual(study, false, false));
}

TEST(StudyClasses, TheSevenVariationArraysEachHoldTheirOwnClass)
{
    const VariationSpecification variations;
    // All seven arrays have the same kind, 3, in expectedChains, so the chain test cannot tell
    // them apart. The typeid of the whole array type includes the element class and fails if two
    // of them are exchanged.
    EXPECT_EQ(typeid(variations.GeometryVariations), typeid(LumarekObjectsArray<GeometryVariation>));
    EXPECT_EQ(typeid(variations.LoadVariations), typeid(LumarekObjectsArray<LoadVariation>));
    EXPECT_EQ(typeid(variations.ConstraintVariations), typeid(LumarekObjectsArray<ConstraintVariation>));
    EXPECT_EQ(typeid(variations.MaterialVariations), typeid(LumarekObjectsArray<MaterialVariation>));
    EXPECT_EQ(typeid(variations.OptimizationVariations), typeid(LumarekObjectsArray<OptimizationVariation>));
    EXPECT_EQ(typeid(variations.ProcessConditionsVariations),
              typeid(LumarekObjectsArray<ProcessConditionsVariation>));
    EXPECT_EQ(typeid(variations.PortTransitionVariations), typeid(LumarekObjectsArray<PortTransitionVariation>));
    // decltype names the member's type without needing an object. DisplayTypes is a LumarekArray
    // and Tcodes a LumarekObjectsArray, although their tables give both the same kind.
    EXPECT_EQ(typeid(decltype(SimulationPlotBase::DisplayTypes)), typeid(LumarekArray<ResultDisplayType>));
    EXPECT_EQ(typeid(decltype(Tset::Tcodes)), typeid(LumarekObjectsArray<Tcode>));
}

TEST(StudyClasses, BasesPublishTheirPairsAndSubclassesPointAtTheirDirectBase)
{
    // A class that did not override getPropertyTable would hand out its base's table, and its own
    // keys would vanish from the chain. Comparing with the static getter of the same class catches
    // that.
    EXPECT_EQ(SolverStudyBase().getPropertyTable(), SolverStudyBase::getStaticPropertyTable());
    EXPECT_EQ(SolverStudySimulation().getPropertyTable(), SolverStudySimulation::getStaticPropertyTable());
    EXPECT_EQ(Variation().getPropertyTable(), Variation::getStaticPropertyTable());
    EXPECT_EQ(SimulationPlotBase().getPropertyTable(), SimulationPlotBase::getStaticPropertyTable());
    // descriptorsOf follows these getters, so each must name the direct base. If the injection
    // molding study pointed at SolverStudyBase, the walk would skip the whole simulation level.
    EXPECT_EQ(SolverStudyBase().getPropertyTable().baseGetter, &LumarekUniqueObject::getStaticPropertyTable);
    EXPECT_EQ(SolverStudyInjectionMolding().getPropertyTable().baseGetter,
              &SolverStudySimulation::getStaticPropertyTable);
    EXPECT_EQ(StructuralSimulationPlot().getPropertyTable().baseGetter, &SimulationPlotBase::getStaticPropertyTable);
    EXPECT_EQ(SteadyThermal().getPropertyTable().baseGetter, &SimulationParameterBase::getStaticPropertyTable);
    // Temperature and Vent hang directly below Attribute, while SteadyThermal and Tset have a
    // parameter base in between that adds a second type code.
    EXPECT_EQ(Temperature().getPropertyTable().baseGetter, &Attribute::getStaticPropertyTable);
    EXPECT_EQ(Vent().getPropertyTable().baseGetter, &Attribute::getStaticPropertyTable);
    EXPECT_EQ(Tset().getPropertyTable().baseGetter, &InjectionMoldingParameterBase::getStaticPropertyTable);
}

TEST(StudyClasses, APlotCopyHasItsOwnDisplayTypesAndSharesItsMeshes)
{
    StructuralSimulationPlot plot;
    // Display types are held as values and meshes as shared elements, so the two arrays behave
    // differently when the plot is copied.
    plot.DisplayTypes.append(ResultDisplayType(3));
    ASSERT_EQ(plot.Meshes.add(SurfaceMesh()), 0);

    StructuralSimulationPlot copy(plot);
    // Writing 5 into the copy must leave the 3 in the source. Shared storage would change both.
    copy.DisplayTypes.set(0, ResultDisplayType(5));
    EXPECT_EQ(plot.DisplayTypes.values[0].value, 3u);
    EXPECT_EQ(copy.Meshes.elements[0], plot.Meshes.elements[0]);
}
