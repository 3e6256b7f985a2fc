/*
 * Checks how object arrays and pointers load the objects that their owner's "relationships" JSON
 * names. CachedProject puts the owner and its related objects into the context's JSON cache, and a
 * test then calls readRelationship with a property descriptor and the owner's id. The results are
 * compared in full: returned code, logged messages, the elements or target, the ids left unloaded,
 * and the container's state. An array's member holds a list under "data", while a pointer's holds
 * a single entry there. Objects that a test leaves out of the cache stand for ones that cannot be
 * obtained.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/value.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/containers/LumarekObjectsArrayImpl.h"
#include "datamodel/containers/LumarekPtrImpl.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/MessageLog.h"
#include "support/ProjectFiles.h"

using namespace LumarekDataModel;
using ProjectFiles::idOf;

namespace {

// An element class that the type registry does not know.
class Unlisted : public LumarekUniqueObject {
public:
    // Since the registry cannot create this type, an array of it has no fallback class for entries
    // of unknown type.
    Unlisted() : LumarekUniqueObject("Unlisted") {}
    // The same text appears as the element name in the typeName of the logged warning.
    static const char* staticTypeName() { return "Unlisted"; }
};

// The tests compare these texts directly with toString(), so they have to be written exactly as an
// id prints itself, in lower case and with hyphens.
const char* const ownerId = "0c9b8a7e-0000-4000-8000-000000000001";
const char* const firstId = "0c9b8a7e-0000-4000-8000-0000000000a1";
const char* const secondId = "0c9b8a7e-0000-4000-8000-0000000000a2";
const char* const thirdId = "0c9b8a7e-0000-4000-8000-0000000000a3";

// One relationship entry: it names an object by id and type but holds none of its content.
Json::Value entry(const char* idText, const char* type)
{
    Json::Value value(Json::objectValue);
    value["id"] = idText;
    value["type"] = type;
    return value;
}

// A stored object is an entry plus "attributes". The attributes are empty here, and a test that
// needs one adds it afterwards.
Json::Value objectJson(const char* idText, const char* type)
{
    Json::Value value = entry(idText, type);
    value["attributes"] = Json::Value(Json::objectValue);
    return value;
}

// A project held in the context's cache: the owner with the given relationships, and the objects.
struct CachedProject {
    // One file per object is the mode in which a missing object is reported by a file name, as in
    // "Cannot get object" followed by the id and ".json".
    LoadContext context{"C:\\projects\\p", eFilePerObject};
    MessageLog log;
    LoadOptions options;

    void owner(const Json::Value& relationships)
    {
        // Null relationships leave the key out altogether, which is a different case from an empty
        // relationships object: the first fails with -9996, the second is just an owner without
        // that member.
        Json::Value json = objectJson(ownerId, "StructuredMesh");
        if (!relationships.isNull()) {
            json["relationships"] = relationships;
        }
        context.jsonCache[ownerId] = json;
    }
    // Storing the same id twice overwrites the entry, so a test may call this for repeated ids.
    void object(const char* idText, const char* type) { context.jsonCache[idText] = objectJson(idText, type); }
};

// Gives {key: member}. The key is used exactly as passed, which matters because the lookup is
// case-sensitive on the JSON side.
Json::Value relationshipsWith(const char* key, const Json::Value& member)
{
    Json::Value value(Json::objectValue);
    value[key] = member;
    return value;
}

Json::Value dataArray(const std::vector<Json::Value>& entries)
{
    Json::Value member(Json::objectValue);
    // "data" is created before the loop so that an empty list still yields "data": [] and not a
    // missing member, which would be a syntax error.
    member["data"] = Json::Value(Json::arrayValue);
    for (const Json::Value& e : entries) {
        member["data"].append(e);
    }
    return member;
}

// Gives property() a fully initialised descriptor to copy, so the members it does not set have
// defined values.
const PropertyDescriptor fieldsProperty = LUMAREK_PROPERTY_TABLE_CLOSE;

// The three names share the caller's pointer, so the text must outlive the descriptor. The tests
// pass string literals. The kind is the array kind for the pointer tests too.
PropertyDescriptor property(const char* name)
{
    PropertyDescriptor descriptor = fieldsProperty;
    descriptor.name = descriptor.secondName = descriptor.thirdName = name;
    descriptor.kind = ePropertyObjectsArray;
    return descriptor;
}

// One broken input and its expected outcome. A null relationships value means that the owner has
// none at all, and text is compared as the complete message.
struct FailureCase {
    const char* situation;
    Json::Value relationships;
    int code;
    std::string text;
};

} // namespace

// The cases follow the load from the outside in: relationships, member, "data", entry, type, id,
// object. None of them stores the related object.
TEST(ArrayRelationshipLoading, EachFailureReportsItsCodeAndMessage)
{
    const std::string owner = ownerId;
    // Has an id but no "type", so the entry itself is incomplete while everything around it is
    // well formed.
    Json::Value incomplete(Json::objectValue);
    incomplete["id"] = firstId;
    // The wrong type "Sphere" gives -9987 although its object is not in the cache either, so the
    // type is checked before the object's JSON is fetched. Changing that order would turn the
    // result into -9994.
    const std::vector<FailureCase> cases = {
        {"no relationships", Json::Value(), -9996, "Cannot find relationships for object: " + owner},
        {"no \"data\"", relationshipsWith("fields", Json::Value(Json::objectValue)), -9995,
         "Incorrect syntax in relationships: " + owner},
        {"\"data\" not an array", relationshipsWith("fields", [] {
             Json::Value member(Json::objectValue);
             // Here "data" is a single entry, which is the correct form for a pointer but not for
             // an array.
             member["data"] = entry(firstId, "MeshField");
             return member;
         }()),
         -9995, "Incorrect syntax in relationships. \"data\" is not an array: " + owner},
        {"entry incomplete", relationshipsWith("fields", dataArray({incomplete})), -9995,
         "Incorrect syntax in relationships. \"data\" array has missing \"id\" or \"type\" member: " + owner},
        {"created object is not a T", relationshipsWith("fields", dataArray({entry(firstId, "Sphere")})), -9987,
         "Error while reading object of type 'Sphere' from .json file. C++ type doesn't match type from .json. "
         "Object has been skipped."},
        {"id text not a valid id", relationshipsWith("fields", dataArray({entry("not_an_id", "MeshField")})), -9978,
         "Invalid ObjectId: \"not_an_id\""},
        {"object JSON unavailable", relationshipsWith("fields", dataArray({entry(secondId, "MeshField")})), -9994,
         std::string("Cannot get object: \"") + secondId + ".json\""},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.situation);
        // A new project per case keeps the log empty at the start, which the check for exactly one
        // error relies on.
        CachedProject project;
        project.owner(c.relationships);
        LumarekObjectsArray<MeshField> fields;
        const int code = fields.readRelationship(project.context, property("Fields"), idOf(ownerId), &project.log,
                                                 &project.options);
        EXPECT_EQ(code, c.code);
        // Fatal, because the lines below index the first error.
        ASSERT_EQ(project.log.errors.size(), 1u);
        EXPECT_EQ(project.log.errors[0].code, c.code);
        EXPECT_EQ(project.log.errors[0].text, c.text);
        EXPECT_EQ(project.log.errors[0].typeName, "LumarekObjectsArray<MeshField>");
        // The owner's id appears in the text of some messages, but the objectId field stays empty
        // for all of these failures.
        EXPECT_EQ(project.log.errors[0].objectId, "");
        EXPECT_TRUE(fields.elements.empty());
        // A failed load must not look like a finished one, so the state remains that of a new
        // array.
        EXPECT_EQ(fields.state, eNew);
    }
}

TEST(ArrayRelationshipLoading, AnEntryThatCannotBeKeptIsSkippedWithAWarning)
{
    CachedProject project;
    // Neither "FutureThing" nor the array's own element type can be created, so there is no object
    // that could carry the unknown data along.
    project.owner(relationshipsWith("items", dataArray({entry(firstId, "FutureThing")})));
    project.object(firstId, "FutureThing");
    LumarekObjectsArray<Unlisted> items;
    // Skipping the entry is not a failure: the code is 0 and the array counts as loaded, though it
    // is empty.
    EXPECT_EQ(items.readRelationship(project.context, property("Items"), idOf(ownerId), &project.log, &project.options), 0);
    ASSERT_EQ(project.log.warnings.size(), 1u);
    EXPECT_EQ(project.log.warnings[0].code, 1000);
    // The message contains two ids: the one in brackets belongs to the skipped entry, the one at
    // the end to the owner. It also contains the library version, so this text has to change along
    // with it.
    EXPECT_EQ(project.log.warnings[0].text,
              std::string("Type 'FutureThing' (") + firstId +
                  ") is unknown for LumarekDataModel library version 14.160.5. Object has been skipped during load - "
                  "could not create base class object to save forward class data. Object id: '" + ownerId + "'");
    EXPECT_EQ(project.log.warnings[0].typeName, "LumarekObjectsArray<Unlisted>");
    EXPECT_TRUE(items.elements.empty());
    EXPECT_EQ(items.state, eLoaded);
}

TEST(ArrayRelationshipLoading, AnOwnerWithoutTheMemberOrWithEmptyDataGivesALoadedEmptyArray)
{
    // The first owner has relationships but no "fields" key, the second has the key with an empty
    // list. Both mean "no related objects".
    for (const Json::Value& relationships :
         {relationshipsWith("other", dataArray({})), relationshipsWith("fields", dataArray({}))}) {
        CachedProject project;
        project.owner(relationships);
        LumarekObjectsArray<MeshField> fields;
        EXPECT_EQ(fields.readRelationship(project.context, property("Fields"), idOf(ownerId), &project.log,
                                          &project.options),
                  0);
        EXPECT_EQ(fields.state, eLoaded);
        // Not even an info is logged, since having no related objects is an ordinary situation.
        EXPECT_TRUE(project.log.errors.empty() && project.log.warnings.empty() && project.log.infos.empty());
    }
}

TEST(ArrayRelationshipLoading, TheKeyIsMatchedLowerCased)
{
    CachedProject project;
    // The invalid id works as a detector. If the capitalised key were found, reading this entry
    // would return -9978 and log an error, so a result of 0 shows that the member was not looked
    // at.
    project.owner(relationshipsWith("Fields", dataArray({entry("not_an_id", "MeshField")})));
    LumarekObjectsArray<MeshField> fields;
    // Stored under "Fields", not "fields": the member has no relationship.
    EXPECT_EQ(fields.readRelationship(project.context, property("Fields"), idOf(ownerId), &project.log, &project.options),
              0);
    EXPECT_TRUE(project.log.errors.empty());
}

TEST(ArrayRelationshipLoading, EveryNonZeroPartialLoadLeavesTheObjectsUnreadAndTheArrayPartial)
{
    // Both values give the same result for an array when no skipped types are listed.
    for (std::uint32_t partialLoad : {1u, 2u}) {
        SCOPED_TRACE(partialLoad);
        CachedProject project;
        project.options.partialLoad = partialLoad;
        project.owner(relationshipsWith("fields", dataArray({entry(firstId, "MeshField"), entry(secondId, "MeshField")})));
        // Both objects are available, so it is the option and not a missing object that leaves the
        // array without elements.
        project.object(firstId, "MeshField");
        project.object(secondId, "MeshField");
        LumarekObjectsArray<MeshField> fields;
        EXPECT_EQ(fields.readRelationship(project.context, property("Fields"), idOf(ownerId), &project.log,
                                          &project.options),
                  0);
        EXPECT_TRUE(fields.elements.empty());
        // The ids are kept in the order of the entries, which is what a later load of them has to
        // go by.
        ASSERT_EQ(fields.unloadedIds.size(), 2u);
        EXPECT_EQ(fields.unloadedIds[0].toString(), firstId);
        EXPECT_EQ(fields.unloadedIds[1].toString(), secondId);
        EXPECT_EQ(fields.state, ePartiallyLoaded);
    }
}

TEST(ArrayRelationshipLoading, AnObjectWhoseReadFailsStopsTheLoadAndKeepsTheEarlierOnes)
{
    CachedProject project;
    project.owner(relationshipsWith("fields", dataArray({entry(firstId, "MeshField"), entry(secondId, "MeshField"),
                                                         entry(thirdId, "MeshField")})));
    project.object(firstId, "MeshField");
    project.object(secondId, "MeshField");
    // The text is a value that the read of this attribute rejects. It is set after object(), which
    // would otherwise overwrite it with empty attributes.
    project.context.jsonCache[secondId]["attributes"]["Components"] = "six";
    // The third object could be read without trouble, so its absence below shows that loading
    // stopped at the second.
    project.object(thirdId, "MeshField");
    LumarekObjectsArray<MeshField> fields;
    const int code = fields.readRelationship(project.context, property("Fields"), idOf(ownerId), &project.log,
                                             &project.options);
    EXPECT_EQ(code, -9975);
    ASSERT_FALSE(project.log.errors.empty());
    EXPECT_EQ(project.log.errors[0].code, -9975);
    // Elements appended before the failure are not rolled back, so a caller that gets an error can
    // still find a partly filled array, with its state left at eNew.
    ASSERT_EQ(fields.elements.size(), 1u);
    EXPECT_EQ(fields.elements[0]->getId().toString(), firstId);
    EXPECT_EQ(fields.state, eNew);
}

TEST(ArrayRelationshipLoading, AnObjectNamedTwiceIsReadTwiceAndAppendedOnce)
{
    CachedProject project;
    // Both entries are complete and identical. A repeated id is neither an error nor a reason for
    // a second element.
    project.owner(relationshipsWith("fields", dataArray({entry(firstId, "MeshField"), entry(firstId, "MeshField")})));
    project.object(firstId, "MeshField");
    LumarekObjectsArray<MeshField> fields;
    EXPECT_EQ(fields.readRelationship(project.context, property("Fields"), idOf(ownerId), &project.log, &project.options),
              0);
    EXPECT_EQ(fields.elements.size(), 1u);
    EXPECT_EQ(fields.state, eLoaded);
}

// Many entries naming a few ids, more than fit the index's short list: the first entry of each id
// gives the element, in order, whether the elements come from the relationships or inline, and a
// second read over the elements already there appends nothing.
TEST(ArrayRelationshipLoading, ManyEntriesOfOneIdGiveOneElementInTheOrderFirstNamed)
{
    // Pads the number to the twelve digits of an id's last group: 7 gives eleven zeros and "7", 12
    // gives ten zeros and "12". The number must not have more than twelve digits, or the unsigned
    // subtraction would wrap.
    const auto idAt = [](int i) {
        const std::string number = std::to_string(i);
        return "0c9b8a7e-0000-4000-8000-" + std::string(12 - number.size(), '0') + number;
    };
    // kept is named without its repeats, in order of first appearance: 3, 1, 3, 2, 1, 1, 3, 2
    // becomes 3, 1, 2.
    struct Case {
        const char* name;
        std::vector<int> named;
        std::vector<int> kept;
    };
    // The last case mixes new and repeated ids once ten are known: 5 is a repeat, 11 is new, 9 is
    // a repeat, 12 is new, 1 is a repeat. An index that lost its earlier ids when it grew would
    // append 5, 9 or 1 again.
    const Case cases[] = {
        {"one id many times", std::vector<int>(40, 7), {7}},
        {"a few repeated", {3, 1, 3, 2, 1, 1, 3, 2}, {3, 1, 2}},
        {"twelve ids, then again reversed",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"repeats past the short list", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 5, 11, 9, 12, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        // The same ids go through both ways of loading: false reads the relationship entries and
        // the cached objects, true reads the objects from the JSON array itself.
        for (const bool inline_ : {false, true}) {
            CachedProject project;
            std::vector<std::string> texts;
            for (int n : c.named) {
                texts.push_back(idAt(n));
            }
            Json::Value entries(Json::arrayValue);
            std::vector<Json::Value> data;
            for (const std::string& text : texts) {
                project.object(text.c_str(), "MeshField");
                // Inline elements carry their attributes and no "type", whereas the relationship
                // entries carry a type and no attributes.
                Json::Value inlineElement(Json::objectValue);
                inlineElement["id"] = text;
                inlineElement["attributes"] = Json::Value(Json::objectValue);
                entries.append(inlineElement);
                data.push_back(entry(text.c_str(), "MeshField"));
            }
            project.owner(relationshipsWith("fields", dataArray(data)));
            LumarekObjectsArray<MeshField> fields;
            // The array is kept between the passes, so the second pass meets elements that are
            // already there and must leave count and order unchanged.
            for (int pass = 0; pass < 2; ++pass) {
                const int code = inline_ ? fields.read(project.context, LumarekJson::viewOf(entries), &project.log,
                                                       &project.options)
                                         : fields.readRelationship(project.context, property("Fields"), idOf(ownerId),
                                                                   &project.log, &project.options);
                EXPECT_EQ(code, 0) << c.name << " " << inline_ << " " << pass;
                // Fatal, because the loop below indexes elements by the positions in kept.
                ASSERT_EQ(fields.elements.size(), c.kept.size()) << c.name << " " << inline_ << " " << pass;
                for (std::size_t i = 0; i < c.kept.size(); ++i) {
                    EXPECT_EQ(fields.elements[i]->getId().toString(), idAt(c.kept[i]))
                        << c.name << " " << inline_ << " " << pass << " " << i;
                }
            }
        }
    }
}

TEST(ArrayRelationshipLoading, APartialLoadListingATypeReadsTheOthers)
{
    CachedProject project;
    project.options.partialLoad = 1;
    // With a type listed, the partial load leaves out objects of that type and reads the rest.
    // Without such a list it leaves out all of them, as the test with partialLoad 1 and 2 shows.
    project.options.skippedTypes = {&typeid(ForceLoad)};
    project.owner(relationshipsWith("loads", dataArray({entry(firstId, "ForceLoad"), entry(secondId, "PressureLoad"),
                                                        entry(thirdId, "ForceLoad")})));
    project.object(firstId, "ForceLoad");
    project.object(secondId, "PressureLoad");
    project.object(thirdId, "ForceLoad");
    // The element type is a common base, so entries of different classes can stand in one array.
    LumarekObjectsArray<LoadBase> loads;
    EXPECT_EQ(loads.readRelationship(project.context, property("Loads"), idOf(ownerId), &project.log, &project.options), 0);
    // The list of unloaded ids goes from {first} to empty when the second object is read, and then
    // to {third}.
    ASSERT_EQ(loads.elements.size(), 1u);
    EXPECT_STREQ(loads.elements[0]->getTypeName(), "PressureLoad");
    // Each object read empties the list: only the ids skipped after the last read stay.
    ASSERT_EQ(loads.unloadedIds.size(), 1u);
    EXPECT_EQ(loads.unloadedIds[0].toString(), thirdId);
    // One id is still waiting, so the array is only partially loaded although an element was read.
    EXPECT_EQ(loads.state, ePartiallyLoaded);
}

namespace {

// Each case's relationships make a pointer's load fail with its code and one error, and leave the
// pointer new and empty.
void expectPointerFailures(const std::vector<FailureCase>& cases)
{
    // The pointer counterpart of the array's failure loop, shared by the two tests that pass in
    // their own tables.
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.situation);
        CachedProject project;
        project.owner(c.relationships);
        LumarekPtr<MeshEncodingBase> encoding;
        EXPECT_EQ(encoding.readRelationship(project.context, property("Encoding"), idOf(ownerId), &project.log,
                                            &project.options),
                  c.code);
        // A fatal assertion returns from this helper, which therefore has to be void. The
        // remaining cases are then not run.
        ASSERT_EQ(project.log.errors.size(), 1u);
        EXPECT_EQ(project.log.errors[0].text, c.text);
        EXPECT_EQ(project.log.errors[0].typeName, "LumarekPtr<MeshEncodingBase>");
        EXPECT_FALSE(encoding.target);
        EXPECT_EQ(encoding.state, eNew);
    }
}

} // namespace

TEST(PointerRelationshipLoading, FailuresReportWithThePointersContext)
{
    const std::string owner = ownerId;
    // A pointer's member holds its entry directly under "data", without a list around it.
    Json::Value single(Json::objectValue);
    single["data"] = entry(firstId, "Sphere");
    // The same form that an array requires is a syntax error for a pointer. The type mismatch
    // message puts the type in double quotes here, where the array's message has single quotes, so
    // the two texts cannot be shared.
    const std::vector<FailureCase> cases = {
        {"no relationships", Json::Value(), -9996, "Cannot find relationships for object: " + owner},
        {"\"data\" an array", relationshipsWith("encoding", dataArray({entry(firstId, "MeshEncodingBase")})), -9995,
         "Incorrect syntax in relationships: " + owner},
        {"created object is not a T", relationshipsWith("encoding", single), -9987,
         "Error while reading object of type \"Sphere\" from .json file. C++ type doesn't match type from .json. "
         "Object has been skipped."},
    };
    expectPointerFailures(cases);
}

TEST(PointerRelationshipLoading, APartialLoadKeepsOnlyTheTargetsId)
{
    for (std::uint32_t partialLoad : {1u, 3u}) {
        CachedProject project;
        project.options.partialLoad = partialLoad;
        Json::Value single(Json::objectValue);
        single["data"] = entry(firstId, "MeshEncodingBase");
        project.owner(relationshipsWith("encoding", single));
        // The target is available in the cache, so the empty pointer below results from the
        // option.
        project.object(firstId, "MeshEncodingBase");
        LumarekPtr<MeshEncodingBase> encoding;
        EXPECT_EQ(encoding.readRelationship(project.context, property("Encoding"), idOf(ownerId), &project.log,
                                            &project.options),
                  0);
        EXPECT_FALSE(encoding.target);
        // The id is all that is needed to fetch the target later, and the state tells that this
        // has not happened yet.
        EXPECT_EQ(encoding.targetId.toString(), firstId);
        EXPECT_EQ(encoding.state, ePartiallyLoaded);
    }
}

TEST(PointerRelationshipLoading, EachStepReportsItsCodeAndText)
{
    const std::string owner = ownerId;
    // Wraps any value as the "data" of the "encoding" member, so a case differs from a correct
    // relationship by that value alone.
    auto single = [](const Json::Value& data) {
        Json::Value member(Json::objectValue);
        member["data"] = data;
        return relationshipsWith("encoding", member);
    };
    // An id without a type cannot be loaded, since the type decides which class to create.
    Json::Value noType(Json::objectValue);
    noType["id"] = firstId;
    // The text speaks of an array although a pointer has a single entry. The wording is the same
    // as in the array's message.
    const std::string missing = "Incorrect syntax in relationships. \"data\" array has missing \"id\" or \"type\" member: " + owner;
    // A member that is present but null is an error, unlike a missing member, which loads
    // successfully. An empty id has its own code, -9968, and is not reported as an invalid id with
    // -9978.
    const std::vector<FailureCase> cases = {
        {"member null", relationshipsWith("encoding", Json::Value()), -9995, "Incorrect syntax in relationships: " + owner},
        {"\"data\" null", single(Json::Value()), -9995, missing},
        {"no \"type\"", single(noType), -9995, missing},
        {"id not an id", single(entry("not an id!", "MeshEncodingBase")), -9978, "Invalid ObjectId: \"not an id!\""},
        {"no object file", single(entry(secondId, "MeshEncodingBase")), -9994,
         std::string("Cannot get object: \"") + secondId + ".json\""},
        {"empty id", single(entry("", "MeshEncodingBase")), -9968, "Cannot get object: \".json\""},
    };
    expectPointerFailures(cases);
}

TEST(PointerRelationshipLoading, TheOutcomesSetTargetSavedAndRemovedTargetsAndState)
{
    Json::Value single(Json::objectValue);
    single["data"] = entry(firstId, "MeshEncodingBase");
    const Json::Value withEntry = relationshipsWith("encoding", single);
    // The entry is complete but stands under another key, so for the pointer under test there is
    // no relationship.
    const Json::Value withoutEntry = relationshipsWith("other", single);
    // Takes project and pointer by reference, so a scenario can prepare the pointer first or load
    // it twice.
    auto load = [](CachedProject& project, LumarekPtr<MeshEncodingBase>& encoding) {
        return encoding.readRelationship(project.context, property("Encoding"), idOf(ownerId), &project.log,
                                         &project.options);
    };

    // No entry: the target stays and becomes the saved one.
    {
        CachedProject project;
        project.owner(withoutEntry);
        LumarekPtr<MeshEncodingBase> encoding;
        auto kept = std::make_shared<MeshEncodingBase>();
        encoding.target = kept;
        EXPECT_EQ(load(project, encoding), 0);
        EXPECT_EQ(encoding.target, kept);
        // The saved target is the one that later changes are measured against, so a target set
        // before the load counts as already stored.
        EXPECT_EQ(encoding.savedTarget, kept);
        EXPECT_FALSE(encoding.removedTarget);
        EXPECT_EQ(encoding.state, eLoaded);
    }
    // Read with 0, then read a second time: the first object moves from saved to removed.
    {
        CachedProject project;
        project.owner(withEntry);
        project.object(firstId, "MeshEncodingBase");
        LumarekPtr<MeshEncodingBase> encoding;
        EXPECT_EQ(load(project, encoding), 0);
        ASSERT_TRUE(encoding.target);
        // Holding the first object keeps it alive during the second load. The new object therefore
        // cannot get the same address, and the comparison below is meaningful.
        const std::shared_ptr<MeshEncodingBase> first = encoding.target;
        EXPECT_EQ(first->getId().toString(), firstId);
        EXPECT_EQ(encoding.savedTarget, first);
        EXPECT_EQ(encoding.state, eLoaded);

        EXPECT_EQ(load(project, encoding), 0);
        // A second load creates a new object even though the id is the same; the one already held
        // is not reused.
        EXPECT_NE(encoding.target, first);
        EXPECT_EQ(encoding.savedTarget, encoding.target);
        EXPECT_EQ(encoding.removedTarget, first);
        EXPECT_EQ(encoding.state, eLoaded);
    }
    // Already partially loaded: the object read is dropped and the target stays.
    {
        CachedProject project;
        project.owner(withEntry);
        project.object(firstId, "MeshEncodingBase");
        LumarekPtr<MeshEncodingBase> encoding;
        // Marks the pointer as partially loaded without giving it a target or a target id.
        encoding.setLoaded(true);
        EXPECT_EQ(load(project, encoding), 0);
        EXPECT_FALSE(encoding.target);
        EXPECT_FALSE(encoding.savedTarget);
        // The load still ends as complete: the state moves from partially loaded to loaded even
        // though the target is empty.
        EXPECT_EQ(encoding.state, eLoaded);
    }
    // A reported failure changes nothing.
    {
        CachedProject project;
        // The object is deliberately not stored, so the load gets as far as fetching it and fails
        // with -9994.
        project.owner(withEntry);
        LumarekPtr<MeshEncodingBase> encoding;
        auto kept = std::make_shared<MeshEncodingBase>();
        encoding.target = kept;
        // Sets the state to loaded beforehand, so the check at the end can tell an untouched state
        // from one reset to new.
        encoding.setLoaded(false);
        EXPECT_EQ(load(project, encoding), -9994);
        EXPECT_EQ(encoding.target, kept);
        EXPECT_FALSE(encoding.savedTarget);
        EXPECT_EQ(encoding.state, eLoaded);
    }
}

TEST(PointerRelationshipLoading, AnUnknownTargetTypeIsLoadedAsTheElementTypeWithItsData)
{
    CachedProject project;
    Json::Value single(Json::objectValue);
    single["data"] = entry(firstId, "MeshEncodingFuture");
    project.owner(relationshipsWith("encoding", single));
    Json::Value stored = objectJson(firstId, "MeshEncodingFuture");
    // An attribute that the element type has no member for, so its value can only survive in the
    // forward data.
    stored["attributes"]["Compression"] = "zstd";
    project.context.jsonCache[firstId] = stored;
    LumarekPtr<MeshEncodingBase> encoding;
    EXPECT_EQ(encoding.readRelationship(project.context, property("Encoding"), idOf(ownerId), &project.log,
                                        &project.options),
              0);
    ASSERT_TRUE(encoding.target);
    // The object is a MeshEncodingBase but reports the stored type's name, so the original type is
    // not lost when the object is used further.
    EXPECT_STREQ(encoding.target->getTypeName(), "MeshEncodingFuture");
    // The forward data keeps the object's JSON from the top level, which is why the path starts at
    // "attributes".
    EXPECT_EQ((*encoding.target->forwardData.getValue())["attributes"]["Compression"].asString(), "zstd");
    ASSERT_FALSE(project.log.infos.empty());
    // An info and not a warning: unlike the array of an unregistered element type, the pointer has
    // a class to fall back on, so nothing is skipped.
    EXPECT_EQ(project.log.infos[0].code, 3);
    EXPECT_EQ(project.log.infos[0].text,
              std::string("Type 'MeshEncodingFuture' (") + firstId +
                  ") is unknown for LumarekDataModel library version 14.160.5. Object has been loaded as "
                  "'MeshEncodingBase' type, unknown data will not be modified. Object id: '" + ownerId + "'");
    EXPECT_EQ(project.log.infos[0].typeName, "LumarekPtr<MeshEncodingBase>");
}
