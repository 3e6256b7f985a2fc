/*
 * Feeds the loader, the writer and the clean-up with damaged or crafted projects and checks that
 * they answer with a result code and leave other files alone. Most tests write small JSON files
 * into a temporary folder, open a load context on it, read one object by id and then look at the
 * code, the message log and what the context holds. The subjects are ids and data file names that
 * point out of the project, relationship cycles and very long chains, JSON of the wrong kind, what
 * a clean-up may delete, and values equal to their default. Where a read is followed by a save or
 * a clean-up, the test also checks what is left on disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/LumarekFileCleanupVisitor.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/ValueConversions.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectLoading.h"
#include "platform/os/FileSystem.h"
#include "support/PersistenceFixtures.h"
#include "tests/core/TempFolder.h"

namespace {

using namespace PersistenceFixtures;
using Ka::Ldm::JsonProjectWriter;

// A project folder inside a parent folder that holds a file a crafted name could reach.
struct ProjectBesideVictim {
    // Must stay the first member: the initializers of project and victim use it, and members are
    // initialized in the order they are declared.
    TempFolder parent;
    std::string project = parent.file("project");
    std::string victim = parent.write("victim.json", R"({"data": [{"id": "victim", "type": "Leaf",
                                                         "attributes": {"Name": "outside"}}]})");
    // The project path is so far just a text; the folder itself must exist before object files are
    // written into it.
    ProjectBesideVictim() { std::filesystem::create_directories(project); }
};

TEST(IdValidation, ALookupByACraftedIdTouchesNoFile)
{
    ProjectBesideVictim folders;
    LoadContext context(folders.project, eFilePerObject);
    LumarekUniqueId crafted = LumarekUniqueId::Undefined();
    // Not an id that assign would take; ids read from files are plain text, so build it by hand.
    static_assert(sizeof(LumarekUniqueId) == sizeof(std::string), "an id is its text");
    *reinterpret_cast<std::string*>(&crafted) = "..\\victim";
    LumarekJson json;
    // The refusal has a code of its own, so it can be told from a well-formed id that has no file.
    // The empty cache below shows that nothing was read on the way to it.
    EXPECT_EQ(context.getObjectJson(crafted, json), eErrorInvalidObjectId);
    EXPECT_TRUE(context.jsonCache.empty());
    EXPECT_TRUE(context.getRelationships(crafted).isNull());
}

TEST(IdValidation, ACraftedRelationshipIdIsRefused)
{
    ProjectBesideVictim folders;
    // One relationship of each shape, a single object and a list, each with another separator. In
    // the raw string the doubled backslash is JSON's escape for one.
    writeObjectFile(folders.project, "p1",
                    R"({"id": "p1", "type": "Node",
                        "relationships": {"next": {"data": {"id": "..\\victim", "type": "Node"}},
                                          "items": {"data": [{"id": "../victim", "type": "Node"}]}}})");
    LoadContext context(folders.project, eFilePerObject);
    Node node;
    MessageLog log;
    EXPECT_EQ(Ka::Ldm::readObject(context, node, makeId("p1"), &log, LoadOptions()), eErrorInvalidObjectId);
    // The error alone would not show that the pointer stayed empty; a half-read target must not be
    // left on the node.
    EXPECT_FALSE(node.Next.target);
    EXPECT_EQ(context.jsonCache.count("..\\victim"), 0u);
    // The one entry is p1 itself: neither crafted id was looked up far enough to be cached.
    EXPECT_EQ(context.jsonCache.size(), 1u);
}

TEST(IdValidation, AnInvalidObjectIdIsReportedOnItsProperty)
{
    ProjectBesideVictim folders;
    // The file is named by a good id, but the object inside names another place.
    writeObjectFile(folders.project, "p1", R"({"id": "../victim", "type": "Leaf", "attributes": {"Name": "n"}})");
    // The look-up goes by the file name p1 and succeeds, so the bad id is met when the object
    // reads its own members.
    LoadContext context(folders.project, eFilePerObject);
    Leaf leaf;
    // The id the leaf was created with. The message must name the object by it, and it must still
    // be the leaf's id after the failed read.
    const std::string before = leaf.getId().toString();
    MessageLog log;
    EXPECT_EQ(Ka::Ldm::readObject(context, leaf, makeId("p1"), &log, LoadOptions()), eErrorInvalidObjectId);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].code, eErrorInvalidObjectId);
    EXPECT_EQ(log.errors[0].text, before + ": Id");
    EXPECT_EQ(leaf.getId().toString(), before);

    // Writing the object afterwards stays inside the project folder.
    JsonProjectWriter writer(folders.project, eFilePerObject, 0);
    // The file name of a saved object comes from its id, so had the bad id been taken over, this
    // save would have aimed at a place outside the project.
    ASSERT_EQ(writer.save(leaf, &log), eOk);
    EXPECT_EQ(writer.writtenFiles(), std::vector<std::string>{before + ".json"});
    // Reads the content and not just the existence, since an overwritten file would still exist.
    EXPECT_EQ(readJsonFile(folders.victim).second["data"][0u]["attributes"]["Name"].asString(), "outside");
}

// Both texts are spliced into the JSON as they stand, so they carry their own quotes, and one can
// be something other than a string, such as the array in the NotText case.
struct DataFileNameCase {
    const char* name;
    std::string extension; // of the file object, as JSON text
    std::string binaryName;
};

// Has no members of its own; it ties the parameter type to the tests that are run once for each
// case.
class DataFileNames : public ::testing::TestWithParam<DataFileNameCase> {};

TEST_P(DataFileNames, OnlyPlainNamesAreAccepted)
{
    const DataFileNameCase& c = GetParam();
    ProjectBesideVictim folders;
    // The extension reaches the name of a data file, so it can carry a path just as the binary
    // member's own name can.
    writeObjectFile(folders.project, "f1",
                    R"({"id": "f1", "type": "files", "attributes": {"extension": )" + c.extension + "}}");
    // The same file object f1 is named under both groups, externalfiles and files, so its bad
    // extension is met by two members of the sample.
    writeObjectFile(folders.project, "p1",
                    R"({"id": "p1", "type": "Sample", "attributes": {"Data": )" + c.binaryName + R"(},
                        "relationships": {"externalfiles": {"data": [{"id": "f1", "type": "files"}]},
                                          "files": {"data": [{"id": "f1", "type": "files"}]}}})");
    LoadContext context(folders.project, eFilePerObject);
    Sample sample;
    MessageLog log;
    // A bad data file name does not fail the object: the read ends with eOk, and the refusals are
    // found in the log alone.
    ASSERT_EQ(Ka::Ldm::readObject(context, sample, makeId("p1"), &log, LoadOptions()), eOk);
    // f1 is refused twice, once for each group, and the name in Data once, which makes 3.
    EXPECT_EQ(log.errors.size(), 3u) << "two data-file members and the binary member";
    for (const LumarekMessage& message : log.errors) {
        EXPECT_EQ(message.code, eErrorSyntax);
        // Searching backwards from position 0 can match nowhere but at the start, so this tests
        // for a prefix.
        EXPECT_EQ(message.text.rfind("Invalid data file name: ", 0), 0u) << message.text;
    }
    // The members stay as in a new object, with no path kept, so the save and the clean-up below
    // have no outside file to act on.
    EXPECT_EQ(sample.Attachment.state, eNew);
    EXPECT_TRUE(sample.Attachment.filePath.empty());
    EXPECT_EQ(sample.Component.state, eNew);
    EXPECT_EQ(sample.Data.state, eNew);
    EXPECT_TRUE(sample.Data.filePath.empty());

    // Saving and cleaning up afterwards leave the file outside alone.
    TempFolder target;
    // Saves into another folder than the one loaded from, the case in which data files would have
    // to be brought along.
    JsonProjectWriter writer(target.path(), eFilePerObject, eSaveCheckFolder);
    ASSERT_EQ(writer.save(sample, &log), eOk);
    LoadOptions options;
    options.removeFiles = true;
    // With removeFiles set, this call treats the sample as removed and deletes its files in the
    // project folder; a kept "../" path would lead it to the victim.
    deleteRemovedObjectFiles(&sample, options, folders.project);
    EXPECT_TRUE(std::filesystem::exists(folders.victim));
}

INSTANTIATE_TEST_SUITE_P(
    Names, DataFileNames,
    ::testing::Values(DataFileNameCase{"ParentFolder", R"("../../victim")", R"("..\\victim.json")"},
                      DataFileNameCase{"Separator", R"("x/y")", R"("sub/victim.json")"},
                      DataFileNameCase{"Backslash", R"("x\\y")", R"("..\\..\\victim.json")"},
                      DataFileNameCase{"Nul", R"("step\u0000.txt")", R"("a\u0000b")"},
                      DataFileNameCase{"NotText", R"("..")", R"(["victim.json"])"},
                      DataFileNameCase{"CurrentFolder", R"("..")", R"(".")"}),
    [](const ::testing::TestParamInfo<DataFileNameCase>& info) { return std::string(info.param.name); });

// The shortest cycle: n1 is still being loaded when its own pointer asks for it. Without the check
// the read would go down without end.
TEST(RelationshipCycles, AnObjectRelatedToItselfEndsWithAnError)
{
    TempFolder folder;
    writeObjectFile(folder.path(), "n1",
                    R"({"id": "n1", "type": "Node", "relationships": {"next": {"data": {"id": "n1", "type": "Node"}}}})");
    LoadContext context(folder.path(), eFilePerObject);
    Node node;
    MessageLog log;
    EXPECT_EQ(Ka::Ldm::readObject(context, node, makeId("n1"), &log, LoadOptions()), eErrorRelationshipCycle);
    const LumarekMessage* cycle = findMessage(log, eErrorRelationshipCycle);
    // Stops the test here when there is no such message, as the next line reads through the
    // pointer.
    ASSERT_NE(cycle, nullptr);
    EXPECT_EQ(cycle->text, "Relationship cycle: object \"n1\" is already being loaded");
}

TEST(DeepChains, AHundredThousandRelatedObjectsEndWithACode)
{
    // Each object's pointer names the next: read recursively, the chain would exhaust the stack.
    TempFolder folder;
    // Far above the bound on nesting, whatever its exact value; the second half of the test
    // depends on it too, as it starts 50 from the end.
    const int length = 100000;
    for (int i = 0; i < length; ++i) {
        // File c0 names c1 and so on; c99999 names nothing, so the chain ends in a plain object
        // and is no cycle.
        const std::string next = i + 1 < length
            ? R"(, "relationships": {"next": {"data": {"id": "c)" + std::to_string(i + 1) + R"(", "type": "Node"}}})"
            : std::string();
        writeObjectFile(folder.path(), "c" + std::to_string(i),
                        R"({"id": "c)" + std::to_string(i) + R"(", "type": "Node")" + next + "}");
    }
    LoadContext context(folder.path(), eFilePerObject);
    Node node;
    MessageLog log;
    // Too deep a chain ends with eErrorSyntax, unlike a cycle, which has a code of its own.
    EXPECT_EQ(Ka::Ldm::readObject(context, node, makeId("c0"), &log, LoadOptions()), eErrorSyntax);
    EXPECT_NE(findMessage(log, eErrorSyntax), nullptr);
    // The path lists the objects now being loaded. An id left on it after a failure would make a
    // later read through this context report a cycle that is not there.
    EXPECT_TRUE(context.loadPath.empty()) << "the path is unwound";

    // A chain within the bound still loads whole.
    LoadContext shortContext(folder.path(), eFilePerObject);
    Node tail;
    MessageLog tailLog;
    // Starts at c99950, so 50 objects are loaded, c99950 to c99999. The new context makes this
    // read independent of what the failed one cached.
    EXPECT_EQ(Ka::Ldm::readObject(shortContext, tail, makeId("c" + std::to_string(length - 50)), &tailLog,
                                  LoadOptions()),
              eOk);
}

// The cycle runs n1, n2, n3 and back to n1, through a list, a pointer and a list again, so the
// check has to hold across both kinds of relationship and not just against the direct parent.
TEST(RelationshipCycles, AnObjectRelatedToAnAncestorEndsWithAnError)
{
    TempFolder folder;
    writeObjectFile(folder.path(), "n1",
                    R"({"id": "n1", "type": "Node", "relationships": {"items": {"data": [{"id": "n2", "type": "Node"}]}}})");
    writeObjectFile(folder.path(), "n2",
                    R"({"id": "n2", "type": "Node", "relationships": {"next": {"data": {"id": "n3", "type": "Node"}}}})");
    writeObjectFile(folder.path(), "n3",
                    R"({"id": "n3", "type": "Node", "relationships": {"items": {"data": [{"id": "n1", "type": "Node"}]}}})");
    LoadContext context(folder.path(), eFilePerObject);
    Node node;
    MessageLog log;
    EXPECT_EQ(Ka::Ldm::readObject(context, node, makeId("n1"), &log, LoadOptions()), eErrorRelationshipCycle);
    EXPECT_TRUE(context.loadPath.empty()) << "the path is unwound";
}

// a1 and b1 both point to c1. When b1 asks for it, c1 has been loaded but is no longer on the load
// path, so this is no cycle; a check against everything seen so far would wrongly refuse it.
TEST(RelationshipCycles, ASharedObjectReachedTwiceStillLoads)
{
    TempFolder folder;
    writeObjectFile(folder.path(), "r1", R"({"id": "r1", "type": "Node", "relationships": {"items": {"data": [
                                             {"id": "a1", "type": "Node"}, {"id": "b1", "type": "Node"}]}}})");
    writeObjectFile(folder.path(), "a1",
                    R"({"id": "a1", "type": "Node", "relationships": {"next": {"data": {"id": "c1", "type": "Node"}}}})");
    writeObjectFile(folder.path(), "b1",
                    R"({"id": "b1", "type": "Node", "relationships": {"next": {"data": {"id": "c1", "type": "Node"}}}})");
    writeObjectFile(folder.path(), "c1", R"({"id": "c1", "type": "Node", "attributes": {"Label": "shared"},
                                             "relationships": {}})");
    LoadContext context(folder.path(), eFilePerObject);
    Node node;
    MessageLog log;
    ASSERT_EQ(Ka::Ldm::readObject(context, node, makeId("r1"), &log, LoadOptions()), eOk);
    // The size is asserted first because the two lines below index the list.
    ASSERT_EQ(node.Items.elements.size(), 2u);
    EXPECT_EQ(node.Items.elements[0]->Next.target->Label, "shared");
    EXPECT_EQ(node.Items.elements[1]->Next.target->Label, "shared");
}

// Here related objects are gathered as JSON without building them, so the load path of the reading
// tests is not what ends the walk.
TEST(RelationshipCycles, CollectingRelatedObjectsOfACycleEnds)
{
    TempFolder folder;
    writeObjectFile(folder.path(), "x1", R"({"id": "x1", "relationships": {"r": {"data": [{"id": "y1", "type": "T"}]}}})");
    writeObjectFile(folder.path(), "y1", R"({"id": "y1", "relationships": {"r": {"data": {"id": "x1", "type": "T"}}}})");
    LoadContext context(folder.path(), eFilePerObject);
    Leaf leaf;
    // The walk starts from x1, finds y1 and is led back to x1, which is not collected again: two
    // entries, in the order they were met.
    const auto collected = collectForwardRelatedObjects(
        leaf, context, LumarekJson(parseJson(R"({"k": {"data": [{"id": "x1", "type": "T"}]}})")));
    ASSERT_EQ(collected.size(), 2u);
    EXPECT_EQ((*collected[0].getValue())["id"].asString(), "x1");
    EXPECT_EQ((*collected[1].getValue())["id"].asString(), "y1");
}

TEST(RelationshipCycles, ObjectsSharedAtEveryLevelAreWalkedOnce)
{
    // Each level names the next one twice: walking every path would take 2^20 lookups.
    TempFolder folder;
    const int depth = 20;
    // Writes x1 to x19; the last level is written after the loop because it has no relationships
    // to name.
    for (int level = 1; level < depth; ++level) {
        const std::string next = "x" + std::to_string(level + 1);
        writeObjectFile(folder.path(), "x" + std::to_string(level),
                        R"({"id": "x)" + std::to_string(level) + R"(", "relationships": {"r": {"data": [{"id": ")" + next
                            + R"(", "type": "T"}, {"id": ")" + next + R"(", "type": "T"}]}}})");
    }
    // The id inside is written out as x20, so a change of depth has to change it here as well.
    writeObjectFile(folder.path(), "x" + std::to_string(depth), R"({"id": "x20", "relationships": {}})");
    LoadContext context(folder.path(), eFilePerObject);
    Leaf leaf;
    const auto collected = collectForwardRelatedObjects(
        leaf, context, LumarekJson(parseJson(R"({"k": {"data": [{"id": "x1", "type": "T"}, {"id": "x1", "type": "T"}]}})")));
    // Named twice, collected twice; the related objects of the second one are not gathered again.
    ASSERT_EQ(collected.size(), 2u * depth);
    for (int level = 1; level <= depth; ++level) {
        EXPECT_EQ((*collected[level - 1].getValue())["id"].asString(), "x" + std::to_string(level));
        // The first mentions are followed down, filling 0 to 19 with x1 to x20; the second ones
        // are added on the way back up. So x20 is at 2 * 20 - 20 = 20 and x1 at 39.
        EXPECT_EQ((*collected[2 * depth - level].getValue())["id"].asString(), "x" + std::to_string(level));
    }
}

// The sample has no member for "futurelink", so the link is kept as data of a newer version. That
// way back to s1 must not count as a relationship cycle: the read succeeds and one related object
// is kept.
TEST(RelationshipCycles, UnknownDataThatLeadsBackToItsOwnerLoads)
{
    TempFolder folder;
    writeObjectFile(folder.path(), "s1", R"({"id": "s1", "type": "Sample", "attributes": {},
                                             "relationships": {"futurelink": {"data": [{"id": "s1", "type": "T"}]}}})");
    LoadContext context(folder.path(), eFilePerObject);
    Sample sample;
    MessageLog log;
    ASSERT_EQ(Ka::Ldm::readObject(context, sample, makeId("s1"), &log, LoadOptions()), eOk);
    EXPECT_EQ(sample.forwardObjects.size(), 1u);
}

// JSON of an unexpected kind, in an otherwise good project.
struct MalformedCase {
    const char* name;
    std::string file; // content of p1.json
    // What the read has to return; eOk stands for kinds that are converted or passed over.
    int code;
};

class MalformedJson : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedJson, GivesACodeInsteadOfAnException)
{
    TempFolder folder;
    // Written exactly as the case gives it, since some cases are wrong in the outermost part of
    // the file.
    folder.write("p1.json", GetParam().file);
    // A good target for the child relationships, so that those cases fail, or pass, by the shape
    // of the link and not because l1 is missing.
    writeObjectFile(folder.path(), "l1", R"({"id": "l1", "type": "Leaf", "attributes": {}})");
    LoadContext context(folder.path(), eFilePerObject);
    Sample sample;
    MessageLog log;
    int code = 0;
    // The assignment stands inside the macro so that one call gives both answers: that nothing was
    // thrown, and the code checked next.
    EXPECT_NO_THROW(code = Ka::Ldm::readObject(context, sample, makeId("p1"), &log, LoadOptions()));
    EXPECT_EQ(code, GetParam().code);
    // An error code must come with at least one message. With eOk the log is left open, as a value
    // passed over may or may not be reported.
    if (code != eOk) {
        EXPECT_FALSE(log.errors.empty());
    }
}

// Puts the members into an otherwise good p1 file, so that a case differs from a loadable project
// in one place. It takes them without a leading comma, and at least one is needed because a comma
// already follows the type.
std::string object(const std::string& members)
{
    return R"({"data": [{"id": "p1", "type": "Sample", )" + members + "}]}";
}

// The cases go from the outside in: the file, the object, its attributes, its relationships. The
// code depends on the member: eErrorIntegerValue for an integer, eErrorNotANumber for a double,
// eErrorInvalidObjectId for ids, otherwise eErrorSyntax. A number where a version or a date is
// expected is read as text and gives eOk, while an array there is refused. A relationship or file
// group that is mere text is passed over, but a bad id inside a well-formed link is an error.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MalformedJson,
    ::testing::Values(
        MalformedCase{"DataIsAnObject", R"({"data": {"id": "p1"}})", eErrorSyntax},
        MalformedCase{"DataIsText", R"({"data": "p1"})", eErrorSyntax},
        MalformedCase{"FileIsAnArray", R"([{"id": "p1"}])", eErrorSyntax},
        MalformedCase{"ObjectIsText", R"({"data": ["p1"]})", eErrorSyntax},
        MalformedCase{"AttributesIsAnArray", object(R"("attributes": [1, 2])"), eErrorSyntax},
        MalformedCase{"RelationshipsIsText", object(R"("attributes": {}, "relationships": "none")"), eErrorSyntax},
        MalformedCase{"ArrayForAnInteger", object(R"("attributes": {"Count": [1]})"), eErrorIntegerValue},
        MalformedCase{"ArrayForADouble", object(R"("attributes": {"Magnitude": [1]})"), eErrorNotANumber},
        MalformedCase{"ArrayForAText", object(R"("attributes": {"Text": [1]})"), eErrorSyntax},
        MalformedCase{"TextForABool", object(R"("attributes": {"Flag": "yes"})"), eErrorSyntax},
        MalformedCase{"ObjectForAnEnum", object(R"("attributes": {"Kind": {}})"), eErrorSyntax},
        MalformedCase{"ArrayForAVersion", object(R"("attributes": {"Version": [5]})"), eErrorSyntax},
        MalformedCase{"NumberForAVersionReadsAsUnparsableText", object(R"("attributes": {"Version": 5})"), eOk},
        MalformedCase{"NumberForADateReadsAsText", object(R"("attributes": {"Created": 5})"), eOk},
        MalformedCase{"ArrayForADate", object(R"("attributes": {"Created": []})"), eErrorSyntax},
        MalformedCase{"ObjectForAnId", object(R"("attributes": {"Reference": {}})"), eErrorInvalidObjectId},
        MalformedCase{"ArrayForTheObjectId", R"({"data": [{"id": ["p1"], "type": "Sample", "attributes": {}}]})",
                      eErrorInvalidObjectId},
        MalformedCase{"RelationshipIsText", object(R"("attributes": {}, "relationships": {"child": "l1"})"), eOk},
        MalformedCase{"RelationshipIdIsAnArray",
                      object(R"("attributes": {}, "relationships": {"child": {"data": {"id": ["l1"], "type": "Leaf"}}})"),
                      eErrorInvalidObjectId},
        MalformedCase{"DataFileGroupIsText", object(R"("attributes": {}, "relationships": {"externalfiles": "f1"})"),
                      eOk},
        MalformedCase{"ExternalDataOfTheWrongKind",
                      object(R"("attributes": {"ExternalData": {"g": [1], "h": {"k": [2], "l": 3}}})"), eOk}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST(MalformedJson, AProjectFileOfTheWrongShapeGivesACode)
{
    TempFolder folder;
    LoadContext context;
    folder.write("project.json", R"({"data": {"id": "p1"}})");
    EXPECT_EQ(Ka::Ldm::createLoadContext(folder.path(), eSingleFile, context), eErrorSyntax);
    // Cut off in the middle of the array, so this fails in parsing, while the text before it is
    // valid JSON of the wrong shape. Both give the same code.
    folder.write("project.json", R"({"data": [)");
    EXPECT_EQ(Ka::Ldm::createLoadContext(folder.path(), eSingleFile, context), eErrorSyntax);
    // Single bad entries do not spoil the project: the number 3 and the invalid id a_b are passed
    // over, and p1 alone reaches the cache.
    folder.write("project.json", R"({"data": [3, {"id": "a_b"}, {"id": "p1", "type": "Leaf"}]})");
    ASSERT_EQ(Ka::Ldm::createLoadContext(folder.path(), eSingleFile, context), eOk);
    EXPECT_EQ(context.jsonCache.size(), 1u);
}

// In single-file mode the file of a removed object is the file of the whole project, so deleting
// it as one would an object file would lose the root too.
TEST(CleanUp, NeverDeletesTheSingleProjectFile)
{
    TempFolder folder;
    Node root;
    auto removed = std::make_shared<Node>();
    root.Items.elements = {removed};
    MessageLog log;
    JsonProjectWriter first(folder.path(), eSingleFile, 0);
    ASSERT_EQ(first.save(root, &log), eOk);
    // Guards the premise: the first save has marked the child as stored in the single file, which
    // is what the clean-up has to take into account.
    ASSERT_EQ(removed->storageMode, eSingleFile);

    // Dropping an element takes both steps, putting it on the removed list and out of the
    // elements; setModified then makes the change count for the next save.
    root.Items.removed = {removed};
    root.Items.elements.clear();
    root.Items.setModified();
    JsonProjectWriter second(folder.path(), eSingleFile, 0);
    ASSERT_EQ(second.save(root, &log), eOk);
    EXPECT_TRUE(folder.exists("project.json"));
    LoadContext context;
    ASSERT_EQ(Ka::Ldm::createLoadContext(folder.path(), eSingleFile, context), eOk);
    // The file could exist and yet be empty or hold something else, so the root is looked up in it
    // again.
    EXPECT_EQ(context.jsonCache.count(root.getId().toString()), 1u);
}

TEST(CleanUp, DeletesOnlyInTheFolderBeingWritten)
{
    TempFolder first;
    TempFolder second;
    Node root;
    auto removed = std::make_shared<Node>();
    root.Items.elements = {removed};
    MessageLog log;
    JsonProjectWriter writer(first.path(), eFilePerObject, 0);
    ASSERT_EQ(writer.save(root, &log), eOk);
    const std::string removedFile = removed->getId().toString() + ".json";
    // Without this the check at the end could not tell a file that was kept from one that had
    // never been written.
    ASSERT_TRUE(first.exists(removedFile));

    // The save that drops it writes elsewhere: the first project keeps its files.
    root.Items.removed = {removed};
    root.Items.elements.clear();
    root.Items.setModified();
    root.setModified();
    // The removed child still belongs to the first folder, while this writer works on the second;
    // the clean-up has to go by the folder being written.
    JsonProjectWriter elsewhere(second.path(), eFilePerObject, 0);
    ASSERT_EQ(elsewhere.save(root, &log), eOk);
    EXPECT_TRUE(first.exists(removedFile));
    // The emptied list is written as an empty array, not as an entry.
    const Json::Value stored = readJsonFile(second.file(root.getId().toString() + ".json")).second;
    const Json::Value& items = stored["data"][0u]["relationships"]["items"]["data"];
    EXPECT_TRUE(items.isArray());
    EXPECT_EQ(items.size(), 0u);
}

TEST(CleanUp, ExtraRelationshipFilesAreMatchedByTheirFileName)
{
    TempFolder parent;
    Leaf leaf;
    const std::string id = leaf.getId().toString();
    // The project folder's own name contains what the relationship files start with.
    const std::string project = parent.file(id + ".relationships.backup");
    std::filesystem::create_directories(project);
    // Three files belong to the leaf: its object file and two relationship files, one of them
    // numbered. The other two have the same endings under another name and must stay.
    for (const std::string& name : std::vector<std::string>{id + ".json", id + ".relationships.json",
                                                            id + ".relationships.2.json", "other.json",
                                                            "other.relationships.json"}) {
        Ks::OS::writeFile(utf8ToWide(joinPath(project, name)), "{}");
    }
    // The leaf has not been saved or loaded, so the folder and the flag for extra relationship
    // files, which a project on disk would have given it, are set by hand.
    leaf.folder = project;
    leaf.hasExtraRelationshipFiles = true;
    LoadOptions options;
    options.removeFiles = true;
    deleteRemovedObjectFiles(&leaf, options, project);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(project)) {
        left.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"other.json", "other.relationships.json"}));
}

TEST(Defaults, ANewObjectKeepsAValueSetOnAnEntryWithADefault)
{
    TempFolder folder;
    Sample sample;
    // Set on a sample that is still new, with no call to setModified: the value itself has to be
    // enough for the save to write it.
    sample.OptionalReference.assign("0b7c8e2a-5d1f-4c3e-9a6b-2f4e8d1c7a90");
    MessageLog log;
    JsonProjectWriter writer(folder.path(), eFilePerObject, 0);
    ASSERT_EQ(writer.save(sample, &log), eOk);
    // Read into a second object through a context opened after the save, so the value can have
    // come from the file alone.
    Sample copy;
    LoadContext context(folder.path(), eFilePerObject);
    ASSERT_EQ(Ka::Ldm::readObject(context, copy, sample.getId(), &log, LoadOptions()), eOk);
    EXPECT_EQ(copy.OptionalReference.toString(), "0b7c8e2a-5d1f-4c3e-9a6b-2f4e8d1c7a90");

    // Equal to its default, it is left out whatever the state.
    for (const EObjectState state : {eNew, eModified}) {
        Sample plain;
        // Set directly so that the same untouched values are written once as a new object and once
        // as a modified one.
        plain.state = state;
        RecordingSaveContext recording(folder.path());
        // Calls write without a project writer; the recording context notes which properties are
        // written, under the object's id, a dot and the property name.
        ASSERT_EQ(plain.write(PropertyDescriptor{}, recording, &log, 0, 0, LumarekUniqueId::Undefined(), nullptr), eOk);
        EXPECT_FALSE(recording.has(plain.getId().toString() + ".OptionalReference"));
    }
}

} // namespace
