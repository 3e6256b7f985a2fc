// Design outcomes, their external references, component messages and the convergence table: their
// tables, kind codes and defaults, and the defaults that only show when an object is written.

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/TypeRegistry.h"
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
using ProjectFiles::storedAttributes;
using ClassTables::Level;

namespace {

// Kinds are bare numbers here, so renumbering the property kinds makes these tables fail, whereas
// named constants would silently move along with the change.
const Level idLevel = {{"Id", 1}};
// This is table order, with SolutionStateVariables before CreationTime. The members themselves are
// declared the other way round, which the declared-order test below pins separately.
const Level outcomeBaseLevel = {{"Type", 4},        {"Name", 1},   {"Version", 22}, {"Description", 1},
                                {"SolutionStateVariables", 16}, {"CreationTime", 23}};
const Level referenceBaseLevel = {{"Type", 4}};
const Level parameterBaseLevel = {{"Description", 1}};

// Maps a type name to its levels, the class's own first and the id last. The same map drives both
// creation by name and the chain check, so a class added here is covered by both.
const std::map<std::string, std::vector<Level>> expectedChains = {
    {"DesignOutcomeBase", {outcomeBaseLevel, idLevel}},
    {"DesignOutcome",
     {{{"SolverVersion", 1}, {"Geometry", 3}, {"Meshes", 3}, {"IsVisible", 5}}, outcomeBaseLevel, idLevel}},
    {"DesignOutcomeSimulation",
     {{{"SequenceNumber", 11}, {"Plots", 3}, {"Meshes", 3}, {"SolveStates", 3}, {"ExternalReferences", 3}},
      outcomeBaseLevel,
      idLevel}},
    {"DesignOutcomeExternalReferenceBase", {referenceBaseLevel, idLevel}},
    {"DesignOutcomeExternalFileNameReference",
     {{{"FileType", 4}, {"FileName", 1}}, referenceBaseLevel, idLevel}},
    {"ConvergenceTable", {{{"Columns", 3}, {"Data", 3}}, idLevel}},
    {"ComponentMessage",
     {{{"MessageId", 1}, {"MessageType", 4}, {"MessageSource", 4}, {"Severity", 4}, {"Parameters", 3},
       {"DebugInfo", 1}},
      idLevel}},
    {"ComponentMessageParameterBase", {parameterBaseLevel, idLevel}},
    {"InjectionMoldingMessageParameter",
     {{{"UnitCategory", 4}, {"DataString", 1}, {"DataNumber", 15}}, parameterBaseLevel, idLevel}},
};

// The Type rows show each class setting its own code in a field inherited from the base: 0 for
// DesignOutcomeBase, 1 for DesignOutcome and 2 for DesignOutcomeSimulation.
const std::vector<CatalogueChecks::DefaultValue> defaultCases = {
    {"DesignOutcomeBase", "Type", "Undefined 0"},
    {"DesignOutcome", "Type", "GenerativeDesign 1"},
    {"DesignOutcome", "IsVisible", "true"},
    {"DesignOutcome", "SolverVersion", ""},
    {"DesignOutcomeSimulation", "Type", "Simulation 2"},
    {"DesignOutcomeSimulation", "SequenceNumber", "0"},
    {"DesignOutcomeExternalReferenceBase", "Type", "Undefined 0"},
    {"DesignOutcomeExternalFileNameReference", "Type", "FileName 1"},
    {"DesignOutcomeExternalFileNameReference", "FileType", "Undefined 0"},
    {"ComponentMessage", "MessageType", "Undefined 0"},
    {"ComponentMessage", "MessageSource", "Undefined 0"},
    {"ComponentMessage", "Severity", "Information 0"},
    {"ComponentMessageParameterBase", "Description", ""},
    {"InjectionMoldingMessageParameter", "UnitCategory", "Undefined 0"},
    {"InjectionMoldingMessageParameter", "DataNumber", "0"},
};

} // namespace

TEST(OutcomeAndMessageClasses, EachIsCreatedByNameWithItsOwnTypeName)
{
    CatalogueChecks::expectCreatedByName(expectedChains);
}

TEST(OutcomeAndMessageClasses, ChainsHoldTheKeysAndKindsOfEveryLevel)
{
    CatalogueChecks::expectChains(expectedChains);
}

