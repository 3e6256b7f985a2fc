#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/MessageLog.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectLoading.h"
#include "support/CatalogueChecks.h"
#include "support/ProjectFiles.h"
#include "tests/core/TempFolder.h"

using namespace LumarekDataModel;
using ProjectFiles::allMessages;
using ProjectFiles::load;
using ProjectFiles::parse;
using ProjectFiles::save;
using namespace CatalogueChecks;
using ClassTables::Level;

namespace {

const Level nameDescriptionLevel = {{"Name", ePropertyString}, {"Description", ePropertyString}};
const Level loadBaseLevel = {{"Name", ePropertyString}, {"Description", ePropertyString},
                             {"LoadCaseId", ePropertyUniqueId}, {"LoadType", ePropertyEnum},
                             {"IsVariant", ePropertyBool}};
const Level simulationParameterLevel = {{"SimulationParameterType", ePropertyEnum}};

const Chains analysisChains = {
    {"LoadCase", {nameDescriptionLevel, idLevel()}},
    {"LoadVariation",
     {{{"OriginalLoadId", ePropertyUniqueId}, {"VariantLoadIds", ePropertyObjectsArray}}, nameDescriptionLevel,
      idLevel()}},
    {"MaterialVariation", {{{"MaterialId", ePropertyUniqueId}}, nameDescriptionLevel, idLevel()}},
    {"MomentLoad",
     {{{"Magnitude", ePropertyDouble}, {"DirectionUnitVector", ePropertyObject}}, loadBaseLevel, attributeLevel(),
      idLevel()}},
    {"ModalFrequencies",
     {{{"IsNumberOfModesOn", ePropertyBool}, {"NumberOfModes", ePropertyUInt64},
       {"FrequencyRangeUpper", ePropertyDouble}, {"FrequencyRangeLower", ePropertyDouble},
       {"IsComputePreloadedModes", ePropertyBool}},
      simulationParameterLevel, attributeLevel(), idLevel()}},
    {"NonlinearStaticStress",
     {{{"NumberOfSteps", ePropertyUInt64}, {"IsRigidBodyModes", ePropertyBool}}, simulationParameterLevel,
      attributeLevel(), idLevel()}},
    {"PointMass",
     {{{"Mass", ePropertyDouble}, {"Distance", ePropertyObject}, {"Bodies", ePropertyObjectsArray},
       {"Name", ePropertyString}, {"PointMassType", ePropertyEnum}},
      attributeLevel(), idLevel()}},
    {"PointVectorsPlane3d",
     {{{"Centroid", ePropertyObject}, {"XAxis", ePropertyObject}, {"ZAxis", ePropertyObject}}, idLevel()}},
    {"MassParticipationFactors",
     {{{"Mode", ePropertyObjectsArray}, {"Frequency", ePropertyObjectsArray},
       {"MassParticipationFactorX", ePropertyObjectsArray}, {"MassParticipationFactorY", ePropertyObjectsArray},
       {"MassParticipationFactorZ", ePropertyObjectsArray}},
      idLevel()}},
};

const std::vector<DefaultValue> analysisDefaults = {
    {"LoadCase", "Name", ""},
    {"LoadVariation", "OriginalLoadId", ""},
    {"MaterialVariation", "MaterialId", ""},
    {"MomentLoad", "Type", "Load 2"},
    {"MomentLoad", "LoadType", "Moment 13"},
    {"MomentLoad", "Magnitude", "0"},
    {"MomentLoad", "LoadCaseId", ""},
    {"ModalFrequencies", "Type", "SimulationParameter 7"},
    {"ModalFrequencies", "SimulationParameterType", "ModalFrequencies 2"},
    {"ModalFrequencies", "IsNumberOfModesOn", "false"},
    {"ModalFrequencies", "NumberOfModes", "0"},
    {"NonlinearStaticStress", "Type", "SimulationParameter 7"},
    {"NonlinearStaticStress", "SimulationParameterType", "NonlinearStaticStress 6"},
    {"NonlinearStaticStress", "NumberOfSteps", "0"},
    {"PointMass", "Type", "PointMass 10"},
    {"PointMass", "PointMassType", "Automatic 0"},
    {"PointMass", "Mass", "0"},
};

const DeclaredOrders analysisOrders = {
    {"PointMass", {"Mass", "Name", "PointMassType", "Distance", "Bodies"}},
    {"ModalFrequencies", {"IsNumberOfModesOn", "NumberOfModes", "FrequencyRangeUpper", "FrequencyRangeLower",
                          "IsComputePreloadedModes"}},
};

std::shared_ptr<PairFloat64> point(double first, double second)
{
    auto pair = std::make_shared<PairFloat64>();
    pair->setFirst(first);
    pair->setSecond(second);
    return pair;
}

} // namespace

TEST(AnalysisClasses, ChainsHoldTheKeysAndKindsOfEveryLevel)
{
    expectChains(analysisChains);
}

TEST(AnalysisClasses, DefaultObjectsHoldTheirDefaultsAndKindCodes)
{
    expectDefaults(analysisDefaults);
    ModalFrequencies modal;
    EXPECT_TRUE(std::isnan(modal.FrequencyRangeUpper));
    EXPECT_TRUE(std::isnan(modal.FrequencyRangeLower));
}

TEST(AnalysisClasses, MembersAreDeclaredInTheirStatedOrder)
{
    expectDeclaredOrders(analysisOrders);
}

