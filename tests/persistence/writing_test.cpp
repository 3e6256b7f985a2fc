/*
 * Writes single objects into a recording context, which notes the values, object files,
 * relationship entries and announcements it is handed, and then checks those notes, the returned
 * code, the log and the object's state. Values are found under the object's id and the property
 * name. To test a failure, a result field of the context is set before the write, so the engine
 * meets the error at that step. State and folder set by hand make an object pass for one loaded
 * earlier.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/ValueConversions.h"
#include "support/PersistenceFixtures.h"
#include "tests/core/TempFolder.h"

namespace {

using namespace PersistenceFixtures;

const PropertyDescriptor kNone{};

// Writes the sample as a root: no property holds it, so the descriptor is empty and the owner's id
// undefined. The flags vary between tests; 0 gives a full save.
int writeSample(Sample& sample, RecordingSaveContext& context, MessageLog& log, std::uint32_t flags = 0)
{
    return sample.write(kNone, context, &log, 0, flags, LumarekUniqueId::Undefined(), nullptr);
}

TEST(WriteEngine, HandsOverEveryValueKindByTheObjectsId)
{
    TempFolder folder;
    Sample sample;
    sample.Text = "t";
    sample.Kind.value = BinaryVariableType::eBool;
    sample.Small = -1;
    sample.ShortUnsigned = 7;
    RecordingSaveContext context(folder.path());
    MessageLog log;
    ASSERT_EQ(writeSample(sample, context, log), eOk);
    const std::string id = sample.getId().toString();
    EXPECT_EQ(context.values[id + ".Text"].asString(), "t");
    EXPECT_EQ(context.values[id + ".Kind"].asString(), "Bool");
    EXPECT_EQ(context.values[id + ".Small"].asInt64(), -1);
    EXPECT_EQ(context.values[id + ".ShortUnsigned"].asUInt64(), 7u);
    EXPECT_FALSE(context.has(id + ".Id")) << "the id is no property value";
    EXPECT_EQ(context.values[id + ".Data"].asString(), "");
    EXPECT_EQ(context.objectFiles.back(), id + ":Sample");
    // The embedded member's entry, lower-cased; a new member in an incremental save is incremental.
    EXPECT_EQ(context.relationships.front(),
              id + "|child|Leaf|" + sample.Child.getId().toString() + "|single|full");
    EXPECT_EQ(sample.state, eSaved);
    // State and folder are what a later incremental save goes by; the next test sets both by hand.
    EXPECT_EQ(sample.folder, folder.path());

    Sample next;
    RecordingSaveContext incremental(folder.path());
    ASSERT_EQ(writeSample(next, incremental, log, eSaveIncremental), eOk);
    EXPECT_EQ(incremental.relationships.front(),
              next.getId().toString() + "|child|Leaf|" + next.Child.getId().toString() + "|single|incremental");
}

TEST(WriteEngine, AnUnchangedLoadedObjectHandsOverItsValuesButKeepsItsFile)
{
    TempFolder folder;
    Sample sample;
    // The file is kept when these come together: the object counts as loaded, its folder is the
    // one being saved to, and the save is incremental.
    sample.state = eLoaded;
    sample.folder = folder.path();
    RecordingSaveContext context(folder.path());
    MessageLog log;
    ASSERT_EQ(writeSample(sample, context, log, eSaveIncremental), eOk);
    EXPECT_TRUE(context.has(sample.getId().toString() + ".Text"));
    // Looks for the sample's own file alone. The embedded Child was not marked as loaded, so files
    // of its own may well be in the list.
    for (const std::string& file : context.objectFiles) {
        EXPECT_NE(file, sample.getId().toString() + ":Sample");
    }
    EXPECT_EQ(sample.state, eSaved);
}

// Before its first value an object tells whether it asks for its file: a writer may leave out what
// an object with an unchanged file hands over.
TEST(WriteEngine, AnObjectAnnouncesWhetherItsFileIsWrittenBeforeItsValues)
{
    TempFolder folder;
    MessageLog log;
    Sample fresh;
    RecordingSaveContext first(folder.path());
    ASSERT_EQ(writeSample(fresh, first, log), eOk);
    ASSERT_FALSE(first.announcements.empty());
    // front() ties the announcement to the sample itself: it comes before that of any member it
    // embeds.
    EXPECT_EQ(first.announcements.front(), fresh.getId().toString() + ":written@0");

    Sample unchanged;
    unchanged.state = eLoaded;
    unchanged.folder = folder.path();
    RecordingSaveContext second(folder.path());
    ASSERT_EQ(writeSample(unchanged, second, log, eSaveIncremental), eOk);
    ASSERT_FALSE(second.announcements.empty());
    EXPECT_EQ(second.announcements.front(), unchanged.getId().toString() + ":kept@0");
}

TEST(WriteEngine, APartiallyLoadedObjectIsWrittenAndRefused)
{
    TempFolder folder;
    Sample sample;
    sample.state = ePartiallyLoaded;
    RecordingSaveContext context(folder.path(), eSingleFile);
    MessageLog log;
    // The error does not stop the write: the object's file is still asked for, as a check below
    // shows, and the state stays as it was instead of becoming eSaved.
    EXPECT_EQ(writeSample(sample, context, log), eErrorProjectNotFullyLoaded);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].text, "Project is not fully loaded");
    EXPECT_EQ(context.objectFiles.back(), sample.getId().toString() + ":Sample");
    EXPECT_EQ(sample.state, ePartiallyLoaded);
}

TEST(WriteEngine, AFailedObjectFileIsReportedAndKeepsTheState)
{
    TempFolder folder;
    Leaf leaf;
    RecordingSaveContext context(folder.path());
    context.objectFileResult = eErrorCannotSave;
    MessageLog log;
    EXPECT_EQ(leaf.write(kNone, context, &log, 0, 0, LumarekUniqueId::Undefined(), nullptr), eErrorCannotSave);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].text, "Cannot serialize object: \"" + leaf.getId().toString() + "\"");
    EXPECT_EQ(leaf.state, eNew);

    // In an embedded member the failure is the owner's member failure.
    Sample sample;
    MessageLog ownerLog;
    // The context still refuses object files. The embedded member fails first and logs its own
    // message at index 0, then the owner adds the one at index 1.
    EXPECT_EQ(writeSample(sample, context, ownerLog), eErrorCannotSave);
    ASSERT_EQ(ownerLog.errors.size(), 2u);
    EXPECT_EQ(ownerLog.errors[1].text, "Cannot save object with ID=" + sample.getId().toString() + " internal or binary");
}

TEST(WriteEngine, AFailedEmbeddedEntryIsIgnored)
{
    TempFolder folder;
    Sample sample;
    RecordingSaveContext context(folder.path());
    // In contrast to a refused object file, a refused entry changes neither the returned code nor
    // the log.
    context.relationshipResult = eErrorCannotSave;
    MessageLog log;
    // The data-file members have nothing to write, so the only entry is the embedded one.
    EXPECT_EQ(writeSample(sample, context, log), eOk);
    EXPECT_EQ(context.relationships.size(), 1u);
    EXPECT_TRUE(log.errors.empty());
}

struct VersionCase {
    LumarekVersion member;
    const char* written;
};

class VersionWrite : public ::testing::TestWithParam<VersionCase> {};

// The write keeps the higher of the two versions and stores it in the object as well: a member at
// 13.0.0 is 14.160.5 afterwards, both in the value handed over and in Version.text.
TEST_P(VersionWrite, RaisesToAtLeastTheLibraryVersion)
{
    TempFolder folder;
    Sample sample;
    sample.Version = GetParam().member;
    RecordingSaveContext context(folder.path());
    MessageLog log;
    ASSERT_EQ(writeSample(sample, context, log), eOk);
    EXPECT_EQ(context.values[sample.getId().toString() + ".Version"].asString(), GetParam().written);
    EXPECT_EQ(sample.Version.text, GetParam().written);
}

LumarekVersion version(int major, int minor, int patch)
{
    LumarekVersion v;
    v.major = major;
    v.minor = minor;
    v.patch = patch;
    v.text = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    return v;
}

// Below, equal, one patch above and a major above. 15.0.0 has a smaller minor and patch than
// 14.160.5 yet stays, so the major has to decide before the other parts are looked at.
INSTANTIATE_TEST_SUITE_P(Versions, VersionWrite,
                         ::testing::Values(VersionCase{version(13, 0, 0), "14.160.5"},
                                           VersionCase{version(14, 160, 5), "14.160.5"},
                                           VersionCase{version(14, 160, 6), "14.160.6"},
                                           VersionCase{version(15, 0, 0), "15.0.0"}));

TEST(WriteEngine, AnUnsetDateTimeTakesTheCurrentTime)
{
    TempFolder folder;
    Sample sample;
    // Taken before the write, so that the check for the same year or later holds even when the
    // year turns in between. tm_year counts from 1900, hence the sum below.
    const std::time_t before = std::time(nullptr);
    RecordingSaveContext context(folder.path());
    MessageLog log;
    ASSERT_EQ(writeSample(sample, context, log), eOk);
    ASSERT_TRUE(sample.Created.isSet());
    std::tm* utc = std::gmtime(&before);
    EXPECT_GE(sample.Created.year, utc->tm_year + 1900);
    // The value handed over is the time now stored in the object, not a second reading of the
    // clock.
    EXPECT_EQ(context.values[sample.getId().toString() + ".Created"].asString(), formatDateTime(sample.Created));
}

TEST(WriteEngine, PersistenceIsADataFileAttribute)
{
    TempFolder folder;
    ExternalFile file;
    file.persistence.value = PersistenceType::eTransient;
    file.setSourcePath(folder.write("a.step", "x"));
    RecordingSaveContext context(folder.path());
    MessageLog log;
    const LumarekUniqueId owner = [] {
        LumarekUniqueId id = LumarekUniqueId::Undefined();
        id.assign("owner1");
        return id;
    }();
    ASSERT_EQ(file.write(kNone, context, &log, 0, 0, owner, nullptr), eOk);
    EXPECT_EQ(context.values[file.getId().toString() + ".datafileattributes.Persistence"].asString(), "Transient");
}

TEST(WriteEngine, KeptDataIsAnnouncedOnlyForFilePerObjectProjects)
{
    TempFolder folder;
    Leaf leaf;
    leaf.setForwardData(LumarekJson(parseJson(R"({"attributes": {"Future": 1}})")));
    MessageLog log;
    RecordingSaveContext perObject(folder.path(), eFilePerObject);
    ASSERT_EQ(leaf.write(kNone, perObject, &log, 0, 0, LumarekUniqueId::Undefined(), nullptr), eOk);
    EXPECT_EQ(perObject.forwardObjects, std::vector<std::string>{leaf.getId().toString()});
    RecordingSaveContext single(folder.path(), eSingleFile);
    // The same leaf is written again and still holds its kept data; a single-file context is
    // simply not told of it.
    ASSERT_EQ(leaf.write(kNone, single, &log, 0, 0, LumarekUniqueId::Undefined(), nullptr), eOk);
    EXPECT_TRUE(single.forwardObjects.empty());

    Leaf empty;
    // An empty object counts as no kept data, so nothing is announced though the mode would allow
    // it.
    empty.setForwardData(LumarekJson(Json::Value(Json::objectValue)));
    RecordingSaveContext none(folder.path(), eFilePerObject);
    ASSERT_EQ(empty.write(kNone, none, &log, 0, 0, LumarekUniqueId::Undefined(), nullptr), eOk);
    EXPECT_TRUE(none.forwardObjects.empty());
}

} // namespace
