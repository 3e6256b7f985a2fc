/*
 * Covers the state that every data object carries and what unique objects add to it: an id, file
 * names, data kept for unknown types, and the decision whether a file must be written. The state
 * moves through setModified(), setLoaded() and setSaved(), and both needsSave() and
 * mustWriteFile() read it, each with its own rules. Copies and clones have to carry the id and the
 * state along but own their kept data. The later tests pin the id, version and JSON types that the
 * objects are built on.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/LumarekUniqueFileObject.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/LumarekVersion.h"
#include "platform/os/Uuid.h"
#include "tests/core/TempFolder.h"

namespace {

using namespace LumarekDataModel;

// An object without an id or a table, like a member container.
class PlainObject : public LumarekObject {
public:
    ~PlainObject() override = default;
};

// Accepts the 8-4-4-4-12 form with hyphens and lower-case hex digits; the length is checked first,
// so the fixed hyphen positions are within the text.
bool isLowerCaseUuid(const std::string& text)
{
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The character functions below are undefined for negative values, which a plain char can
        // have.
        const auto c = static_cast<unsigned char>(text[i]);
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        // Decimal digits pass the second branch because isupper() is false for them; "A" fails
        // there while "a" passes.
        if (hyphen ? c != '-' : (!std::isxdigit(c) || std::isupper(c))) {
            return false;
        }
    }
    return true;
}

TEST(ObjectState, AFreshObjectIsNewWithNothingKept)
{
    PlainObject plain;
    LumarekUniqueObject unique("LumarekUniqueObject");
    // The casts give both pointers one type, without which the element type of the braced list
    // could not be deduced.
    for (const LumarekObject* object : {static_cast<const LumarekObject*>(&plain), static_cast<const LumarekObject*>(&unique)}) {
        EXPECT_EQ(object->state, eNew);
        EXPECT_TRUE(object->isNew());
        EXPECT_FALSE(object->isModified());
        // A new object is to be saved whatever the flags say, even with 2 alone, which spares
        // objects in other states.
        for (std::uint32_t flags : {0u, 2u, 4u, 6u}) {
            EXPECT_TRUE(object->needsSave(flags)) << flags;
        }
        EXPECT_EQ(object->folder, "");
        EXPECT_EQ(object->storageMode, eFilePerObject);
        EXPECT_EQ(object->getLoadedTypeName(), "");
        EXPECT_TRUE(object->forwardData.isNull());
        EXPECT_TRUE(object->forwardRelationships.isNull());
        EXPECT_TRUE(object->forwardObjects.empty());
        EXPECT_FALSE(object->hasExtraRelationshipFiles);
        EXPECT_FALSE(object->convertedOnLoad);
        EXPECT_FALSE(object->isObjectsArray());
        EXPECT_FALSE(object->isPtr());
    }
}

TEST(ObjectState, TheBaseAnswersOfAnObjectWithoutTable)
{
    PlainObject plain;
    EXPECT_STREQ(plain.getTypeName(), "LumarekObject");
    EXPECT_EQ(plain.getFileName(0), "");
    EXPECT_EQ(plain.clone(), nullptr);
    EXPECT_EQ(plain.getDataBase(), static_cast<void*>(&plain));
    EXPECT_TRUE(plain.getPropertyNames().empty());
    // Two null pointers stand for "no table"; the member and the static function must agree on
    // that.
    EXPECT_EQ(plain.getPropertyTable(), (PropertyTable{nullptr, nullptr}));
    EXPECT_EQ(LumarekObject::getStaticPropertyTable(), (PropertyTable{nullptr, nullptr}));
    plain.loadedTypeName = "Kept"; // only unique objects answer a kept type name
    EXPECT_STREQ(plain.getTypeName(), "LumarekObject");
    PlainObject other;
    // The differing folder shows that isEqual() does not look at it: without a table there are no
    // properties to compare, and the answer is true.
    other.folder = "elsewhere";
    EXPECT_TRUE(plain.isEqual(other, false, false)); // nothing to compare
}

TEST(ObjectState, Transitions)
{
    enum Event { eSetModified, eSetLoadedPartially, eSetLoadedFully, eSetSaved };
    struct Case { EObjectState from; Event event; EObjectState to; };
    // A new object stays new when it is modified, so isNew() keeps its answer until the object is
    // loaded or saved. The other events replace whatever state was there: setLoaded(false) turns
    // eModified into eLoaded and so drops the mark of a change.
    const Case cases[] = {
        {eNew, eSetModified, eNew},
        {ePartiallyLoaded, eSetModified, eModified},
        {eLoaded, eSetModified, eModified},
        {eModified, eSetModified, eModified},
        {eSaved, eSetModified, eModified},
        {eNew, eSetLoadedPartially, ePartiallyLoaded},
        {eModified, eSetLoadedPartially, ePartiallyLoaded},
        {eSaved, eSetLoadedPartially, ePartiallyLoaded},
        {ePartiallyLoaded, eSetLoadedFully, eLoaded},
        {eModified, eSetLoadedFully, eLoaded},
        {eNew, eSetLoadedFully, eLoaded},
        {eNew, eSetSaved, eSaved},
        {ePartiallyLoaded, eSetSaved, eSaved},
        {eModified, eSetSaved, eSaved},
    };
    for (const auto& c : cases) {
        PlainObject object;
        // Writing the state directly lets each row start anywhere without relying on another
        // transition being right.
        object.state = c.from;
        switch (c.event) {
        case eSetModified: object.setModified(); break;
        case eSetLoadedPartially: object.setLoaded(true); break;
        case eSetLoadedFully: object.setLoaded(false); break;
        case eSetSaved: object.setSaved(); break;
        }
        EXPECT_EQ(object.state, c.to) << "from " << c.from << " event " << c.event;
        EXPECT_EQ(object.isNew(), c.to == eNew);
        EXPECT_EQ(object.isModified(), c.to == eModified);
    }
}

TEST(ObjectState, NeedsSaveUnlessAnIncrementalSaveAloneFindsAnOldObject)
{
    struct Case { EObjectState state; std::uint32_t flags; bool needed; };
    // For an object that is not new, 2 alone or with 1 (that is, 3) answers false, while 0, 4 and
    // 6 answer true, so 4 outweighs 2. A modified object gets false for 2 as well, although
    // mustWriteFile() answers true for it with the same flag; the two functions cannot stand in
    // for each other.
    const Case cases[] = {
        {eNew, 2, true},    {eNew, 0, true},    {eNew, 6, true},
        {eLoaded, 2, false}, {eLoaded, 3, false}, {eLoaded, 0, true}, {eLoaded, 4, true}, {eLoaded, 6, true},
        {eSaved, 2, false},  {eModified, 2, false}, {eModified, 6, true},
    };
    for (const auto& c : cases) {
        PlainObject object;
        object.state = c.state;
        EXPECT_EQ(object.needsSave(c.flags), c.needed) << "state " << c.state << " flags " << c.flags;
    }
}

TEST(ObjectState, StorageModeTakesOnlyTheTwoModes)
{
    PlainObject object;
    // The mode is first moved off the default, so that the refused value 2 can be seen to keep the
    // current mode and not reset it.
    object.setStorageMode(eSingleFile);
    EXPECT_EQ(object.storageMode, eSingleFile);
    object.setStorageMode(static_cast<EStorageMode>(2));
    EXPECT_EQ(object.storageMode, eSingleFile);
    object.setStorageMode(eFilePerObject);
    EXPECT_EQ(object.storageMode, eFilePerObject);
}

TEST(UniqueObject, FileNamesInBothStorageModes)
{
    LumarekUniqueObject object("LumarekUniqueObject");
    const std::string id = object.getId().toString();
    struct Case { EStorageMode mode; int part; std::string name; };
    // Only part 1 names the relationships file; 2 and -1 fall back to the object's own file. With
    // a single file the part makes no difference between 0 and 1.
    const Case cases[] = {
        {eFilePerObject, 0, id + ".json"},
        {eFilePerObject, 1, id + ".relationships.json"},
        {eFilePerObject, 2, id + ".json"},
        {eFilePerObject, -1, id + ".json"},
        {eSingleFile, 0, "project.json"},
        {eSingleFile, 1, "project.json"},
    };
    for (const auto& c : cases) {
        object.setStorageMode(c.mode);
        EXPECT_EQ(object.getFileName(c.part), c.name) << "mode " << c.mode << " part " << c.part;
    }
    // The free function builds the same name from an id alone, for callers that have no object at
    // hand.
    EXPECT_EQ(makeObjectFileName(object.getId(), 1), id + ".relationships.json");
}

TEST(UniqueObject, TypeNameIsTheKeptOneWhenThereIsOne)
{
    LumarekUniqueObject object("LumarekUniqueObject");
    EXPECT_STREQ(object.getTypeName(), "LumarekUniqueObject");
    object.setLoadedTypeName("FutureLoad");
    EXPECT_STREQ(object.getTypeName(), "FutureLoad");
    EXPECT_EQ(object.getLoadedTypeName(), "FutureLoad");
    // The accessor returns a reference to the held string, so clearing it here brings the built-in
    // type name back.
    object.getLoadedTypeName().clear();
    EXPECT_STREQ(object.getTypeName(), "LumarekUniqueObject");
}

TEST(UniqueObject, NewObjectsGetDistinctLowerCaseIds)
{
    LumarekUniqueObject a("LumarekUniqueObject");
    LumarekUniqueObject b("LumarekUniqueObject");
    EXPECT_TRUE(isLowerCaseUuid(a.getId().toString())) << a.getId().toString();
    EXPECT_TRUE(isLowerCaseUuid(b.getId().toString())) << b.getId().toString();
    EXPECT_NE(a.getId(), b.getId());
    EXPECT_FALSE(a.isEqual(b, false, false)); // the id takes part through "Id"
    // The id is the one property in the table, which is why two fresh objects differ in nothing
    // else that isEqual() compares.
    EXPECT_EQ(a.getPropertyNames(), std::vector<std::string>{"id"});
}

TEST(UniqueObject, CopyAndCloneKeepIdStateAndAnOwnCopyOfTheKeptData)
{
    // The fields set below get values that a fresh object does not have, so one forgotten by the
    // copy shows up as its default.
    LumarekUniqueObject source("LumarekUniqueObject");
    source.setLoaded(false);
    source.folder = "C:\\project\\";
    source.setStorageMode(eSingleFile);
    source.setLoadedTypeName("FutureType");
    source.hasExtraRelationshipFiles = true;
    source.convertedOnLoad = true;
    Json::Value data;
    data["attributes"]["Future"] = 1;
    source.setForwardData(LumarekJson(data));
    source.setForwardRelationships(LumarekJson(Json::Value("rel")));
    source.setForwardObjects({LumarekJson(Json::Value(1)), LumarekJson(Json::Value(2))});
    source.externalData["group"]["key"] = "text";

    const std::shared_ptr<LumarekObject> cloned = source.clone();
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned.get(), &source);
    // The caller is the sole owner; a count above 1 would mean that something else held on to the
    // clone.
    EXPECT_EQ(cloned.use_count(), 1);
    // clone() returns the base type, so the cast also proves that the object was not sliced down
    // to LumarekObject.
    auto* clone = dynamic_cast<LumarekUniqueObject*>(cloned.get());
    ASSERT_NE(clone, nullptr);
    LumarekUniqueObject copy(source);

    // Clone and copy constructor go through the same checks, since they must carry the same
    // fields.
    for (LumarekUniqueObject* made : {clone, &copy}) {
        EXPECT_EQ(made->getId(), source.getId());
        EXPECT_EQ(made->state, eLoaded);
        EXPECT_EQ(made->folder, "C:\\project\\");
        EXPECT_EQ(made->storageMode, eSingleFile);
        EXPECT_STREQ(made->getTypeName(), "FutureType");
        EXPECT_TRUE(made->hasExtraRelationshipFiles);
        EXPECT_TRUE(made->convertedOnLoad);
        EXPECT_EQ(*made->forwardData.getValue(), data);
        EXPECT_EQ(made->forwardRelationships.asString(), "rel");
        ASSERT_EQ(made->forwardObjects.size(), 2u);
        EXPECT_EQ(made->forwardObjects[1].getValue()->asInt(), 2);
        EXPECT_EQ(made->externalData.at("group").at("key"), "text");
        // Equality is asked both ways round, because each object compares from its own side.
        EXPECT_TRUE(made->isEqual(source, false, false));
        EXPECT_TRUE(source.isEqual(*made, false, false));
    }

    // Changing the clone's kept data leaves the source's alone.
    (*clone->forwardData.getValue())["attributes"]["Future"] = 2;
    (*clone->forwardObjects[0].getValue()) = "changed";
    clone->externalData["group"]["key"] = "other";
    clone->folder = "elsewhere";
    // The source still has its first values, so no kept JSON, map or folder is shared with the
    // clone.
    EXPECT_EQ((*source.forwardData.getValue())["attributes"]["Future"].asInt(), 1);
    EXPECT_EQ(source.forwardObjects[0].getValue()->asInt(), 1);
    EXPECT_EQ(source.externalData["group"]["key"], "text");
    EXPECT_EQ(source.folder, "C:\\project\\");
}

TEST(UniqueObject, ForwardSettersCopyDeeply)
{
    // One value goes into two setters and is then changed from outside; a setter that only
    // referred to it would show "second".
    LumarekUniqueObject object("LumarekUniqueObject");
    LumarekJson kept(Json::Value("first"));
    std::vector<LumarekJson> objects{LumarekJson(Json::Value(1))};
    object.setForwardData(kept);
    object.setForwardRelationships(kept);
    object.setForwardObjects(objects);
    *kept.getValue() = "second";
    *objects[0].getValue() = 2;
    EXPECT_EQ(object.forwardData.asString(), "first");
    EXPECT_EQ(object.forwardRelationships.asString(), "first");
    EXPECT_EQ(object.forwardObjects[0].getValue()->asInt(), 1);
}

TEST(UniqueObject, MustWriteFileDecision)
{
    TempFolder project;
    TempFolder other;
    struct Case {
        const char* label;
        EObjectState state;
        bool converted;
        EStorageMode storedMode;
        std::uint32_t flags;
        bool toOtherFolder;
        EStorageMode targetMode;
        bool mustWrite;
    };
    // In the first row nothing asks for a write. A new, modified or converted object is written,
    // and so is any change between the storage modes or a single-file target. Another folder
    // counts only with flag 4: the same move with flag 2 alone writes nothing.
    const Case cases[] = {
        {"unchanged, same folder", eLoaded, false, eFilePerObject, 2, false, eFilePerObject, false},
        {"single-file target", eLoaded, false, eFilePerObject, 2, false, eSingleFile, true},
        {"modified", eModified, false, eFilePerObject, 2, false, eFilePerObject, true},
        {"new", eNew, false, eFilePerObject, 2, false, eFilePerObject, true},
        {"converted on load", eSaved, true, eFilePerObject, 2, false, eFilePerObject, true},
        {"folder check, other folder", eLoaded, false, eFilePerObject, 4, true, eFilePerObject, true},
        {"folder check, same folder", eLoaded, false, eFilePerObject, 6, false, eFilePerObject, false},
        {"other folder without the check", eLoaded, false, eFilePerObject, 2, true, eFilePerObject, false},
        {"single file to one file per object", eLoaded, false, eSingleFile, 2, false, eFilePerObject, true},
    };
    for (const auto& c : cases) {
        LumarekUniqueObject object("LumarekUniqueObject");
        object.state = c.state;
        object.convertedOnLoad = c.converted;
        object.setStorageMode(c.storedMode);
        object.folder = project.path();
        // The target ends in a separator and the stored folder does not, so the row "folder check,
        // same folder" also shows that this difference is not taken for another folder.
        const std::string target = (c.toOtherFolder ? other.path() : project.path()) + "\\";
        EXPECT_EQ(object.mustWriteFile(c.flags, target, c.targetMode), c.mustWrite) << c.label;
    }
    // Comparing folders leaves the stored folder with a final separator.
    LumarekUniqueObject object("LumarekUniqueObject");
    // Without this the object would still be new, and that alone would demand a write before the
    // folders mattered.
    object.setLoaded(false);
    object.folder = project.path();
    // Neither side has a final separator this time. The call is a query, yet it changes the stored
    // folder, as the next check shows.
    EXPECT_FALSE(object.mustWriteFile(eSaveCheckFolder, project.path(), eFilePerObject));
    EXPECT_EQ(object.folder, project.path() + "\\");
}

TEST(UniqueObject, ExternalDataComesFromTheAttributes)
{
    LumarekUniqueObject object("LumarekUniqueObject");
    // This entry must be gone after the read: the map is replaced by what the JSON holds, not
    // merged with it.
    object.externalData["stale"]["k"] = "v";
    Json::Value json;
    json["attributes"]["ExternalData"]["Brivon"]["units"] = "mm";
    // Values that are not text are stored as text, the number 2 as "2" and the boolean further
    // down as "true".
    json["attributes"]["ExternalData"]["Brivon"]["scale"] = 2;
    json["attributes"]["ExternalData"]["Other"]["flag"] = true;
    EXPECT_EQ(object.readExternalData(LumarekJson(json)), 0);
    const std::map<std::string, std::map<std::string, std::string>> expected = {
        {"Brivon", {{"scale", "2"}, {"units", "mm"}}},
        {"Other", {{"flag", "true"}}},
    };
    EXPECT_EQ(object.externalData, expected);
    // A value without attributes is no failure: the result is 0 again, and the entries from the
    // first read are dropped.
    EXPECT_EQ(object.readExternalData(LumarekJson(Json::Value("flat"))), 0);
    EXPECT_TRUE(object.externalData.empty());
}

TEST(UniqueFileObject, PersistentByDefaultWithTheTableAndNameOfAUniqueObject)
{
    LumarekUniqueFileObject object("ExternalFile");
    EXPECT_EQ(object.persistence.value, PersistenceType::ePersistent);
    EXPECT_STREQ(object.persistence.toString(true), "Persistent");
    // The text given to the constructor does not become the type name; the object answers with the
    // name of a unique object and shares its table.
    EXPECT_STREQ(object.getTypeName(), "LumarekUniqueObject");
    EXPECT_EQ(object.getPropertyTable(), LumarekUniqueObject::getStaticPropertyTable());
    EXPECT_TRUE(isLowerCaseUuid(object.getId().toString()));

    // Transient differs from the default, so the copy below must have taken the value over and not
    // started afresh.
    object.persistence.value = PersistenceType::eTransient;
    object.setLoaded(false);
    LumarekUniqueFileObject copy(object);
    EXPECT_EQ(copy.persistence.value, PersistenceType::eTransient);
    EXPECT_EQ(copy.getId(), object.getId());
    EXPECT_EQ(copy.state, eLoaded);
}

TEST(UniqueId, UndefinedIsTheSharedEmptyText)
{
    const LumarekUniqueId& undefined = LumarekUniqueId::Undefined();
    EXPECT_EQ(undefined.toString(), "");
    EXPECT_TRUE(undefined.isUndefined());
    // The same address each time: callers share one object, so a reference to it may be kept.
    EXPECT_EQ(&undefined, &LumarekUniqueId::Undefined());
    // This is a copy, so the assign() that follows leaves the shared undefined id alone.
    LumarekUniqueId zero = undefined;
    EXPECT_TRUE(zero.assign("00000000-0000-0000-0000-000000000000"));
    EXPECT_FALSE(zero.isUndefined()); // the all-zero UUID is an ordinary id
    EXPECT_NE(zero, undefined);
}

TEST(UniqueId, AssignTakesOnlyValidTexts)
{
    LumarekUniqueId id;
    const std::string original = id.toString();
    // The underscore is refused, and so is a text of 37 characters; a refused text leaves the id
    // as it was. "ABC-def" is accepted below, so the text need not have the form of a UUID.
    EXPECT_FALSE(id.assign("abc_def"));
    EXPECT_FALSE(id.assign(std::string(37, 'a')));
    EXPECT_EQ(id.toString(), original);
    EXPECT_TRUE(id.assign("ABC-def"));
    EXPECT_EQ(id.toString(), "ABC-def"); // kept as written
    // The empty text is valid and is how an id is made undefined.
    EXPECT_TRUE(id.assign(""));
    EXPECT_EQ(id, LumarekUniqueId::Undefined());
}

TEST(UniqueId, NoUuidFromTheSystemGivesTheUndefinedId)
{
    // The three values must be created while the switch is on. It is turned off before the checks
    // because the last of them needs a real id again, as do later tests.
    Ks::OS::setUuidCreationFailsForTesting(true);
    const std::string random = makeRandomId();
    const LumarekUniqueId id;
    LumarekUniqueObject object("LumarekUniqueObject");
    Ks::OS::setUuidCreationFailsForTesting(false);
    EXPECT_EQ(random, "");
    EXPECT_EQ(id, LumarekUniqueId::Undefined());
    // The object is asked only now that UUIDs can be made again, and still has no id: it was
    // settled during construction and is not retried.
    EXPECT_EQ(object.getId(), LumarekUniqueId::Undefined());
    EXPECT_TRUE(isLowerCaseUuid(makeRandomId()));
}

TEST(Version, TheLibraryVersion)
{
    const LumarekVersion version;
    EXPECT_EQ(version.major, 14);
    EXPECT_EQ(version.minor, 160);
    EXPECT_EQ(version.patch, 5);
    EXPECT_EQ(version.text, "14.160.5");
    const LumarekVersion library = getLibraryVersion();
    EXPECT_EQ(library.text, "14.160.5");
    EXPECT_EQ(library.major, 14);
}

TEST(Json, OwnsADeepCopy)
{
    Json::Value value;
    value["a"] = 1;
    LumarekJson json(value);
    value["a"] = 2;
    EXPECT_EQ((*json.getValue())["a"].asInt(), 1);
    LumarekJson copy(json);
    LumarekJson assigned;
    assigned = json;
    (*json.getValue())["a"] = 3;
    EXPECT_EQ((*copy.getValue())["a"].asInt(), 1);
    EXPECT_EQ((*assigned.getValue())["a"].asInt(), 1);
    EXPECT_TRUE(LumarekJson().isNull());
    // A default LumarekJson holds a null value but not a null pointer, so the result can be
    // dereferenced.
    EXPECT_NE(LumarekJson().getValue(), nullptr);
}

TEST(Json, QueriesAndLookupsLeaveTheValueAsItIs)
{
    Json::Value value;
    value["id"] = "x";
    value["list"].append(1);
    value["list"].append("two");
    const LumarekJson json(value);

    EXPECT_TRUE(json.isMember("id"));
    EXPECT_FALSE(json.isMember("missing"));
    // For an object the size counts direct members, here "id" and "list", and not the two elements
    // inside the list.
    EXPECT_EQ(json.size(), 2u);
    EXPECT_EQ(json["id"].asString(), "x");
    EXPECT_TRUE(json["list"].isArray());
    EXPECT_EQ(json["list"][1u].asString(), "two");
    // The element is the number 1; asString() converts it to text.
    EXPECT_EQ(json["list"][0u].asString(), "1");

    // Missing members and elements read as null without being added to the held value.
    EXPECT_TRUE(json["missing"].isNull());
    EXPECT_TRUE(json["list"][5u].isNull());
    EXPECT_FALSE(json.isMember("missing"));
    EXPECT_EQ(*json.getValue(), value);
    EXPECT_TRUE(LumarekJson()["anything"].isNull());
    EXPECT_TRUE(LumarekJson()[0u].isNull());

    // A number has no members, so isMember() and size() answer false and 0, but a lookup by name
    // throws. A null value, as above, allows the lookup and gives null.
    EXPECT_FALSE(LumarekJson(Json::Value(5)).isMember("a"));
    EXPECT_EQ(LumarekJson(Json::Value(5)).size(), 0u);
    EXPECT_EQ(LumarekJson().asString(), "");
    EXPECT_EQ(LumarekJson(Json::Value(true)).asString(), "true");
    EXPECT_THROW(LumarekJson(Json::Value(5))["a"], Json::LogicError);
}

} // namespace

// A lazy id is a new id once looked at; copies and assignments carry the id, not a second new one.
TEST(LazyUniqueId, IsMadeOnceAndCarriedByCopies)
{
    LazyUniqueId a;
    const LazyUniqueId b;
    // Comparing needs both texts, so this is the first look that makes the two ids.
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.isUndefined());
    const std::string first = a.toString();
    EXPECT_EQ(a.toString(), first);
    const LazyUniqueId copy(a);
    EXPECT_EQ(copy.toString(), first);
    LazyUniqueId assigned;
    assigned = a;
    EXPECT_EQ(assigned, a);
    // Assigning the undefined id counts as a value: the object stays undefined and does not make a
    // new id at the next look.
    assigned = LumarekUniqueId::Undefined();
    EXPECT_TRUE(assigned.isUndefined());
    // Code that takes the plain id type must see the id that was already made, not an empty one.
    const LumarekUniqueId& plain = a;
    EXPECT_EQ(plain.toString(), first);
}
