/*
 * Compares the property tables, default values and member order of the catalogue classes with
 * expectations written out by hand. Shared levels are combined into one chain per class, and these
 * chains, the default cases and the declared orders are handed to the CatalogueChecks functions,
 * which do the comparing. The remaining tests build objects themselves to look at the end of a
 * chain, the static getters, one exact default and the list of property names. The tables are
 * constant and no test changes shared state, so the tests can run in any order. A change to a
 * class's properties has to be repeated here by hand, which is what makes an accidental change
 * show up.
 */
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

// The property levels of each class, its own level first, written out by hand.
const Level idLevel = {{"Id", 1}};
// Each pair is a property key and its kind code. This level sits directly above "Id" in the chains
// of the classes that derive from Attribute, among them the loads, transformations and volumetric
// models.
const Level attributeLevel = {{"Type", 4}};
// Shared by LoadBase and the chains of all the loads below, so a property added to LoadBase is
// entered once here.
const Level loadBaseLevel = {{"Name", 1}, {"Description", 1}, {"LoadCaseId", 21}, {"LoadType", 4}, {"IsVariant", 5}};
// The own level of ForceLoad and the second level of TransientForceLoad. The pairs stand in table
// order, which is not the order in which the class declares its members.
const Level forceLoadLevel = {{"Magnitude", 15}, {"DirectionUnitVector", 2}, {"ActAlongNormal", 5},
                              {"LimitTarget", 16}, {"PerEntity", 5}};
// Serves PressureLoad as its own level and TransientPressureLoad as its base level. "Magnitude" is
// also a key of ForceLoad, but the two classes are siblings and each has its own entry.
const Level pressureLoadLevel = {{"Magnitude", 15}};
// Meshes do not derive from Attribute: in their chains this level is followed directly by the one
// with "Id", and there is no "Type".
const Level meshBaseLevel = {{"MeshType", 4}, {"Name", 1}, {"Description", 1}};
const Level meshFieldLevel = {{"Name", 1}, {"Description", 1}, {"FieldType", 4}, {"Components", 12},
                              {"DataType", 4}, {"Data", 19}, {"TopologyType", 4}, {"Encoding", 16},
                              {"NumberOfTuples", 12}, {"DataLocation", 10}, {"UnitCategory", 4}};
// SurfaceMesh and UnstructuredMesh have equal levels of their own without one deriving from the
// other. If one of them gains a property, this constant has to be split.
const Level nodesElementsFieldsLevel = {{"Nodes", 2}, {"Elements", 2}, {"Fields", 3}};
const Level transformationBaseLevel = {{"Name", 1}, {"Description", 1}};
const Level volumetricModelBaseLevel = {{"ModelType", 4}, {"Name", 1}, {"Description", 1}, {"Version", 1}};
// The base level of Tcode and TcodeEdit, and the own level of InjectionMoldingParameterBase.
const Level injectionBaseLevel = {{"InjectionMoldingParameterType", 4}};
// TcodeEdit adds its level on top of this one, so its chain has five levels: its own, this one,
// the injection base, the attribute and "Id".
const Level tcodeLevel = {{"TcodeId", 11}, {"Description", 1}, {"Values", 3}};
// Point3d and Vector3d have the same keys but are separate classes, each with a chain of its own.
const Level xyzLevel = {{"X", 15}, {"Y", 15}, {"Z", 15}};

