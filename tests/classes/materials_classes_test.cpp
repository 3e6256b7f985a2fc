/*
 * Checks the material classes of the data model against expectations written out by hand, so that
 * a changed key, kind, default or base class makes a test fail. The constant tables in the unnamed
 * namespace describe key levels, default values and declaration order, and the first three tests
 * pass them to the shared catalogue helpers. The remaining tests build objects directly and look
 * at what tables cannot show: links between property tables, ids of embedded parts, cloning, and
 * when an object counts as modified. The tests share constant data alone, so they can run in any
 * order.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "datamodel/classes/LumarekClasses.h"
#include "support/CatalogueChecks.h"

using namespace LumarekDataModel;
using namespace CatalogueChecks;
using ClassTables::Level;

namespace {

// Stands for a class that adds no keys of its own. It still takes a place in a chain, because the
// class has a property table even when that table has no entries.
// MaterialPhysicalAdvancedIsotropicBase, for example, is {empty, empty, idLevel()}: its own level,
// that of its base, then the id level.
const Level empty = {};
// The kind tells how a part is held. Mechanical and Thermal are ePropertyObject, embedded in the
// material itself, while the ePropertyPtr parts such as Specific and Fluid are reached through a
// target that may be null. The sequence here is not the declaration order, which materialOrders
// gives separately: EnglishName is eighth here and third there.
const Level materialLevel = {
    {"Name", ePropertyString},       {"Description", ePropertyString},   {"Mechanical", ePropertyObject},
    {"Thermal", ePropertyObject},    {"Specific", ePropertyPtr},         {"Appearance", ePropertyPtr},
    {"Fluid", ePropertyPtr},         {"EnglishName", ePropertyString},   {"Manufacturing", ePropertyPtr},
    {"TemperatureDependant", ePropertyPtr}, {"Physical", ePropertyPtr}};
// Shared by the fluid, mechanical and temperature dependent parts, whose single own key points to
// a behavior object. MaterialThermal also has Behavior but mixes it with other keys, so its level
// is spelled out in the chain table.
const Level behaviorLevel = {{"Behavior", ePropertyPtr}};
const Level isotropicYieldLevel = {{"HardeningRule", ePropertyEnum}, {"YieldCriterion", ePropertyEnum},
                                   {"InitialYieldStress", ePropertyDouble}, {"InternalFrictionAngle", ePropertyDouble}};

// Builds a level in which each key has the kind ePropertyObjectsArray, keeping the sequence of the
// arguments. For example, curves({"StrainStressData"}) gives a level with one entry. The callers
// pass string literals, which last for the whole program, so it makes no difference whether an
// entry keeps the pointer or copies the text.
Level curves(std::initializer_list<const char*> keys)
{
    Level level;
    for (const char* key : keys) {
        level.push_back({key, ePropertyObjectsArray});
    }
    return level;
}

// The counterpart of curves for levels made up of plain numbers. A level with even one key of
// another kind has to be written out by hand, as MaterialSpecificMetal is because of its bool
// ThermallyTreated.
Level doubles(std::initializer_list<const char*> keys)
{
    Level level;
    for (const char* key : keys) {
        level.push_back({key, ePropertyDouble});
    }
    return level;
}

// Each row names a class and lists its levels from the class itself up to the id level, so the
// number of levels follows the depth of inheritance. MaterialPhysicalElastic has four: its own
// curve, the isotropic base, the advanced base and the id. MaterialPhysicalHyperelastic has three,
// since it derives from the advanced base directly. A new intermediate base therefore needs
// another level in the row of every class below it, even if it adds no keys.
const Chains materialChains = {
    {"Material", {materialLevel, attributeLevel(), idLevel()}},
    {"MaterialAppearance",
     {{{"LibraryId", ePropertyString}, {"MarlowId", ePropertyString}, {"ExternalAppearance", ePropertyExternalFile}},
      idLevel()}},
    {"MaterialFluid", {behaviorLevel, idLevel()}},
    {"MaterialManufacturing", {{{"ProcessConditionsTypes", ePropertyObjectsArray}}, idLevel()}},
    {"MaterialMechanical", {behaviorLevel, idLevel()}},
    {"MaterialPhysical",
     {{{"Advanced", ePropertyPtr}, {"AssetId", ePropertyString}, {"LibraryId", ePropertyString}}, idLevel()}},
    {"MaterialTemperatureDependant", {behaviorLevel, idLevel()}},
    {"MaterialThermal",
     {{{"ExpansionCoeficient", ePropertyDouble}, {"TransmitsLight", ePropertyBool}, {"Behavior", ePropertyPtr},
       {"StressFreeReferenceTemperature", ePropertyDouble}},
      idLevel()}},
    {"MaterialFluidBehaviorBase", {empty, idLevel()}},
    {"MaterialFluidBehaviorIsotropic",
     {{{"DynamicViscosity", ePropertyDouble}, {"GasConstant", ePropertyDouble},
       {"DensityCorrelationCoefficients", ePropertyObjectsArray}},
      empty, idLevel()}},
    {"MaterialMechanicalBehaviorBase", {empty, idLevel()}},
    {"MaterialMechanicalBehaviorIsotropic",
     {doubles({"Density", "YoungModulus", "PoissonRatio", "ShearModulus"}), empty, idLevel()}},
    {"MaterialMechanicalBehaviorOrthotropic",
     {doubles({"Density", "YoungModulusX", "YoungModulusY", "YoungModulusZ", "PoissonRatioX", "PoissonRatioY",
               "PoissonRatioZ", "ShearModulusX", "ShearModulusY", "ShearModulusZ"}),
      empty, idLevel()}},
    {"MaterialTemperatureDependantBehaviorBase", {empty, idLevel()}},
    {"MaterialTemperatureDependantBehaviorIsotropic",
     {curves({"Density", "SpecificHeat", "ThermalConductivity", "ThermalExpansionCoefficient", "YoungModulus",
              "PoissonRatio", "YieldStrength", "UltimateTensileStrength", "ShearModulus"}),
      empty, idLevel()}},
    {"MaterialThermalBehaviorBase", {empty, idLevel()}},
    {"MaterialThermalBehaviorIsotropic",
     {doubles({"ThermalConductivity", "SpecificHeat", "Emissivity", "Permeability", "Porosity", "Reflectivity",
               "ElectricalResistivity"}),
      empty, idLevel()}},
    {"MaterialThermalBehaviorOrthotropic",
     {doubles({"ThermalConductivityX", "ThermalConductivityY", "ThermalConductivityZ", "SpecificHeat", "Emissivity",
               "Permeability", "Porosity", "Reflectivity", "ElectricalResistivity"}),
      empty, idLevel()}},
    {"MaterialPhysicalAdvancedBase", {empty, idLevel()}},
    {"MaterialPhysicalAdvancedIsotropicBase", {empty, empty, idLevel()}},
    {"MaterialPhysicalElastic", {curves({"StrainStressData"}), empty, empty, idLevel()}},
    {"MaterialPhysicalElastoplastic",
     {{{"TangentModulus", ePropertyDouble}, {"HardeningRule", ePropertyEnum}, {"YieldCriterion", ePropertyEnum},
       {"InitialYieldStress", ePropertyDouble}, {"InternalFrictionAngle", ePropertyDouble}},
      empty, empty, idLevel()}},
    {"MaterialPhysicalHyperelastic",
     {{{"ExperimentalDataType", ePropertyEnum}, {"ConstantA01", ePropertyDouble}, {"ConstantA10", ePropertyDouble},
       {"ConstantD1", ePropertyDouble}, {"IsSimpleTensionCompression", ePropertyBool},
       {"SimpleTensionCompressionData", ePropertyObjectsArray}, {"IsPureVolumetricCompression", ePropertyBool},
       {"PureVolumetricCompressionData", ePropertyObjectsArray}, {"IsSimpleShear", ePropertyBool},
       {"SimpleShearData", ePropertyObjectsArray}, {"IsPureShear", ePropertyBool},
       {"PureShearData", ePropertyObjectsArray}, {"IsEquibiaxialTensor", ePropertyBool},
       {"EquibiaxialTensorData", ePropertyObjectsArray}},
      empty, idLevel()}},
    {"MaterialPhysicalPlastic",
     {{{"StrainStressData", ePropertyObjectsArray}, {"HardeningRule", ePropertyEnum}, {"YieldCriterion", ePropertyEnum},
       {"InitialYieldStress", ePropertyDouble}, {"InternalFrictionAngle", ePropertyDouble}},
      empty, empty, idLevel()}},
    {"MaterialSpecificBase", {empty, idLevel()}},
    {"MaterialSpecificConcrete",
     {{{"Compression", ePropertyDouble}, {"ShearStressModification", ePropertyDouble}, {"Lightweight", ePropertyBool},
       {"YieldStrength", ePropertyDouble}, {"TensileStrength", ePropertyDouble}},
      empty, idLevel()}},
    {"MaterialSpecificMetal",
     {{{"YieldStrength", ePropertyDouble}, {"TensileStrength", ePropertyDouble}, {"ThermallyTreated", ePropertyBool}},
      empty, idLevel()}},
    {"MaterialSpecificThermoplastic",
     {{{"Attributes", ePropertyObjectsArray}, {"MinimumMoldTemperature", ePropertyDouble},
       {"MaximumMoldTemperature", ePropertyDouble}, {"RecommendedMoldTemperature", ePropertyDouble},
       {"MinimumMeltTemperature", ePropertyDouble}, {"MaximumMeltTemperature", ePropertyDouble},
       {"RecommendedMeltTemperature", ePropertyDouble}, {"EnergyIndicator", ePropertyInt32},
       {"FillingQuality", ePropertyInt32}, {"PackingQuality", ePropertyInt32}, {"WarpageQuality", ePropertyInt32},
       {"FamilyName", ePropertyString}, {"GradeCode", ePropertyString}, {"Supplier", ePropertyString},
       {"Structure", ePropertyString}, {"Manufacturer", ePropertyString}, {"TradeName", ePropertyString},
       {"FamilyAbbreviation", ePropertyString}, {"Filler", ePropertyString}},
      empty, idLevel()}},
};

// Kind codes and the values that differ from zero, empty and false, with a few that stay at the pattern.
const std::vector<DefaultValue> materialDefaults = {
    {"Material", "Type", "Material 1"},
    {"Material", "Name", ""},
    {"Material", "EnglishName", ""},
    {"MaterialThermal", "TransmitsLight", "true"},
    {"MaterialThermal", "StressFreeReferenceTemperature", "-999.0"},
    {"MaterialThermal", "ExpansionCoeficient", "0"},
    {"MaterialSpecificConcrete", "Lightweight", "true"},
    {"MaterialSpecificConcrete", "Compression", "0"},
    {"MaterialSpecificMetal", "ThermallyTreated", "true"},
    {"MaterialSpecificThermoplastic", "EnergyIndicator", "0"},
    {"MaterialSpecificThermoplastic", "Filler", ""},
    {"MaterialPhysicalElastoplastic", "HardeningRule", "Isotropic 0"},
    {"MaterialPhysicalElastoplastic", "YieldCriterion", "VonMises 0"},
    {"MaterialPhysicalPlastic", "HardeningRule", "Isotropic 0"},
    {"MaterialPhysicalHyperelastic", "ExperimentalDataType", "Constants 0"},
    {"MaterialPhysicalHyperelastic", "IsSimpleShear", "false"},
    {"MaterialAppearance", "LibraryId", ""},
};

// Lists the members a class declares itself, leaving out inherited ones such as Type on Material.
// The order can differ from the chain table: MaterialPhysicalHyperelastic declares its five flags
// together and then the five data arrays, whereas its chain level puts each array right after its
// flag. A reordered member needs a change here, and a new one needs an entry in both tables.
const DeclaredOrders materialOrders = {
    {"Material", {"Name", "Description", "EnglishName", "Mechanical", "Thermal", "Specific", "Appearance", "Fluid",
                  "Manufacturing", "TemperatureDependant", "Physical"}},
    {"MaterialPhysical", {"AssetId", "LibraryId", "Advanced"}},
    {"MaterialThermal", {"ExpansionCoeficient", "TransmitsLight", "StressFreeReferenceTemperature", "Behavior"}},
    {"MaterialPhysicalHyperelastic",
     {"ExperimentalDataType", "ConstantA01", "ConstantA10", "ConstantD1", "IsSimpleTensionCompression",
      "IsPureVolumetricCompression", "IsSimpleShear", "IsPureShear", "IsEquibiaxialTensor",
      "SimpleTensionCompressionData", "PureVolumetricCompressionData", "SimpleShearData", "PureShearData",
      "EquibiaxialTensorData"}},
    {"MaterialPhysicalPlastic",
     {"HardeningRule", "YieldCriterion", "InitialYieldStress", "InternalFrictionAngle", "StrainStressData"}},
    {"MaterialSpecificThermoplastic",
     {"MinimumMoldTemperature", "MaximumMoldTemperature", "RecommendedMoldTemperature", "MinimumMeltTemperature",
      "MaximumMeltTemperature", "RecommendedMeltTemperature", "EnergyIndicator", "FillingQuality", "PackingQuality",
      "WarpageQuality", "FamilyName", "GradeCode", "Supplier", "Structure", "Manufacturer", "TradeName",
      "FamilyAbbreviation", "Filler", "Attributes"}},
    {"MaterialAppearance", {"LibraryId", "MarlowId", "ExternalAppearance"}},
};

} // namespace

TEST(MaterialClasses, ChainsHoldTheKeysAndKindsOfEveryLevel)
{
    expectChains(materialChains);
}

// Expected values are given as text, with an enum written as its name followed by its number, as
// in "Isotropic 0". A row may name an inherited member: Type on Material is not among the
// material's own keys but comes from the attribute level, and must read "Material 1".
TEST(MaterialClasses, DefaultObjectsHoldTheirDefaultsAndKindCodes)
{
    expectDefaults(materialDefaults);
}

TEST(MaterialClasses, MembersAreDeclaredInTheirStatedOrder)
{
    expectDeclaredOrders(materialOrders);
}

TEST(MaterialClasses, BehaviourAndModelBasesPublishTheirTablesForTheirSubclasses)
{
    // Asks once through an object and once through the static getter. Equal results show that the
    // base reports its own table and not that of its parent.
    EXPECT_EQ(MaterialSpecificBase().getPropertyTable(), MaterialSpecificBase::getStaticPropertyTable());
    EXPECT_EQ(MaterialSpecificMetal().getPropertyTable().baseGetter, &MaterialSpecificBase::getStaticPropertyTable);
    // These checks compare function addresses, so they pin the exact parent of each table. A level
    // skipped in the links would lose the keys of that class for anything that walks up from a
    // subclass.
    EXPECT_EQ(MaterialPhysicalAdvancedIsotropicBase::getStaticPropertyTable().baseGetter,
              &MaterialPhysicalAdvancedBase::getStaticPropertyTable);
    EXPECT_EQ(MaterialPhysicalAdvancedBase::getStaticPropertyTable().baseGetter,
              &LumarekUniqueObject::getStaticPropertyTable);
    // The elastic model goes through the isotropic base, while the hyperelastic one below links
    // past it to the advanced base. This is the same difference as their four and three levels in
    // materialChains.
    EXPECT_EQ(MaterialPhysicalElastic().getPropertyTable().baseGetter,
              &MaterialPhysicalAdvancedIsotropicBase::getStaticPropertyTable);
    EXPECT_EQ(MaterialPhysicalHyperelastic().getPropertyTable().baseGetter,
              &MaterialPhysicalAdvancedBase::getStaticPropertyTable);
    // Material links to Attribute, not straight to the unique object, which is why its chain has
    // attributeLevel() in the middle.
    EXPECT_EQ(Material().getPropertyTable().baseGetter, &Attribute::getStaticPropertyTable);
}

TEST(MaterialClasses, TheNamingConstructorsKeepTheMaterialKindCode)
{
    // A constructor that takes a name is a separate path from the default one, so it has to set
    // the kind code as well. The defaults table does not cover this path.
    Material named("SomeMaterial");
    EXPECT_EQ(named.Type.value, AttributeType::eMaterial);
    EXPECT_STREQ(named.getTypeName(), "Material");
    MaterialSpecificThermoplastic plastic("SomePlastic");
    EXPECT_TRUE(plastic.Attributes.elements.empty());
}

TEST(MaterialClasses, ANewMaterialEmbedsPartsWithIdsOfTheirOwnAndPointsAtNothing)
{
    Material material;
    EXPECT_TRUE(material.Thermal.TransmitsLight);
    EXPECT_EQ(material.Thermal.StressFreeReferenceTemperature, -999.0);
    // Embedded parts are identified objects in their own right. If a part took over the id of its
    // owner, or two parts shared one, a lookup by id could not tell them apart.
    EXPECT_NE(material.Thermal.getId(), material.getId());
    EXPECT_NE(material.Mechanical.getId(), material.Thermal.getId());
    EXPECT_EQ(material.Thermal.state, eNew);
    // Parts held by pointer start out null, so code that reads a new material has to test the
    // target before using it. The last check shows that this also holds one step further down, for
    // the behavior inside the embedded thermal part.
    EXPECT_FALSE(material.Specific.target);
    EXPECT_FALSE(material.Appearance.target);
    EXPECT_FALSE(material.Fluid.target);
    EXPECT_FALSE(material.Manufacturing.target);
    EXPECT_FALSE(material.TemperatureDependant.target);
    EXPECT_FALSE(material.Physical.target);
    EXPECT_FALSE(material.Thermal.Behavior.target);
}

TEST(MaterialClasses, AClonedMaterialCopiesItsEmbeddedPartsAndSharesItsPointedParts)
{
    Material source;
    // A real target is set before cloning, because with the default null on both sides the later
    // comparison of targets would pass without proving anything.
    source.Specific.setTarget(std::make_shared<MaterialSpecificMetal>());
    source.Thermal.setExpansionCoeficient(1.2e-5);

    // The cast yields null if the clone is of another class, and the assertion then ends the test
    // before the pointer is dereferenced.
    auto clone = std::dynamic_pointer_cast<Material>(source.clone());
    ASSERT_TRUE(clone);
    // A clone keeps the identity of its source, down to the embedded parts, unlike a newly
    // constructed material, which gets fresh ids.
    EXPECT_EQ(clone->getId(), source.getId());
    EXPECT_EQ(clone->Thermal.getId(), source.Thermal.getId());
    // Comparing shared pointers compares addresses, so both materials refer to one and the same
    // metal object. A change made to it through the clone is visible from the source too.
    EXPECT_EQ(clone->Specific.target, source.Specific.target);

    // The embedded part is a separate copy: writing 3.0 to the clone leaves 1.2e-5 in the source.
    // The exact comparison of doubles works because the value is stored and read back without
    // arithmetic.
    clone->Thermal.setExpansionCoeficient(3.0);
    EXPECT_EQ(source.Thermal.ExpansionCoeficient, 1.2e-5);
}

TEST(MaterialClasses, ValueArraysMakeTheirOwnerModifiedButChangedPartsDoNot)
{
    MaterialManufacturing manufacturing;
    // Owner and array are both put into an unmodified state first, so that the check after the
    // append can be traced to the append alone.
    manufacturing.state = eSaved;
    manufacturing.ProcessConditionsTypes.state = eLoaded;
    EXPECT_FALSE(manufacturing.isModified());
    manufacturing.ProcessConditionsTypes.append(ProcessConditionsType(ProcessConditionsType::eAdditive));
    EXPECT_TRUE(manufacturing.isModified());
    // The owner's own state is still eSaved although isModified() now returns true. The answer
    // thus takes the array into account, and reading the state field alone would miss the change.
    EXPECT_EQ(manufacturing.state, eSaved);

    MaterialFluidBehaviorIsotropic fluid;
    fluid.state = eLoaded;
    fluid.DensityCorrelationCoefficients.state = eLoaded;
    EXPECT_FALSE(fluid.isModified());
    // Repeats the check with an array of plain numbers and with an owner that starts as loaded
    // instead of saved.
    fluid.DensityCorrelationCoefficients.append(0.5);
    EXPECT_TRUE(fluid.isModified());

    // A material is not modified because one of its parts is.
    Material material;
    material.state = eLoaded;
    material.Thermal.state = eLoaded;
    // The flag starts as true, so this is a real change of value, and the setter moves the part
    // from eLoaded to eModified. The material does not pass this on, so a caller interested in its
    // parts has to ask them individually.
    material.Thermal.setTransmitsLight(false);
    EXPECT_EQ(material.Thermal.state, eModified);
    EXPECT_FALSE(material.isModified());
}