TEST(OutcomeAndMessageClasses, DefaultObjectsHoldTheirKindCodesAndDefaults)
{
    CatalogueChecks::expectDefaults(defaultCases);
}

TEST(OutcomeAndMessageClasses, OutcomesStartWithTheLibraryVersionAndNoCreationTime)
{
    // The callback receives the outcome as a DesignOutcomeBase, so it can check only members that
    // the three named classes share.
    CatalogueChecks::expectMadeWithLibraryVersion<DesignOutcomeBase>(
        {"DesignOutcomeBase", "DesignOutcome", "DesignOutcomeSimulation"}, [](const DesignOutcomeBase& outcome) {
            const LumarekDateTime& time = outcome.CreationTime;
            // An unset time holds -1 in its six fields. Zero would not do as a marker, since it is
            // a valid second, minute and hour.
            for (int field : {time.second, time.minute, time.hour, time.day, time.month, time.year}) {
                EXPECT_EQ(field, -1);
            }
            EXPECT_FALSE(outcome.SolutionStateVariables.target);
        });
}

TEST(OutcomeAndMessageClasses, MembersAreDeclaredValuesFirstWhereTheClassesSaySo)
{
    // Declared order may differ from table order: DesignOutcome's table has Geometry and Meshes
    // before IsVisible, but the member IsVisible is declared ahead of both. For
    // DesignOutcomeSimulation the two orders agree.
    const CatalogueChecks::DeclaredOrders declared = {
        {"DesignOutcome", {"SolverVersion", "IsVisible", "Geometry", "Meshes"}},
        {"DesignOutcomeBase", {"Type", "Name", "Version", "Description", "CreationTime", "SolutionStateVariables"}},
        {"ComponentMessage", {"MessageId", "MessageType", "MessageSource", "Severity", "DebugInfo", "Parameters"}},
        {"DesignOutcomeSimulation", {"SequenceNumber", "Plots", "Meshes", "SolveStates", "ExternalReferences"}},
    };
    CatalogueChecks::expectDeclaredOrders(declared);
}

TEST(OutcomeAndMessageClasses, BasesPublishTheirTablesAndTheSimulationOutcomeNamesSubclasses)
{
    EXPECT_EQ(DesignOutcomeBase().getPropertyTable(), DesignOutcomeBase::getStaticPropertyTable());
    EXPECT_EQ(DesignOutcome().getPropertyTable().baseGetter, &DesignOutcomeBase::getStaticPropertyTable);
    EXPECT_EQ(DesignOutcomeExternalFileNameReference().getPropertyTable().baseGetter,
              &DesignOutcomeExternalReferenceBase::getStaticPropertyTable);
    EXPECT_EQ(InjectionMoldingMessageParameter().getPropertyTable().baseGetter,
              &ComponentMessageParameterBase::getStaticPropertyTable);

    // A type name passed in must not disturb the kind code, so a subclass under another name still
    // counts as a simulation outcome.
    DesignOutcomeSimulation named("SomeSimulationOutcome");
    EXPECT_EQ(named.Type.value, SimulationType::eSimulation);
}

TEST(OutcomeAndMessageClasses, AnUnsetTorqueCoefficientIsWrittenAsNullAndReadBackUnset)
{
    // Each turn makes its own folder, log and bolt, so files written in one storage mode cannot be
    // picked up by the other.
    for (EStorageMode mode : {eFilePerObject, eSingleFile}) {
        SCOPED_TRACE(mode);
        TempFolder folder;
        MessageLog log;
        BoltConnector bolt;
        ASSERT_EQ(save(bolt, folder, mode, log), 0) << allMessages(log);
        // The stored attributes are inspected only when the object has a file of its own; the
        // single-file mode is covered by the round trip below.
        if (mode == eFilePerObject) {
            const Json::Value attributes = storedAttributes(folder, bolt);
            // The key is looked for first because a const Json::Value returns null for a missing
            // member. Without this line the null check would also pass if the key had not been
            // written at all.
            ASSERT_TRUE(attributes.isMember("TorqueCoefficient")) << attributes.toStyledString();
            EXPECT_TRUE(attributes["TorqueCoefficient"].isNull());
            EXPECT_DOUBLE_EQ(attributes["ThreadLength"].asDouble(), 0.02);
        }

        BoltConnector loaded;
        // Gives the target a real number before loading. A new connector is already unset, so
        // without this the check below would pass even if the stored null were ignored.
        loaded.TorqueCoefficient = 1.5;
        ASSERT_EQ(load(loaded, bolt.getId(), folder, mode, log), 0) << allMessages(log);
        // NaN compares unequal to everything, itself included, so EXPECT_EQ could not check this.
        EXPECT_TRUE(std::isnan(loaded.TorqueCoefficient));
        EXPECT_EQ(loaded.HeadWasherHeight, 0.002);
        EXPECT_EQ(loaded.NutLocation.getId(), bolt.NutLocation.getId());
        // Both connectors hold NaN in TorqueCoefficient, so equality must treat two unset values
        // as the same; a plain == on that member would report a difference.
        EXPECT_TRUE(loaded.isEqual(bolt, false, false));
    }
}

