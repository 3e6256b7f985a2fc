/*
 * Checks the multi-block mesh classes, along with mesh encodings, sets, mesher settings and local
 * refinement, against hand-written expectations. Tables of key levels and default values go to the
 * shared catalogue helpers, while the last two tests inspect parent links and newly built objects
 * directly. Levels of base classes are defined once and reused in the chains of their subclasses,
 * so a key added to a base is entered in one place.
 */
#include <gtest/gtest.h>

#include "datamodel/classes/LumarekClasses.h"
#include "support/CatalogueChecks.h"

using namespace LumarekDataModel;
using namespace CatalogueChecks;
using ClassTables::Level;

namespace {

const Level meshBaseLevel = {{"MeshType", ePropertyEnum}, {"Name", ePropertyString}, {"Description", ePropertyString}};
// Used as the second level of MeshSet, which adds GeometryReference to what a mesh field already
// has. The embedded Nodes and Elements of a multi-block mesh are mesh fields too, but their keys
// do not appear in the chain of the mesh, which holds them as objects.
const Level meshFieldLevel = {{"Name", ePropertyString},          {"Description", ePropertyString},
                              {"FieldType", ePropertyEnum},        {"Components", ePropertyInt64},
                              {"DataType", ePropertyEnum},         {"Data", ePropertyBinarySerializer},
                              {"TopologyType", ePropertyEnum},     {"Encoding", ePropertyPtr},
                              {"NumberOfTuples", ePropertyInt64},  {"DataLocation", ePropertyInt32},
                              {"UnitCategory", ePropertyEnum}};
const Level encodingBaseLevel = {{"EncodingType", ePropertyEnum}};
const Level settingsBaseLevel = {{"Type", ePropertyEnum}, {"Data", ePropertyJson}};

// Rows run from the class itself up to the id level. MultiBlockMesh, for instance, has its four
// own keys, then the three of meshBaseLevel, then the id. DataType is repeated in both encodings
// because encodingBaseLevel holds EncodingType alone.
const Chains meshChains = {
    {"MeshBlock",
     {{{"Name", ePropertyString}, {"Description", ePropertyString}, {"BlockType", ePropertyEnum},
       {"Components", ePropertyInt64}, {"StartIndex", ePropertyInt64}, {"NumberOfTuples", ePropertyInt64},
       {"Fields", ePropertyObjectsArray}},
      idLevel()}},
    // LumarekUniqueFileObject adds no level of its own.
    {"MeshEncodingBase", {encodingBaseLevel, idLevel()}},
    {"MeshRunLengthEncoding",
     {{{"DataType", ePropertyEnum}, {"DataRuns", ePropertyBinarySerializer}}, encodingBaseLevel, idLevel()}},
    {"MeshSparseEncoding",
     {{{"DefaultValue", ePropertyDouble}, {"DataType", ePropertyEnum}, {"Data", ePropertyBinarySerializer}},
      encodingBaseLevel, idLevel()}},
    {"MeshSet", {{{"GeometryReference", ePropertyUniqueId}}, meshFieldLevel, idLevel()}},
    {"MultiBlockMesh",
     {{{"Nodes", ePropertyObject}, {"Elements", ePropertyObject}, {"Blocks", ePropertyObjectsArray},
       {"Fields", ePropertyObjectsArray}},
      meshBaseLevel, idLevel()}},
    {"MeshSettingsVariablesBase", {settingsBaseLevel, idLevel()}},
    {"MeshSettingsVariablesTrevas",
     {{{"AbsoluteSize", ePropertyDouble}, {"ConformingShellMeshAtContacts", ePropertyUInt32},
       {"GenerateQuadMeshForShells", ePropertyBool}, {"GenerateMixedMesh", ePropertyBool},
       {"GenerateHexMesh", ePropertyBool}, {"EnablePartBased", ePropertyBool}, {"GradingFactor", ePropertyDouble},
       {"MeshElementOrderType", ePropertyEnum}, {"KeepElementsCurved", ePropertyBool},
       {"MaxAspectRatio", ePropertyDouble}, {"MaxTurnAngle", ePropertyDouble}, {"MeshSizeFraction", ePropertyDouble},
       {"MeshSizeFractionInShells", ePropertyDouble}, {"MinSizeFraction", ePropertyDouble}},
      settingsBaseLevel, idLevel()}},
    {"LocalMeshRefinement",
     {{{"Name", ePropertyString}, {"AverageSize", ePropertyDouble}}, attributeLevel(), idLevel()}},
};

// Values are text, and an enum is its name followed by its number. Some defaults are not zero:
// DataLocation starts at -1, MeshType at "MultiBlock 3" and MeshElementOrderType at "Linear 1".
// Rows can name inherited members, as DataLocation on MeshSet and Type on the settings subclass
// do.
const std::vector<DefaultValue> meshDefaults = {
    {"MeshBlock", "BlockType", "Undefined 0"},
    {"MeshBlock", "StartIndex", "0"},
    // Neither encoding sets its own kind: both start at Band until a file supplies one.
    {"MeshRunLengthEncoding", "EncodingType", "Band 0"},
    {"MeshRunLengthEncoding", "DataType", "Int32 0"},
    {"MeshSparseEncoding", "EncodingType", "Band 0"},
    {"MeshSparseEncoding", "DefaultValue", "0"},
    {"MeshSet", "DataLocation", "-1"},
    {"MeshSet", "GeometryReference", ""},
    {"MeshSet", "TopologyType", "Node 0"},
    {"MultiBlockMesh", "MeshType", "MultiBlock 3"},
    {"MultiBlockMesh", "Name", ""},
    {"MeshSettingsVariablesBase", "Type", "Undefined 0"},
    {"MeshSettingsVariablesTrevas", "Type", "Undefined 0"},
    {"MeshSettingsVariablesTrevas", "MeshElementOrderType", "Linear 1"},
    {"MeshSettingsVariablesTrevas", "ConformingShellMeshAtContacts", "0"},
    {"MeshSettingsVariablesTrevas", "KeepElementsCurved", "false"},
    {"LocalMeshRefinement", "Type", "LocalMeshRefinement 11"},
    {"LocalMeshRefinement", "AverageSize", "0"},
};

} // namespace

