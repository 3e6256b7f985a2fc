/*
 * Checks which objects a save writes and which it leaves as the folder has them. The first tests
 * ask mustWriteFile directly; the later ones build a small graph, save it, load it afresh, change
 * some of it and compare the names of the files written by the next save. Objects carry their
 * state, folder and storage mode from the load into that save, so the load has to come first for
 * an object to count as unchanged. Some tests drive the writer or an object's write by hand to
 * reach a single rule.
 */
#include <gtest/gtest.h>
#include <json/reader.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/ResultCodes.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectLoading.h"
#include "support/PersistenceFixtures.h"
#include "tests/core/TempFolder.h"

namespace {

using namespace PersistenceFixtures;
using Ka::Ldm::JsonProjectWriter;

// One object state and one save request, with the expected answer; the reason is printed when the
// answer differs.
struct MustWriteCase {
    const char* reason;
    EObjectState state;
    bool converted;
    EStorageMode objectMode;
    bool otherFolder;       // the object was last stored elsewhere
    std::uint32_t flags;
    EStorageMode targetMode;
    bool expected;
};

class MustWriteFile : public ::testing::TestWithParam<MustWriteCase> {};

TEST_P(MustWriteFile, DecidesByEachReason)
{
    const MustWriteCase& c = GetParam();
    TempFolder target;
    TempFolder elsewhere;
    Leaf leaf;
    leaf.state = c.state;
    leaf.convertedOnLoad = c.converted;
    leaf.storageMode = c.objectMode;
    // The stored folder is set without the trailing separator that the target gets below, so the
    // "same folder checked" row also relies on the two spellings comparing as equal.
    leaf.folder = c.otherFolder ? elsewhere.path() : target.path();
    EXPECT_EQ(leaf.mustWriteFile(c.flags, target.path() + "\\", c.targetMode), c.expected) << c.reason;
}

// The last row is the quiet case: saved, same folder, same mode, nothing to write. The others show
// what tips the decision. The two "checked" rows differ only in the folder, giving true for
// another one and false for the same. Without the flag, another folder alone does not cause a
// write. A change of storage mode does, and so does a single-file target even for an unchanged
// object.
INSTANTIATE_TEST_SUITE_P(
    Reasons, MustWriteFile,
    ::testing::Values(
        MustWriteCase{"single-file target", eLoaded, false, eFilePerObject, false, 0, eSingleFile, true},
        MustWriteCase{"modified", eModified, false, eFilePerObject, false, 0, eFilePerObject, true},
        MustWriteCase{"new", eNew, false, eFilePerObject, false, eSaveIncremental, eFilePerObject, true},
        MustWriteCase{"converted on load", eLoaded, true, eFilePerObject, false, 0, eFilePerObject, true},
        MustWriteCase{"other folder checked", eLoaded, false, eFilePerObject, true, eSaveCheckFolder, eFilePerObject, true},
        MustWriteCase{"same folder checked", eLoaded, false, eFilePerObject, false, eSaveCheckFolder, eFilePerObject, false},
        MustWriteCase{"other folder unchecked", eSaved, false, eFilePerObject, true, 0, eFilePerObject, false},
        MustWriteCase{"read as single file", eLoaded, false, eSingleFile, false, 0, eFilePerObject, true},
        MustWriteCase{"nothing", eSaved, false, eFilePerObject, false, eSaveIncremental, eFilePerObject, false}));

// The query is not free of side effects: comparing folders rewrites the object's stored folder
// with a trailing separator.
TEST(MustWriteFile, ComparingFoldersGivesTheStoredFolderASeparator)
{
    TempFolder target;
    Leaf leaf;
    leaf.state = eLoaded;
    leaf.folder = target.path();
    EXPECT_FALSE(leaf.mustWriteFile(eSaveCheckFolder, target.path() + "\\", eFilePerObject));
    EXPECT_EQ(leaf.folder, target.path() + "\\");
}

// root -> items [a, b]; a -> next c.
struct SmallProject {
    // Four objects in total, so a full save with one file per object writes four files. c can be
    // reached only through a.
    Node root;
    std::shared_ptr<Node> a = std::make_shared<Node>();
    std::shared_ptr<Node> b = std::make_shared<Node>();
    std::shared_ptr<Node> c = std::make_shared<Node>();