// The levels run from the class itself to the one with "Id"; TransientPressureLoad, for example,
// has its own, then those of PressureLoad, LoadBase, Attribute and "Id". An empty level is not the
// same as no level: GeometryIdealizationBase has a table without entries, so Sphere has three
// levels with an empty one in the middle. The Level constants are copied in here, and as objects
// of one source file are initialised in order of definition, they have to stay above this map.
const std::map<std::string, std::vector<Level>> expectedChains = {
    {"Point2d", {{{"X", 15}, {"Y", 15}}, idLevel}},
    {"Point3d", {xyzLevel, idLevel}},
    {"Vector3d", {xyzLevel, idLevel}},
    {"Dim3Int64", {{{"I", 12}, {"J", 12}, {"K", 12}}, idLevel}},
    {"PairFloat64", {{{"First", 15}, {"Second", 15}}, idLevel}},
    {"Attribute", {attributeLevel, idLevel}},
    {"SimulationParameterBase", {{{"SimulationParameterType", 4}}, attributeLevel, idLevel}},
    {"AdaptiveMeshRefinementSettings",
     {{{"MaxNumberOfMeshRefinements", 13}, {"AdaptiveMeshRefinementThreshold", 15}, {"RefinementThreshold", 15},
       {"TargetResultComponent", 4}, {"GlobalRefinement", 5}, {"Mode", 11}},
      {{"SimulationParameterType", 4}},
      attributeLevel,
      idLevel}},
    {"ApplicationData", {{{"Name", 1}, {"ApplicationName", 1}, {"Version", 1}, {"Data", 3}}, idLevel}},
    {"ApplicationDataItem", {{{"Name", 1}, {"Value", 17}}, idLevel}},
    {"LoadBase", {loadBaseLevel, attributeLevel, idLevel}},
    {"ForceLoad", {forceLoadLevel, loadBaseLevel, attributeLevel, idLevel}},
    {"GravityLoad", {{{"IsOn", 5}, {"Magnitude", 15}, {"DirectionUnitVector", 2}}, loadBaseLevel, attributeLevel, idLevel}},
    {"PressureLoad", {pressureLoadLevel, loadBaseLevel, attributeLevel, idLevel}},
    {"TemperatureLoad", {{{"Temperature", 15}}, loadBaseLevel, attributeLevel, idLevel}},
    {"TotalHeatGenerationLoad",
     {{{"Magnitude ", 15}, {"TemperatureDependent", 3}}, loadBaseLevel, attributeLevel, idLevel}},
    {"TransientForceLoad", {{{"MultiplierCurveData", 3}}, forceLoadLevel, loadBaseLevel, attributeLevel, idLevel}},
    {"TransientPressureLoad",
     {{{"MultiplierCurveData", 3}}, pressureLoadLevel, loadBaseLevel, attributeLevel, idLevel}},
    {"VolumetricFlowSource",
     {{{"FlowRate", 15}, {"Simplify", 5}, {"DirectionUnitVector", 2}}, loadBaseLevel, attributeLevel, idLevel}},
    {"MeshBase", {meshBaseLevel, idLevel}},
    {"StructuredMesh",
     {{{"Origin", 2}, {"Dimension", 2}, {"Spacing", 2}, {"ElementType", 4}, {"NodesPerElement", 12}, {"Fields", 3}},
      meshBaseLevel,
      idLevel}},
    {"SurfaceMesh", {nodesElementsFieldsLevel, meshBaseLevel, idLevel}},
    {"UnstructuredMesh", {nodesElementsFieldsLevel, meshBaseLevel, idLevel}},
    // LumarekUniqueFileObject has no table of its own.
    {"MeshField", {meshFieldLevel, idLevel}},
    {"MeshEncodingBase", {{{"EncodingType", 4}}, idLevel}},
    {"GeometryIdealizationBase", {{}, idLevel}},
    {"Sphere", {{{"Radius", 15}, {"Center", 2}}, {}, idLevel}},
    {"Plane3d", {{{"Distance", 15}, {"Normal", 2}}, idLevel}},
    {"TransformationBase", {transformationBaseLevel, attributeLevel, idLevel}},
    {"TransformationOffset", {{{"Value", 15}}, transformationBaseLevel, attributeLevel, idLevel}},
    {"TransformationSymmetryPlane", {{{"SymmetryPlane", 2}}, transformationBaseLevel, attributeLevel, idLevel}},
    {"TransformationTranslation", {{{"Vector", 2}}, transformationBaseLevel, attributeLevel, idLevel}},
    {"VolumetricModelBase", {volumetricModelBaseLevel, attributeLevel, idLevel}},
    {"VolumetricModel",
     {{{"FileEncodingType", 4}, {"File", 20}}, volumetricModelBaseLevel, attributeLevel, idLevel}},
    {"InjectionMoldingParameterBase", {injectionBaseLevel, attributeLevel, idLevel}},
    {"Tcode", {tcodeLevel, injectionBaseLevel, attributeLevel, idLevel}},
    {"TcodeEdit",
     {{{"Name", 1}, {"Units", 3}, {"Labels", 3}, {"DisplayFormats", 3}, {"Defaults", 3}, {"MinimumValue", 3},
       {"MinimumValueLessThanEqualTo", 3}, {"MaximumValue", 3}, {"MaximumValueGreaterThanEqualTo", 3}},
      tcodeLevel,
      injectionBaseLevel,
      attributeLevel,
      idLevel}},
};