TEST(OutcomeAndMessageClasses, TheFirstWriteStampsTheCreationTimeAndLaterWritesKeepIt)
{
    TempFolder folder;
    MessageLog log;
    DesignOutcome outcome;
    ASSERT_EQ(save(outcome, folder, eFilePerObject, log), 0) << allMessages(log);
    // Saving also changes the object in memory, not just the file. The checks that follow mean
    // nothing without a stamp, hence ASSERT.
    ASSERT_TRUE(outcome.CreationTime.isSet());
    // Only a lower bound can be fixed, because the year depends on when the test runs.
    EXPECT_GE(outcome.CreationTime.year, 2024);
    const std::string stamped = storedAttributes(folder, outcome)["CreationTime"].asString();
    EXPECT_FALSE(stamped.empty());
    EXPECT_TRUE(storedAttributes(folder, outcome)["IsVisible"].asBool());

    // A copy by value, so it keeps the first stamp even if the second save were to alter the
    // outcome's own field.
    const LumarekDateTime first = outcome.CreationTime;
    outcome.setName("second");
    ASSERT_EQ(save(outcome, folder, eFilePerObject, log), 0) << allMessages(log);
    EXPECT_EQ(storedAttributes(folder, outcome)["CreationTime"].asString(), stamped);
    EXPECT_EQ(outcome.CreationTime.second, first.second);
    EXPECT_EQ(outcome.CreationTime.year, first.year);
}

TEST(OutcomeAndMessageClasses, AStoredKindReplacesTheKindCodeWhileTheTypeNameChoosesTheClass)
{
    TempFolder folder;
    MessageLog log;
    DesignOutcome outcome;
    ASSERT_EQ(save(outcome, folder, eFilePerObject, log), 0) << allMessages(log);
    const std::string file = outcome.getId().toString() + ".json";
    Json::Value stored = parse(folder.read(file));
    // Only the kind code inside "attributes" is edited. The outer "type", which names the class,
    // stays as saved, so the two now disagree on purpose.
    stored["data"][0]["attributes"]["Type"] = "Simulation";
    folder.write(file, Json::writeString(Json::StreamWriterBuilder(), stored));

    LoadContext context;
    // Created after the edited file is written, so anything read from the folder already reflects
    // the change, and with the same storage mode as the save.
    ASSERT_EQ(Ka::Ldm::createLoadContext(folder.path(), eFilePerObject, context), 0);
    auto created = TypeRegistry::createObject(stored["data"][0]["type"].asString());
    ASSERT_TRUE(created);
    ASSERT_EQ(Ka::Ldm::readObject(context, *created, outcome.getId(), &log, LoadOptions()), 0) << allMessages(log);
    // The cast succeeds only if the object is still a DesignOutcome, which shows that the changed
    // kind code did not influence the choice of class.
    auto loaded = std::dynamic_pointer_cast<DesignOutcome>(created);
    ASSERT_TRUE(loaded);
    // A new DesignOutcome starts as GenerativeDesign 1, so the simulation code can only have come
    // from the file.
    EXPECT_EQ(loaded->Type.value, SimulationType::eSimulation);
    EXPECT_TRUE(loaded->IsVisible);
}