    SmallProject()
    {
        root.Label = "root";
        a->Label = "a";
        b->Label = "b";
        c->Label = "c";
        a->Next.target = c;
        root.Items.elements = {a, b};
    }
};

// Finds an element by label, since a loaded graph has objects of its own and the pointers of the
// saved project do not lead into it. The list keeps ownership, so the result is valid only while
// the element stays in it; null means no such label.
Node* findItem(Node& root, const std::string& label)
{
    for (const auto& item : root.Items.elements) {
        if (item->Label == label) {
            return item.get();
        }
    }
    return nullptr;
}

// Saves the root into the folder; the writer's code, with the names of the files it wrote in written.
int saveProject(const std::string& folder, Node& root, MessageLog& log, std::uint32_t flags,
                std::vector<std::string>* written = nullptr)
{
    JsonProjectWriter writer(folder, eFilePerObject, flags);
    const int code = writer.save(root, &log);
    // Replaces the caller's list whatever the save returned, so one vector can serve several saves
    // in a row.
    if (written != nullptr) {
        *written = writer.writtenFiles();
    }
    return code;
}

// Reads the root with this id from the folder through a fresh load context.
int readProject(const std::string& folder, const LumarekUniqueId& id, Node& root, MessageLog& log,
                bool converted = false)
{
    LoadContext context(folder, eFilePerObject);
    // Must be set before the read, which passes the mark on to the objects it loads.
    context.converted = converted;
    return Ka::Ldm::readObject(context, root, id, &log, LoadOptions());
}

TEST(IncrementalSave, RewritesOnlyWhatChanged)
{
    TempFolder folder;
    SmallProject project;
    MessageLog log;
    std::vector<std::string> written;
    ASSERT_EQ(saveProject(folder.path(), project.root, log, 0, &written), eOk);
    // The root, a, b and c.
    EXPECT_EQ(written.size(), 4u);

    Node loaded;
    ASSERT_EQ(readProject(folder.path(), project.root.getId(), loaded, log), eOk);
    ASSERT_EQ(loaded.Items.elements.size(), 2u);

    // Nothing changed: nothing is written.
    ASSERT_EQ(saveProject(folder.path(), loaded, log, eSaveIncremental, &written), eOk);
    EXPECT_TRUE(written.empty());

    // One element changed, one added to the list.
    Node* b = findItem(loaded, "b");
    ASSERT_NE(b, nullptr);
    b->setModified();
    b->Label = "b changed";
    auto added = std::make_shared<Node>();
    added->Label = "added";
    loaded.Items.elements.push_back(added);
    // The list has a modified mark of its own. Marking it, and not the root, gets the root's
    // relationships file written while its main file stays.
    loaded.Items.setModified();
    ASSERT_EQ(saveProject(folder.path(), loaded, log, eSaveIncremental, &written), eOk);
    // Both lists are sorted because the names start with ids, and the order of writing is not what
    // is compared.
    std::sort(written.begin(), written.end());
    // b because it was changed, the added node because it is new, and the root's relationships for
    // the longer list; a and c are untouched and must not appear.
    std::vector<std::string> expected = {b->getId().toString() + ".json", added->getId().toString() + ".json",
                                         loaded.getId().toString() + ".relationships.json"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(log.errors.empty());

    Node again;
    ASSERT_EQ(readProject(folder.path(), project.root.getId(), again, log), eOk);
    ASSERT_EQ(again.Items.elements.size(), 3u);
    EXPECT_NE(findItem(again, "b changed"), nullptr);
    EXPECT_NE(findItem(again, "added"), nullptr);
    ASSERT_NE(findItem(again, "a"), nullptr);
    ASSERT_TRUE(findItem(again, "a")->Next.target);
    // Neither a nor c was rewritten, so this link comes from the files of the first save.
    EXPECT_EQ(findItem(again, "a")->Next.target->Label, "c");
}

TEST(IncrementalSave, KeysWithoutEntriesKeepWhatTheFolderHolds)
{
    TempFolder folder;
    SmallProject project;
    MessageLog log;
    ASSERT_EQ(saveProject(folder.path(), project.root, log, 0), eOk);

    Node loaded;
    ASSERT_EQ(readProject(folder.path(), project.root.getId(), loaded, log), eOk);
    // The owner's own file is rewritten, while its unchanged list sends no entries.
    loaded.setModified();
    loaded.Label = "root changed";
    std::vector<std::string> written;
    ASSERT_EQ(saveProject(folder.path(), loaded, log, eSaveIncremental, &written), eOk);
    EXPECT_EQ(written, std::vector<std::string>{loaded.getId().toString() + ".json"});

    Node again;
    ASSERT_EQ(readProject(folder.path(), project.root.getId(), again, log), eOk);
    EXPECT_EQ(again.Label, "root changed");
    // Both entries survive the rewrite of the owner's file, taken over from what the folder held
    // before.
    EXPECT_EQ(again.Items.elements.size(), 2u);
}

// Whether an entry's object is still there is asked of the folder listing: a re-save with nothing
// changed reads no element's file, while an entry whose file is gone is still left out.
TEST(IncrementalSave, EntriesAreCheckedAgainstTheFolderWithoutReadingTheirFiles)
{
    TempFolder folder;
    SmallProject project;
    MessageLog log;
    ASSERT_EQ(saveProject(folder.path(), project.root, log, 0), eOk);
    Node loaded;
    ASSERT_EQ(readProject(folder.path(), project.root.getId(), loaded, log), eOk);
    const std::string rootFile = loaded.getId().toString() + ".json";
    const std::string rootText = folder.read(rootFile);

    // Files that would not parse show any read of them: nothing is written.
    folder.write(project.b->getId().toString() + ".json", "not read");
    // The loaded graph is already in memory, so spoiling these files affects only code that reads
    // them again.
    folder.write(project.c->getId().toString() + ".json", "not read");
    std::vector<std::string> written;
    ASSERT_EQ(saveProject(folder.path(), loaded, log, eSaveIncremental, &written), eOk);
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(folder.read(rootFile), rootText);

    // The owner rewritten: an entry whose file is gone from the folder is dropped, the others kept.
    ASSERT_TRUE(std::filesystem::remove(folder.file(project.b->getId().toString() + ".json")));
    // Marks the owner so that its file is written anew and its entries are checked against the
    // folder.
    loaded.setModified();
    ASSERT_EQ(saveProject(folder.path(), loaded, log, eSaveIncremental, &written), eOk);
    EXPECT_EQ(written, std::vector<std::string>{rootFile});
    const std::string rewritten = folder.read(rootFile);
    // b is dropped although the loaded list still holds it in memory: the folder decides, not the
    // list.
    EXPECT_EQ(rewritten.find(project.b->getId().toString()), std::string::npos);
    EXPECT_NE(rewritten.find(project.a->getId().toString()), std::string::npos);
}

// The values of an object announced as keeping its file are left out, unless it handed over values
// before; once announced as written, it takes its values again.
TEST(IncrementalSave, ValuesOfAnObjectKeepingItsFileAreLeftOutUntilItAsksForItsFile)
{
    TempFolder folder;
    MessageLog log;
    Leaf late;
    Leaf early;
    JsonProjectWriter writer(folder.path(), eFilePerObject, 0);
    ASSERT_EQ(writer.begin(&log), eOk);
    // False announces that the object keeps its file, so the two values that follow are discarded.
    writer.beginObjectValues(late.getId(), false);
    writer.writeString(late.getId(), "Name", "left out");
    writer.writeDataFileAttribute(late.getId(), "Persistence", "Transient");
    // True opens the object for values again, but does not bring back the ones dropped before:
    // only Weight ends up in the file.
    writer.beginObjectValues(late.getId(), true);
    writer.writeDouble(late.getId(), "Weight", 2.5);
    ASSERT_EQ(writer.writeObjectFile(late, "Leaf", &log), eOk);

    writer.writeString(early.getId(), "Name", "kept");
    // Comes too late to have an effect: early has already handed over its Name, so this value and
    // the Weight after it are both kept.
    writer.beginObjectValues(early.getId(), false);
    writer.writeDouble(early.getId(), "Weight", 1.5);
    writer.beginObjectValues(early.getId(), true);
    ASSERT_EQ(writer.writeObjectFile(early, "Leaf", &log), eOk);
    ASSERT_EQ(writer.finish(&log), eOk);

    // Called only after finish, once the files are complete.
    const auto stored = [&](const Leaf& leaf) {
        Json::Value root;
        std::istringstream(folder.read(leaf.getId().toString() + ".json")) >> root;
        return root["data"][0u];
    };
    Json::Value lateAttributes(Json::objectValue);
    lateAttributes["Weight"] = 2.5;
    // Compares the whole attributes object, so a leftover Name would fail as surely as a missing
    // Weight.
    EXPECT_EQ(stored(late)["attributes"], lateAttributes);
    EXPECT_FALSE(stored(late).isMember("datafileattributes"));
    Json::Value earlyAttributes(Json::objectValue);
    earlyAttributes["Name"] = "kept";
    earlyAttributes["Weight"] = 1.5;
    EXPECT_EQ(stored(early)["attributes"], earlyAttributes);
}

// Unchanged objects nested deeper than the writer remembers leave out their values all the same:
// a chain of them re-saves to the same files, and only a changed object's file is written.
TEST(IncrementalSave, ADeepChainOfUnchangedObjectsWritesOnlyTheChangedOne)
{
    TempFolder folder;
    MessageLog log;
    Node root;
    root.Label = "link 0";
    Node* last = &root;
    // Adds links 1 to 79 below the root, which makes a chain of 80 objects.
    for (int i = 1; i < 80; ++i) {
        last->Next.target = std::make_shared<Node>();
        last = last->Next.target.get();
        last->Label = "link " + std::to_string(i);
    }
    ASSERT_EQ(saveProject(folder.path(), root, log, 0), eOk);

    Node loaded;
    ASSERT_EQ(readProject(folder.path(), root.getId(), loaded, log), eOk);
    // Keeps the text of every file by name, to show later that the other files did not change at
    // all.
    std::map<std::string, std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        before[entry.path().filename().string()] = folder.read(entry.path().filename().string());
    }
    std::vector<std::string> written;
    // Saved with no flags: unchanged objects are left out here even without eSaveIncremental.
    ASSERT_EQ(saveProject(folder.path(), loaded, log, 0, &written), eOk);
    EXPECT_TRUE(written.empty());

    Node* deep = &loaded;
    // Sixty steps from "link 0" lead to "link 60", with nineteen more objects below it.
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(deep->Next.target);
        deep = deep->Next.target.get();
    }
    deep->Label = "changed";
    deep->setModified();
    ASSERT_EQ(saveProject(folder.path(), loaded, log, 0, &written), eOk);
    const std::string deepFile = deep->getId().toString() + ".json";
    // The id does not change with the label, so the parent's entry still fits and the parent's
    // file is not written.
    EXPECT_EQ(written, std::vector<std::string>{deepFile});
    for (const auto& file : before) {
        if (file.first != deepFile) {
            EXPECT_EQ(folder.read(file.first), file.second) << file.first;
        }
    }
    Node again;
    ASSERT_EQ(readProject(folder.path(), root.getId(), again, log), eOk);
    Node* reread = &again;
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(reread->Next.target);
        reread = reread->Next.target.get();
    }
    EXPECT_EQ(reread->Label, "changed");
    ASSERT_TRUE(reread->Next.target);
    // The chain goes on below the changed object: its rewritten file still names its unchanged
    // successor.
    EXPECT_EQ(reread->Next.target->Label, "link 61");
    EXPECT_TRUE(log.errors.empty());
}