// The values a default-constructed object holds, enumerations as name and number.
const std::vector<CatalogueChecks::DefaultValue> defaultCases = {
    {"Point3d", "X", "0"}, {"Point3d", "Y", "0"}, {"Point3d", "Z", "0"},
    {"Dim3Int64", "K", "0"},
    {"PairFloat64", "Second", "0"},
    {"Attribute", "Type", "Undefined 0"},
    {"SimulationParameterBase", "Type", "SimulationParameter 7"},
    {"SimulationParameterBase", "SimulationParameterType", "Undefined 0"},
    {"AdaptiveMeshRefinementSettings", "Type", "SimulationParameter 7"},
    {"AdaptiveMeshRefinementSettings", "SimulationParameterType", "AdaptiveMeshRefinementSettings 10"},
    {"AdaptiveMeshRefinementSettings", "MaxNumberOfMeshRefinements", "0"},
    {"AdaptiveMeshRefinementSettings", "AdaptiveMeshRefinementThreshold", "0"},
    {"AdaptiveMeshRefinementSettings", "RefinementThreshold", "0"},
    {"AdaptiveMeshRefinementSettings", "TargetResultComponent", "Undefined 0"},
    {"AdaptiveMeshRefinementSettings", "GlobalRefinement", "false"},
    {"AdaptiveMeshRefinementSettings", "Mode", "0"},
    {"ApplicationData", "Name", ""}, {"ApplicationData", "ApplicationName", ""}, {"ApplicationData", "Version", ""},
    {"ApplicationDataItem", "Name", ""},
    {"LoadBase", "Type", "Load 2"},
    {"LoadBase", "Name", ""},
    {"LoadBase", "Description", ""},
    {"LoadBase", "LoadCaseId", ""},
    {"LoadBase", "LoadType", "Undefined 0"},
    {"LoadBase", "IsVariant", "false"},
    {"ForceLoad", "Type", "Load 2"},
    {"ForceLoad", "LoadType", "Force 6"},
    {"ForceLoad", "Magnitude", "0"},
    {"ForceLoad", "ActAlongNormal", "false"},
    {"ForceLoad", "PerEntity", "true"},
    {"GravityLoad", "LoadType", "Gravity 7"},
    {"GravityLoad", "IsOn", "false"},
    {"GravityLoad", "Magnitude", "9.809655"},
    {"PressureLoad", "LoadType", "Pressure 14"},
    {"PressureLoad", "Magnitude", "0"},
    {"TemperatureLoad", "LoadType", "Temperature 17"},
    {"TemperatureLoad", "Temperature", "0"},
    {"TotalHeatGenerationLoad", "LoadType", "TotalHeatGeneration 18"},
    {"TotalHeatGenerationLoad", "Magnitude ", "0"},
    {"TransientForceLoad", "LoadType", "Force 6"},
    {"TransientForceLoad", "PerEntity", "true"},
    {"TransientPressureLoad", "LoadType", "Pressure 14"},
    {"VolumetricFlowSource", "LoadType", "VolumetricFlowSource 19"},
    {"VolumetricFlowSource", "FlowRate", "0"},
    {"VolumetricFlowSource", "Simplify", "true"},
    {"MeshBase", "MeshType", "Unstructured 0"},
    {"MeshBase", "Name", ""},
    {"StructuredMesh", "MeshType", "Structured 1"},
    {"StructuredMesh", "ElementType", "Undefined 0"},
    {"StructuredMesh", "NodesPerElement", "0"},
    {"SurfaceMesh", "MeshType", "Surface 2"},
    {"UnstructuredMesh", "MeshType", "Unstructured 0"},
    {"MeshField", "Name", ""},
    {"MeshField", "FieldType", "Undefined 0"},
    {"MeshField", "Components", "0"},
    {"MeshField", "DataType", "Int32 0"},
    {"MeshField", "TopologyType", "Node 0"},
    {"MeshField", "NumberOfTuples", "0"},
    {"MeshField", "DataLocation", "-1"},
    {"MeshField", "UnitCategory", "Undefined 0"},
    {"MeshEncodingBase", "EncodingType", "Band 0"},
    {"Sphere", "Radius", "0"},
    {"Plane3d", "Distance", "0"},
    {"TransformationBase", "Type", "Undefined 0"},
    {"TransformationOffset", "Type", "Undefined 0"},
    {"TransformationOffset", "Value", "0"},
    {"TransformationSymmetryPlane", "Type", "Undefined 0"},
    {"TransformationSymmetryPlane", "Name", ""},
    {"TransformationTranslation", "Type", "Undefined 0"},
    {"TransformationTranslation", "Description", ""},
    {"VolumetricModelBase", "Type", "VolumetricModel 12"},
    {"VolumetricModelBase", "ModelType", "Generic 1"},
    {"VolumetricModelBase", "Version", ""},
    {"VolumetricModel", "Type", "VolumetricModel 12"},
    {"VolumetricModel", "ModelType", "Generic 1"},
    {"VolumetricModel", "FileEncodingType", "JsonWithCachedReferences 1"},
    {"InjectionMoldingParameterBase", "Type", "InjectionMoldingParameter 6"},
    {"InjectionMoldingParameterBase", "InjectionMoldingParameterType", "Undefined 0"},
    {"Tcode", "Type", "InjectionMoldingParameter 6"},
    {"Tcode", "InjectionMoldingParameterType", "Tcode 2"},
    {"Tcode", "TcodeId", "0"},
    {"Tcode", "Description", ""},
    {"TcodeEdit", "InjectionMoldingParameterType", "Tcode 2"},
    {"TcodeEdit", "Name", ""},
};

} // namespace

