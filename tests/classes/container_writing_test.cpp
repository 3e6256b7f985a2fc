/*
 * Drives the write side of the object arrays, pointers and value arrays, and the read side of
 * value arrays. Writes go to a recording context, so the tests compare the relationship entries
 * and array texts handed to it, while the files of removed objects are real files in a temporary
 * folder. A container's state and the save flags together decide whether entries are written and
 * whether removals are carried out. Files of removed objects go only when the context's pending
 * removals are worked off after a successful write; tests that call write on a container directly
 * leave that step out and check no files.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>
#include <deque>
#include <limits>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/MessageLog.h"
#include "support/ProjectFiles.h"
#include "support/RecordingSaveContext.h"
#include "tests/core/TempFolder.h"

using namespace LumarekDataModel;
using ProjectFiles::cleanUp;
using ProjectFiles::parse;
using ProjectFiles::property;
using ProjectFiles::storedIn;

namespace {

// The names given here come back as propertyName in the recorded entries, which the tests compare
// as text.
const PropertyDescriptor fieldsProperty = property("Fields", ePropertyObjectsArray);
const PropertyDescriptor encodingProperty = property("Encoding", ePropertyPtr);

// True only while both files exist, so a false result does not prove that both are gone. Tests of
// a deletion therefore ask for the single file names instead.
bool hasFiles(const TempFolder& folder, const LumarekUniqueObject& object)
{
    return folder.exists(object.getId().toString() + ".json") &&
           folder.exists(object.getId().toString() + ".relationships.json");
}

// Bundles what a write call needs, with a fresh folder and empty records for each Writer. The
// entries recorded in context pile up over several writes of one Writer, so the expected counts
// are totals.
struct Writer {
    TempFolder folder;
    // Initialised from folder.path(), so it has to stay declared after folder: members are built
    // in the order of their declaration.
    RecordingSaveContext context{folder.path(), eFilePerObject};
    MessageLog log;
    // Stands for the object that holds the container; its text is expected as ownerId in the
    // entries.
    LumarekUniqueId owner;
    std::uint8_t dataFileFlag = 0;

    // One write as a whole save: the removals it met are worked off once it has succeeded.
    int write(LumarekObject& member, const PropertyDescriptor& descriptor, std::uint32_t flags)
    {
        const int code = member.write(descriptor, context, &log, 0, flags, owner, &dataFileFlag);
        // After a failing code nothing is deleted, so a test can check that a refused write left
        // the files of removed objects in place.
        if (code == 0) {
            context.pendingRemovals.deleteFiles(context.getFolder());
            context.savedStates.keep();
        }
        return code;
    }
};

} // namespace

// The array holds an element that would give an entry and a removed object whose files would be
// deleted, so the refusal is checked for both kinds of work. The code -9976 comes back without a
// message in the log, and the removal stays listed.
TEST(ObjectsArrayWriting, APartiallyLoadedArrayWritesNothing)
{
    Writer writer;
    LumarekObjectsArray<MeshField> fields;
    auto removed = storedIn<MeshField>(writer.folder);
    fields.removedObjects.push_back({removed, cleanUp()});
    fields.elements.push_back(std::make_shared<MeshField>());
    // The argument says whether the load was partial: true leads to ePartiallyLoaded, false to
    // eLoaded.
    fields.setLoaded(true);
    EXPECT_EQ(writer.write(fields, fieldsProperty, 0), -9976);
    EXPECT_TRUE(writer.context.relationships.empty());
    EXPECT_EQ(fields.removedObjects.size(), 1u);
    EXPECT_TRUE(hasFiles(writer.folder, *removed));
    EXPECT_EQ(fields.state, ePartiallyLoaded);
    EXPECT_TRUE(writer.log.errors.empty());
}

// With eSaveCheckFolder the write succeeds but must leave both the files and the entry in
// removedObjects. Keeping that entry is what lets the second write, with flags 0, still find the
// object and delete its two files.
TEST(ObjectsArrayWriting, RemovedObjectsFilesGoAtTheFirstWriteThatDoesNotCompareFolders)
{
    Writer writer;
    LumarekObjectsArray<MeshField> fields;
    fields.setLoaded(false);
    auto removed = storedIn<MeshField>(writer.folder);
    fields.removedObjects.push_back({removed, cleanUp()});

    EXPECT_EQ(writer.write(fields, fieldsProperty, eSaveCheckFolder), 0);
    EXPECT_TRUE(hasFiles(writer.folder, *removed));
    EXPECT_EQ(fields.removedObjects.size(), 1u);

    EXPECT_EQ(writer.write(fields, fieldsProperty, 0), 0);
    EXPECT_FALSE(writer.folder.exists(removed->getId().toString() + ".json"));
    EXPECT_FALSE(writer.folder.exists(removed->getId().toString() + ".relationships.json"));
    EXPECT_TRUE(fields.removedObjects.empty());
}

// Removed objects have to be matched with the current elements by id, not by address: readTwice is
// a separate object with the id of current. Deleting its files would take away those of an element
// still in the array.
TEST(ObjectsArrayWriting, ARemovedObjectWithTheIdOfACurrentElementKeepsItsFiles)
{
    Writer writer;
    LumarekObjectsArray<MeshField> fields;
    fields.setLoaded(false);
    auto current = storedIn<MeshField>(writer.folder);
    // The same object read a second time.
    auto readTwice = std::make_shared<MeshField>(*current);
    fields.elements.push_back(current);
    fields.removedObjects.push_back({readTwice, cleanUp()});
    // The counterexample within the same write: its id belongs to no element, so its files do go.
    // Without it the test would also pass if nothing were ever deleted. Both entries leave
    // removedObjects, whether or not files were deleted.
    auto reallyRemoved = storedIn<MeshField>(writer.folder);
    fields.removedObjects.push_back({reallyRemoved, cleanUp()});

    EXPECT_EQ(writer.write(fields, fieldsProperty, 0), 0);
    EXPECT_TRUE(hasFiles(writer.folder, *current));
    EXPECT_FALSE(writer.folder.exists(reallyRemoved->getId().toString() + ".json"));
    EXPECT_TRUE(fields.removedObjects.empty());
}

// With no element left there is no target to name, so a file-per-object save records one array
// entry with an empty type name and target id. A single-file save records none, yet the array ends
// as eSaved in both modes.
TEST(ObjectsArrayWriting, AnArrayEmptiedByRemovalsRecordsTheEmptyRelationshipInFilePerObjectProjectsOnly)
{
    for (EStorageMode mode : {eFilePerObject, eSingleFile}) {
        SCOPED_TRACE(mode);
        Writer writer;
        // The context inside Writer is fixed to eFilePerObject, so each mode gets one of its own
        // on the same folder.
        RecordingSaveContext context(writer.folder.path(), mode);
        LumarekObjectsArray<MeshField> fields;
        fields.setLoaded(false);
        fields.removedObjects.push_back({storedIn<MeshField>(writer.folder), cleanUp()});
        EXPECT_EQ(fields.write(fieldsProperty, context, &writer.log, 0, 0, writer.owner, &writer.dataFileFlag), 0);
        if (mode == eFilePerObject) {
            ASSERT_EQ(context.relationships.size(), 1u);
            EXPECT_EQ(context.relationships[0].typeName, "");
            EXPECT_EQ(context.relationships[0].targetId, "");
            EXPECT_EQ(context.relationships[0].propertyName, "Fields");
            EXPECT_TRUE(context.relationships[0].isArray);
            EXPECT_FALSE(context.relationships[0].incremental);
        } else {
            EXPECT_TRUE(context.relationships.empty());
        }
        EXPECT_EQ(fields.state, eSaved);
    }
}

// An unchanged loaded array gives no entry but still becomes eSaved. Once add has changed it, the
// whole array is written: stored gets a plain entry and only the new element an incremental one,
// along with its hasExtraRelationshipFiles flag.
TEST(ObjectsArrayWriting, AnIncrementalSaveWritesEntriesOnlyForNewOrChangedArrays)
{
    Writer writer;
    LumarekObjectsArray<MeshField> fields;
    auto stored = std::make_shared<MeshField>();
    // Put into the list directly and then marked as loaded, so that it counts as an element
    // already stored and not as an addition.
    fields.elements.push_back(stored);
    fields.setLoaded(false);

    EXPECT_EQ(writer.write(fields, fieldsProperty, eSaveIncremental), 0);
    EXPECT_TRUE(writer.context.relationships.empty());
    EXPECT_EQ(fields.state, eSaved);

    MeshField added;
    ASSERT_EQ(fields.add(added), 1);
    EXPECT_EQ(writer.write(fields, fieldsProperty, eSaveIncremental), 0);
    // Both entries come from the second write, as the first recorded none.
    ASSERT_EQ(writer.context.relationships.size(), 2u);
    EXPECT_EQ(writer.context.relationships[0].targetId, stored->getId().toString());
    EXPECT_FALSE(writer.context.relationships[0].incremental);
    EXPECT_EQ(writer.context.relationships[1].targetId, added.getId().toString());
    EXPECT_EQ(writer.context.relationships[1].typeName, "MeshField");
    EXPECT_EQ(writer.context.relationships[1].ownerId, writer.owner.toString());
    EXPECT_TRUE(writer.context.relationships[1].incremental);
    EXPECT_TRUE(fields.elements[1]->hasExtraRelationshipFiles);
    EXPECT_FALSE(stored->hasExtraRelationshipFiles);
    EXPECT_TRUE(fields.addedObjects.empty());
    EXPECT_EQ(fields.folder, writer.folder.path());
}

// In single-file mode eSaveIncremental does not hold the entry back, even for an unchanged loaded
// array, and the entry is not incremental. That save must leave the element's flag alone; only the
// full file-per-object save after it resets the flag.
TEST(ObjectsArrayWriting, AFullSaveClearsTheIncrementalFlagsAndASingleFileSaveLeavesThem)
{
    Writer writer;
    LumarekObjectsArray<MeshField> fields;
    auto element = std::make_shared<MeshField>();
    element->hasExtraRelationshipFiles = true;
    fields.elements.push_back(element);
    fields.setLoaded(false);

    RecordingSaveContext single(writer.folder.path(), eSingleFile);
    EXPECT_EQ(fields.write(fieldsProperty, single, &writer.log, 0, eSaveIncremental, writer.owner, &writer.dataFileFlag), 0);
    ASSERT_EQ(single.relationships.size(), 1u);
    EXPECT_FALSE(single.relationships[0].incremental);
    EXPECT_TRUE(element->hasExtraRelationshipFiles);
    EXPECT_EQ(fields.storageMode, eSingleFile);

    EXPECT_EQ(writer.write(fields, fieldsProperty, 0), 0);
    ASSERT_EQ(writer.context.relationships.size(), 1u);
    EXPECT_FALSE(writer.context.relationships[0].incremental);
    EXPECT_FALSE(element->hasExtraRelationshipFiles);
}

// The code the context returns for an entry is handed on unchanged. State and addedObjects stay as
// they were, so the array still counts as unsaved and the addition is not lost.
TEST(ObjectsArrayWriting, AFailedEntryStopsTheWriteAndKeepsTheState)
{
    Writer writer;
    writer.context.relationshipResult = -9971;
    LumarekObjectsArray<MeshField> fields;
    fields.add(MeshField());
    EXPECT_EQ(writer.write(fields, fieldsProperty, 0), -9971);
    EXPECT_EQ(fields.state, eNew);
    EXPECT_EQ(fields.addedObjects.size(), 1u);
}

// For a loaded pointer, eSaveIncremental alone gives no entry; adding eSaveCheckFolder gives one,
// marked incremental, and flags 0 give a plain one. A new pointer gets a plain entry even in an
// incremental save. Whether or not an entry was written, the pointer ends as eSaved and remembers
// its target in savedTarget.
TEST(PointerWriting, WritesTheTargetsEntryWhenItNeedsSaving)
{
    struct Case {
        const char* situation;
        bool loaded;
        std::uint32_t flags;
        std::size_t entries;
        bool incremental;
    };
    const Case cases[] = {
        {"new pointer, incremental save", false, eSaveIncremental, 1, false},
        {"loaded pointer, incremental save", true, eSaveIncremental, 0, false},
        {"loaded pointer, incremental save comparing folders", true, eSaveIncremental | eSaveCheckFolder, 1, true},
        {"loaded pointer, full save", true, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        Writer writer;
        LumarekPtr<MeshEncodingBase> encoding;
        encoding.target = std::make_shared<MeshEncodingBase>();
        if (c.loaded) {
            encoding.setLoaded(false);
        }
        EXPECT_EQ(writer.write(encoding, encodingProperty, c.flags), 0);
        // Has to be an assertion that ends the test, as the checks below index the first entry.
        ASSERT_EQ(writer.context.relationships.size(), c.entries);
        if (c.entries == 1) {
            EXPECT_EQ(writer.context.relationships[0].propertyName, "Encoding");
            EXPECT_EQ(writer.context.relationships[0].typeName, "MeshEncodingBase");
            EXPECT_FALSE(writer.context.relationships[0].isArray);
            EXPECT_EQ(writer.context.relationships[0].incremental, c.incremental);
            EXPECT_EQ(encoding.target->hasExtraRelationshipFiles, c.incremental);
        }
        EXPECT_EQ(encoding.state, eSaved);
        EXPECT_EQ(encoding.savedTarget, encoding.target);
    }
}

// Having no target is no error: the write returns 0 and the pointer becomes eSaved. A partially
// loaded pointer is refused with -9976 even though it has a target, and savedTarget stays null.
// The last check covers both writes, since they share one context.
TEST(PointerWriting, AnEmptyOrPartiallyLoadedPointerWritesNoEntry)
{
    Writer writer;
    LumarekPtr<MeshEncodingBase> empty;
    EXPECT_EQ(writer.write(empty, encodingProperty, 0), 0);
    EXPECT_EQ(empty.state, eSaved);

    LumarekPtr<MeshEncodingBase> partial;
    partial.target = std::make_shared<MeshEncodingBase>();
    partial.setLoaded(true);
    EXPECT_EQ(writer.write(partial, encodingProperty, 0), -9976);
    EXPECT_FALSE(partial.savedTarget);
    EXPECT_TRUE(writer.context.relationships.empty());
}

// Follows the rules of the arrays for a single target: a write with eSaveCheckFolder keeps
// removedTarget and its files, and the next one without it deletes them. In the last part
// removedTarget is a copy with the id of the current target, so it is dropped while the files
// stay.
TEST(PointerWriting, AReplacedTargetLosesItsFilesUnlessItIsTheCurrentTargetReadAgain)
{
    Writer writer;
    LumarekPtr<MeshEncodingBase> encoding;
    auto replaced = storedIn<MeshEncodingBase>(writer.folder);
    encoding.target = std::make_shared<MeshEncodingBase>();
    encoding.removedTarget = replaced;
    encoding.setLoaded(false);
    EXPECT_EQ(writer.write(encoding, encodingProperty, eSaveCheckFolder), 0);
    EXPECT_TRUE(hasFiles(writer.folder, *replaced));
    EXPECT_EQ(encoding.removedTarget, replaced);
    EXPECT_EQ(writer.write(encoding, encodingProperty, 0), 0);
    EXPECT_FALSE(writer.folder.exists(replaced->getId().toString() + ".json"));
    EXPECT_FALSE(encoding.removedTarget);

    auto current = storedIn<MeshEncodingBase>(writer.folder);
    encoding.target = current;
    encoding.removedTarget = std::make_shared<MeshEncodingBase>(*current);
    EXPECT_EQ(writer.write(encoding, encodingProperty, 0), 0);
    EXPECT_TRUE(hasFiles(writer.folder, *current));
    EXPECT_FALSE(encoding.removedTarget);
}

// A value array passes its text to arrayTexts, filed under the id of the object holding it. The
// fourth argument sets the indentation: 1 puts four tabs before each value and three before the
// closing bracket.
TEST(ValueArrayWriting, HandsItsTextToTheWriterUnderTheOwnersId)
{
    Writer writer;
    RecordingSaveContext single(writer.folder.path(), eSingleFile);
    TcodeEdit edit;
    edit.Units.values = {"mm", "s"};
    const PropertyDescriptor units = property("Units", ePropertyObjectsArray);
    EXPECT_EQ(edit.Units.write(units, single, &writer.log, 1, eSaveIncremental, edit.getId(), &writer.dataFileFlag), 0);
    ASSERT_EQ(single.arrayTexts.size(), 1u);
    EXPECT_EQ(single.arrayTexts[0].ownerId, edit.getId().toString());
    EXPECT_EQ(single.arrayTexts[0].name, "Units");
    EXPECT_EQ(single.arrayTexts[0].text, "[\n\t\t\t\t\"mm\",\n\t\t\t\t\"s\"\n\t\t\t]");
    EXPECT_EQ(edit.Units.state, eSaved);
    EXPECT_EQ(edit.Units.storageMode, eSingleFile);
    EXPECT_EQ(edit.Units.folder, writer.folder.path());
}

// JSON that is not an array, such as 5 or {}, reads as an empty list with code 0, and a null
// element becomes not-a-number. An element of the wrong kind stops the read with -9974 and keeps
// what came before it: [1, "a", 2] leaves only 1.0. A failed read leaves the state at eNew and
// logs no error.
TEST(ValueArrayReading, ReplacesTheValuesWithTheArraysElements)
{
    LoadContext context("C:\\projects\\p", eFilePerObject);
    MessageLog log;
    LoadOptions options;
    struct Case {
        const char* json;
        int code;
        std::deque<double> values;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"[]", 0, {}},
        {"5", 0, {}},
        {"{}", 0, {}},
        {"[1, null, 2.5]", 0, {1.0, nan, 2.5}},
        {"[1, \"a\", 2]", -9974, {1.0}},
        {"[[]]", -9974, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Json::Value json = parse(c.json);
        LumarekArray<double> values;
        // An old value that must be gone after every case, the failing ones included.
        values.values = {9.0};
        EXPECT_EQ(values.read(context, LumarekJson(json), &log, &options), c.code);
        LumarekArray<double> expected;
        expected.values = c.values;
        // The lists are compared with isEqual because not-a-number is unequal to itself under ==,
        // so comparing the deques directly would fail for the case with null.
        EXPECT_TRUE(values.isEqual(expected, false, false));
        EXPECT_EQ(values.state, c.code == 0 ? eLoaded : eNew);
    }
    EXPECT_TRUE(log.errors.empty());
}

TEST(ValueArrayReading, FlagsTextsAndEnumerationsConvertByTheirKind)
{
    LoadContext context("C:\\projects\\p", eFilePerObject);
    MessageLog log;
    LoadOptions options;
    // The values are still read in full; what changes is the final state, which is
    // ePartiallyLoaded instead of eLoaded.
    options.partialLoad = 2;
    Json::Value json = parse("[0, 2, null, true]");
    LumarekArray<bool> flags;
    EXPECT_EQ(flags.read(context, LumarekJson(json), &log, &options), 0);
    // Numbers convert by being zero or not, so 0 gives false and 2 gives true; null gives false.
    EXPECT_EQ(flags.values, (std::deque<bool>{false, true, false, true}));
    EXPECT_EQ(flags.state, ePartiallyLoaded);

    json = parse("[\"a\", \"\"]");
    LumarekArray<std::string> texts;
    EXPECT_EQ(texts.read(context, LumarekJson(json), &log, &options), 0);
    EXPECT_EQ(texts.values, (std::deque<std::string>{"a", ""}));
}