TEST(IncrementalSave, ConvertedObjectsAreRewritten)
{
    TempFolder folder;
    SmallProject project;
    MessageLog log;
    ASSERT_EQ(saveProject(folder.path(), project.root, log, 0), eOk);

    Node loaded;
    // The last argument marks the context as converted, and the loaded objects take that over.
    ASSERT_EQ(readProject(folder.path(), project.root.getId(), loaded, log, true), eOk);
    EXPECT_TRUE(loaded.convertedOnLoad);
    std::vector<std::string> written;
    ASSERT_EQ(saveProject(folder.path(), loaded, log, eSaveIncremental, &written), eOk);
    // All four are written in an incremental save although none was modified; the conversion mark
    // alone is enough.
    EXPECT_EQ(written.size(), 4u);
}

TEST(StorageModeChange, SingleFileProjectWrittenOneFilePerObjectWritesEveryFile)
{
    TempFolder single;
    SmallProject project;
    MessageLog log;
    JsonProjectWriter first(single.path(), eSingleFile, 0);
    ASSERT_EQ(first.save(project.root, &log), eOk);
    EXPECT_EQ(first.writtenFiles(), std::vector<std::string>{"project.json"});

    Node loaded;
    LoadContext context;
    ASSERT_EQ(Ka::Ldm::createLoadContext(single.path(), eSingleFile, context), eOk);
    // Creating the context already fills the cache with the four objects of project.json, before
    // any object is read.
    EXPECT_EQ(context.jsonCache.size(), 4u);
    ASSERT_EQ(Ka::Ldm::readObject(context, loaded, project.root.getId(), &log, LoadOptions()), eOk);

    TempFolder perObject;
    JsonProjectWriter second(perObject.path(), eFilePerObject, eSaveIncremental);
    ASSERT_EQ(second.save(loaded, &log), eOk);
    // The objects are unmodified and the save is incremental, but they were read from a single
    // file, so none of them has a file of its own yet and each must be written.
    EXPECT_EQ(second.writtenFiles().size(), 4u);
}

TEST(SingleFileSave, AnIdIsListedOnce)
{
    TempFolder folder;
    Leaf leaf;
    RecordingSaveContext context(folder.path(), eSingleFile);
    MessageLog log;
    // An empty descriptor, as the leaf is written directly and not as a member of another object.
    const PropertyDescriptor none{};
    ASSERT_EQ(leaf.write(none, context, &log, 0, 0, LumarekUniqueId::Undefined(), nullptr), eOk);
    // Writing the same object again succeeds but adds no second id, so an object reached along two
    // paths is listed once in the project file.
    ASSERT_EQ(leaf.write(none, context, &log, 0, 0, LumarekUniqueId::Undefined(), nullptr), eOk);
    EXPECT_EQ(context.writtenIds.ids(), std::vector<std::string>{leaf.getId().toString()});
}

} // namespace