TEST(ClassTables, ChainsHoldTheKeysAndKindsOfEveryLevel)
{
    // The keys are compared as they are spelled, so the trailing space in "Magnitude " of
    // TotalHeatGenerationLoad is part of the expectation.
    CatalogueChecks::expectChains(expectedChains);
}

TEST(ClassTables, ChainEndsAtTheEmptyPairAfterId)
{
    // TransientForceLoad, ForceLoad, LoadBase, Attribute, then the unique object's "Id".
    TransientForceLoad load;
    PropertyTable table = load.getPropertyTable();
    // Four steps lead from the table of TransientForceLoad over ForceLoad, LoadBase and Attribute
    // to the one with "Id". Another class inserted into this hierarchy would change the count.
    for (int level = 0; level < 4; ++level) {
        // The getter is a plain function pointer, so it is checked before the call; an EXPECT
        // would go on and call null.
        ASSERT_NE(table.baseGetter, nullptr);
        table = table.baseGetter();
    }
    EXPECT_STREQ(table.entries[0].name, "Id");
    // The level with "Id" still has a getter. The chain ends one step later, at a pair whose
    // entries and getter are both null, so code that walks a chain has to test the entries before
    // it reads them.
    ASSERT_NE(table.baseGetter, nullptr);
    const PropertyTable end = table.baseGetter();
    EXPECT_EQ(end.entries, nullptr);
    EXPECT_EQ(end.baseGetter, nullptr);
}

// A subclass refers to its base's table through the static getter, while an object answers through
// getPropertyTable. If the two gave different pairs, a walk that starts at the base and one that
// arrives from a subclass would see different properties.
TEST(ClassTables, BasesPublishTheSamePairStatically)
{
    EXPECT_EQ(Attribute().getPropertyTable(), Attribute::getStaticPropertyTable());
    EXPECT_EQ(SimulationParameterBase().getPropertyTable(), SimulationParameterBase::getStaticPropertyTable());
    EXPECT_EQ(LoadBase().getPropertyTable(), LoadBase::getStaticPropertyTable());
    EXPECT_EQ(ForceLoad().getPropertyTable(), ForceLoad::getStaticPropertyTable());
    EXPECT_EQ(PressureLoad().getPropertyTable(), PressureLoad::getStaticPropertyTable());
    // This class has no properties of its own, yet it must publish a pair like the others, because
    // Sphere's chain passes through it.
    EXPECT_EQ(GeometryIdealizationBase().getPropertyTable(), GeometryIdealizationBase::getStaticPropertyTable());
    EXPECT_EQ(TransformationBase().getPropertyTable(), TransformationBase::getStaticPropertyTable());
    EXPECT_EQ(Tcode().getPropertyTable(), Tcode::getStaticPropertyTable());
    // The subclasses point at their direct base's getter.
    EXPECT_EQ(TransientForceLoad().getPropertyTable().baseGetter, &ForceLoad::getStaticPropertyTable);
}