TEST(AnalysisClasses, MomentLoadHandsItsKindCodeOnForRemoteMoments)
{
    MomentLoad remote("RemoteMomentLoad", LoadType(LoadType::eRemoteMoment));
    EXPECT_EQ(remote.LoadType_.value, LoadType::eRemoteMoment);
    EXPECT_EQ(remote.Type.value, AttributeType::eLoad);
    EXPECT_EQ(MomentLoad().getPropertyTable(), MomentLoad::getStaticPropertyTable());
    EXPECT_EQ(MomentLoad::getStaticPropertyTable().baseGetter, &LoadBase::getStaticPropertyTable);
}

TEST(AnalysisClasses, AnyChangedValueArrayMakesItsOwnerModified)
{
    MassParticipationFactors factors;
    factors.state = eLoaded;
    for (auto* array : {&factors.Frequency, &factors.MassParticipationFactorX, &factors.MassParticipationFactorY,
                        &factors.MassParticipationFactorZ}) {
        array->state = eLoaded;
    }
    factors.Mode.state = eLoaded;
    EXPECT_FALSE(factors.isModified());
    factors.MassParticipationFactorZ.append(0.25f);
    EXPECT_TRUE(factors.isModified());
    EXPECT_EQ(factors.state, eLoaded);

    LoadVariation variation;
    variation.state = eSaved;
    variation.VariantLoadIds.state = eSaved;
    EXPECT_FALSE(variation.isModified());
    variation.VariantLoadIds.append(LoadCase().getId());
    EXPECT_TRUE(variation.isModified());
}

TEST(AnalysisClasses, AnUnsetFrequencyRangeIsStoredAsNullAndReadBackAsNotANumber)
{
    TempFolder folder;
    MessageLog log;
    ModalFrequencies modal;
    modal.setNumberOfModes(8);
    modal.setFrequencyRangeLower(2.5);
    ASSERT_EQ(save(modal, folder, eFilePerObject, log), 0) << allMessages(log);

    const Json::Value stored = parse(folder.read(modal.getId().toString() + ".json"))["data"][0]["attributes"];
    EXPECT_TRUE(stored["FrequencyRangeUpper"].isNull()) << stored.toStyledString();
    EXPECT_EQ(stored["FrequencyRangeLower"].asDouble(), 2.5);

    ModalFrequencies loaded;
    ASSERT_EQ(load(loaded, modal.getId(), folder, eFilePerObject, log), 0) << allMessages(log);
    EXPECT_TRUE(std::isnan(loaded.FrequencyRangeUpper));
    EXPECT_EQ(loaded.FrequencyRangeLower, 2.5);
    EXPECT_EQ(loaded.NumberOfModes, 8u);
    EXPECT_TRUE(loaded.isEqual(modal, false, false));
}

TEST(AnalysisClasses, AMaterialTreeWithEveryKindOfPartReadsBackEqual)
{
    for (EStorageMode mode : {eFilePerObject, eSingleFile}) {
        SCOPED_TRACE(mode);
        TempFolder folder;
        MessageLog log;
        Material material;
        material.setName("PA66 GF30");
        material.setEnglishName("Polyamide");
        material.Thermal.setExpansionCoeficient(2.3e-5);
        auto conduction = std::make_shared<MaterialThermalBehaviorOrthotropic>();
        conduction->setThermalConductivityZ(0.31);
        material.Thermal.Behavior.setTarget(conduction);
        auto plastic = std::make_shared<MaterialSpecificThermoplastic>();
        plastic->setFamilyName("PA");
        plastic->setFillingQuality(3);
        material.Specific.setTarget(plastic);
        auto manufacturing = std::make_shared<MaterialManufacturing>();
        manufacturing->ProcessConditionsTypes.append(ProcessConditionsType(ProcessConditionsType::eDieCasting));
        material.Manufacturing.setTarget(manufacturing);
        auto hyperelastic = std::make_shared<MaterialPhysicalHyperelastic>();
        hyperelastic->setIsPureShear(true);
        hyperelastic->PureShearData.add(*point(0.1, 4.0));
        auto physical = std::make_shared<MaterialPhysical>();
        physical->setAssetId("asset-7");
        physical->Advanced.setTarget(hyperelastic);
        material.Physical.setTarget(physical);

        ASSERT_EQ(save(material, folder, mode, log), 0) << allMessages(log);

        Material loaded;
        ASSERT_EQ(load(loaded, material.getId(), folder, mode, log), 0) << allMessages(log);
        EXPECT_TRUE(log.errors.empty() && log.warnings.empty()) << allMessages(log);
        EXPECT_TRUE(loaded.isEqual(material, false, false));
        EXPECT_TRUE(material.isEqual(loaded, false, false));
        ASSERT_TRUE(std::dynamic_pointer_cast<MaterialThermalBehaviorOrthotropic>(loaded.Thermal.Behavior.target));
        auto loadedPlastic = std::dynamic_pointer_cast<MaterialSpecificThermoplastic>(loaded.Specific.target);
        ASSERT_TRUE(loadedPlastic);
        EXPECT_EQ(loadedPlastic->FillingQuality, 3);
        ASSERT_TRUE(loaded.Manufacturing.target);
        ASSERT_EQ(loaded.Manufacturing.target->ProcessConditionsTypes.values.size(), 1u);
        EXPECT_EQ(loaded.Manufacturing.target->ProcessConditionsTypes.values[0].value, ProcessConditionsType::eDieCasting);
        EXPECT_TRUE(loaded.Thermal.TransmitsLight);
        EXPECT_EQ(loaded.Thermal.StressFreeReferenceTemperature, -999.0);
    }
}