TEST(MultiBlockMeshClasses, ChainsHoldTheKeysAndKindsOfEveryLevel)
{
    expectChains(meshChains);
}

TEST(MultiBlockMeshClasses, DefaultObjectsHoldTheirDefaultsAndKindCodes)
{
    expectDefaults(meshDefaults);
}

TEST(MultiBlockMeshClasses, SubclassesChainToTheirDirectBases)
{
    // Comparing the address of the parent's getter shows which class comes next in the chain, so a
    // subclass linked straight to the unique object would fail here even though its own keys are
    // right.
    EXPECT_EQ(MeshRunLengthEncoding().getPropertyTable().baseGetter, &MeshEncodingBase::getStaticPropertyTable);
    EXPECT_EQ(MeshSparseEncoding().getPropertyTable().baseGetter, &MeshEncodingBase::getStaticPropertyTable);
    EXPECT_EQ(MeshSet().getPropertyTable().baseGetter, &MeshField::getStaticPropertyTable);
    EXPECT_EQ(MultiBlockMesh().getPropertyTable().baseGetter, &MeshBase::getStaticPropertyTable);
    EXPECT_EQ(MeshSettingsVariablesBase::getStaticPropertyTable().baseGetter,
              &LumarekUniqueObject::getStaticPropertyTable);
    EXPECT_EQ(MeshSettingsVariablesTrevas().getPropertyTable().baseGetter,
              &MeshSettingsVariablesBase::getStaticPropertyTable);
}

TEST(MultiBlockMeshClasses, EmbeddedFieldsAreMeshFieldsWithIdsOfTheirOwn)
{
    MultiBlockMesh mesh;
    EXPECT_STREQ(mesh.Nodes.getTypeName(), "MeshField");
    EXPECT_STREQ(mesh.Elements.getTypeName(), "MeshField");
    // The defaults table checks -1 on a MeshSet. Here the same value is read from the fields
    // inside a mesh, which shows that embedding them does not replace their default.
    EXPECT_EQ(mesh.Nodes.DataLocation, -1);
    EXPECT_EQ(mesh.Elements.DataLocation, -1);
    EXPECT_NE(mesh.Nodes.getId(), mesh.Elements.getId());
    EXPECT_NE(mesh.Nodes.getId(), mesh.getId());

    MeshSet set;
    // A new set refers to no geometry yet, and this is expressed by the Undefined id, which the
    // defaults table expects as empty text.
    EXPECT_EQ(set.GeometryReference, LumarekUniqueId::Undefined());
    EXPECT_EQ(set.persistence.value, PersistenceType::ePersistent);
    // The JSON value of new settings is null, not an empty object, so readers have to allow for
    // null before looking up a key.
    EXPECT_TRUE(MeshSettingsVariablesTrevas().Data.isNull());
}