TEST(ClassTables, TableEntriesCarryNoDefaultAndRepeatTheKey)
{
    // The same map is used as for the chains, so a class entered there comes under this check too.
    CatalogueChecks::expectNoDefaultTexts(expectedChains);
}

TEST(ClassTables, DefaultObjectsHoldTheirDefaultsAndKindCodes)
{
    // Inherited properties are listed again under the subclasses because a subclass may set
    // another value: LoadType is "Undefined 0" in LoadBase but "Force 6" in ForceLoad, and
    // TransientForceLoad keeps the latter. The transformations, by contrast, leave the inherited
    // Type at "Undefined 0".
    CatalogueChecks::expectDefaults(defaultCases);
}

// In ForceLoad the table has DirectionUnitVector second, but the class declares it fourth, after
// the plain values Magnitude, ActAlongNormal and PerEntity. AdaptiveMeshRefinementSettings has the
// same order in both. The lists hold a class's own members only, so Name from LoadBase does not
// appear under ForceLoad.
TEST(ClassTables, MembersAreDeclaredValuesFirstThenObjectsOrInTableOrderForTheCoreClasses)
{
    // Where the declared order differs from the table order, and a few where the two agree.
    const CatalogueChecks::DeclaredOrders declared = {
        {"ForceLoad", {"Magnitude", "ActAlongNormal", "PerEntity", "DirectionUnitVector", "LimitTarget"}},
        {"VolumetricFlowSource", {"FlowRate", "Simplify", "DirectionUnitVector"}},
        {"GravityLoad", {"IsOn", "Magnitude", "DirectionUnitVector"}},
        {"LoadBase", {"Name", "Description", "LoadCaseId", "LoadType", "IsVariant"}},
        {"MeshBase", {"MeshType", "Name", "Description"}},
        {"MeshField", {"Name", "Description", "FieldType", "Components", "DataType", "TopologyType", "NumberOfTuples",
                       "DataLocation", "UnitCategory", "Data", "Encoding"}},
        {"StructuredMesh", {"ElementType", "NodesPerElement", "Origin", "Dimension", "Spacing", "Fields"}},
        {"Plane3d", {"Distance", "Normal"}},
        {"VolumetricModel", {"FileEncodingType", "File"}},
        // The core value classes keep their members in table order.
        {"AdaptiveMeshRefinementSettings", {"MaxNumberOfMeshRefinements", "AdaptiveMeshRefinementThreshold",
                                            "RefinementThreshold", "TargetResultComponent", "GlobalRefinement", "Mode"}},
        {"ApplicationData", {"Name", "ApplicationName", "Version", "Data"}},
        {"ApplicationDataItem", {"Name", "Value"}},
    };
    CatalogueChecks::expectDeclaredOrders(declared);
}

TEST(ClassTables, GravityMagnitudeIsTheDoubleNearestTo9_809655)
{
    GravityLoad gravity;
    // Exact equality is meant: the same decimal literal gives the same double, so a default that
    // was rounded or computed in another way would fail.
    EXPECT_EQ(gravity.Magnitude, 9.809655);
    // 9.80665 is the standard acceleration of gravity and an easy value to put in by habit. It
    // differs by about 0.003, which a comparison with a loose tolerance might let pass.
    EXPECT_NE(gravity.Magnitude, 9.80665);
}

TEST(ClassTables, PropertyNamesListTheOwnLevelThenTheBasesFromTheRoot)
{
    // The first six names are the class's own level in table order. After them the bases follow
    // from the root down, so "type" of Attribute comes before "simulationparametertype", the
    // reverse of the order in the chain. The names are in lower case and "id" is not among them.
    const std::vector<std::string> expected = {"maxnumberofmeshrefinements", "adaptivemeshrefinementthreshold",
                                               "refinementthreshold", "targetresultcomponent", "globalrefinement",
                                               "mode", "type", "simulationparametertype"};
    EXPECT_EQ(AdaptiveMeshRefinementSettings().getPropertyNames(), expected);
    // The extra parentheses keep the commas in the braces from being read as separators of macro
    // arguments.
    EXPECT_EQ(Point3d().getPropertyNames(), (std::vector<std::string>{"x", "y", "z"}));
    // Lower-casing does not trim: the trailing space of the key stays in the name, and a lookup by
    // name has to include it.
    EXPECT_EQ(TotalHeatGenerationLoad().getPropertyNames().front(), "magnitude ");
}
