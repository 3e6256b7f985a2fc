// Faults of the containers that each small fixture here once showed, and the hostile JSON kinds
// that the containers' own reads must answer with a code instead of a JSON library exception.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/containers/LumarekArrayImpl.h"
#include "datamodel/containers/LumarekObjectsArrayImpl.h"
#include "datamodel/containers/LumarekPtrImpl.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/MessageLog.h"
#include "support/ProjectFiles.h"
#include "support/RecordingSaveContext.h"
#include "tests/core/TempFolder.h"
#include "tests/core/TestObjectClass.h"

using namespace LumarekDataModel;
using ProjectFiles::cleanUp;
using ProjectFiles::parse;
using ProjectFiles::property;
using ProjectFiles::storedIn;

namespace {

const char* const ownerId = "5a0e0000-1111-4222-8333-000000000001";
const char* const itemId = "5a0e0000-1111-4222-8333-0000000000a1";
const char* const otherId = "5a0e0000-1111-4222-8333-0000000000a2";

Json::Value objectJson(const char* id, const char* type, const Json::Value& attributes = Json::Value(Json::objectValue))
{
    Json::Value value(Json::objectValue);
    value["id"] = id;
    value["type"] = type;
    value["attributes"] = attributes;
    return value;
}

struct Loading {
    LoadContext context{"C:\\projects\\p", eFilePerObject};
    MessageLog log;
    LoadOptions options;
};

// An owner of an id list, as the classes that keep lists of references hold them.
class References : public LumarekUniqueObject {
public:
    References() : LumarekUniqueObject("References") {}
    References(const References&) = default;
    LUMAREK_TEST_OBJECT_CLASS(References)

    LumarekArray<LumarekUniqueId> Targets;
};

LUMAREK_PROPERTY_TABLE_BEGIN
const PropertyDescriptor referencesProperties[] = {
    LUMAREK_PROPERTY("Targets", References, Targets, ePropertyObjectsArray),
    LUMAREK_PROPERTY_TABLE_CLOSE,
};
LUMAREK_PROPERTY_TABLE_END

} // namespace

PropertyTable References::getStaticPropertyTable()
{
    return {referencesProperties, &LumarekUniqueObject::getStaticPropertyTable};
}

TEST(ContainerFaults, AMemberWithoutInlineJsonKeepsThePartialStateItsOwnLoaderSet)
{
    for (std::uint32_t partialLoad : {1u, 2u}) {
        SCOPED_TRACE(partialLoad);
        Loading loading;
        loading.options.partialLoad = partialLoad;
        Json::Value owner = objectJson(ownerId, "ApplicationData");
        owner["relationships"] = parse(std::string("{\"data\": {\"data\": [{\"id\": \"") + itemId +
                                       "\", \"type\": \"ApplicationDataItem\"}]}}");
        loading.context.jsonCache[ownerId] = owner;
        loading.context.jsonCache[itemId] = objectJson(itemId, "ApplicationDataItem");

        ApplicationData record;
        EXPECT_EQ(record.read(loading.context, LumarekJson(owner), &loading.log, &loading.options), 0);
        EXPECT_TRUE(record.Data.elements.empty());
        ASSERT_EQ(record.Data.unloadedIds.size(), 1u);
        EXPECT_EQ(record.Data.unloadedIds[0].toString(), itemId);
        EXPECT_EQ(record.Data.state, ePartiallyLoaded);

        // The skipped items' entries must not be dropped by a save.
        RecordingSaveContext save("C:\\projects\\p", eFilePerObject);
        EXPECT_EQ(record.Data.write(property("Data", ePropertyObjectsArray), save, &loading.log, 0, 0, record.getId(),
                                    nullptr),
                  -9976);
        EXPECT_TRUE(save.relationships.empty());
    }
}

TEST(ContainerFaults, ARemovedElementLeavesTheFilesOfWhatTheRemainingElementsShare)
{
    TempFolder folder;
    RecordingSaveContext context(folder.path(), eFilePerObject);
    MessageLog log;
    // Two fields that share one encoding.
    auto encoding = storedIn<MeshEncodingBase>(folder);
    auto removed = storedIn<MeshField>(folder);
    auto staying = storedIn<MeshField>(folder);
    removed->Encoding.target = encoding;
    staying->Encoding.target = encoding;
    LumarekObjectsArray<MeshField> fields;
    fields.elements = {removed, staying};
    fields.setLoaded(false);
    ASSERT_TRUE(fields.remove(removed->getId(), cleanUp()));

    EXPECT_EQ(fields.write(property("Fields", ePropertyObjectsArray), context, &log, 0, 0, LumarekUniqueId(), nullptr), 0);
    // As a writer does once the save has succeeded.
    context.pendingRemovals.deleteFiles(folder.path());
    EXPECT_FALSE(folder.exists(removed->getId().toString() + ".json"));
    EXPECT_TRUE(folder.exists(staying->getId().toString() + ".json"));
    EXPECT_TRUE(folder.exists(encoding->getId().toString() + ".json"));
    EXPECT_TRUE(folder.exists(encoding->getId().toString() + ".relationships.json"));

    // Once nothing reaches it any more, it goes with the element that held it last.
    ASSERT_TRUE(fields.remove(staying->getId(), cleanUp()));
    EXPECT_EQ(fields.write(property("Fields", ePropertyObjectsArray), context, &log, 0, 0, LumarekUniqueId(), nullptr), 0);
    context.pendingRemovals.deleteFiles(folder.path());
    EXPECT_FALSE(folder.exists(staying->getId().toString() + ".json"));
    EXPECT_FALSE(folder.exists(encoding->getId().toString() + ".json"));
}

TEST(ContainerFaults, TheUnknownPropertiesNoteNamesTheObjectBeingChecked)
{
    Loading loading;
    Json::Value attributes = parse("{\"First\": 1.5, \"Colour\": \"red\"}");
    const Json::Value stored = objectJson(itemId, "PairFloat64", attributes);
    loading.context.jsonCache[itemId] = stored;

    PairFloat64 point;
    EXPECT_EQ(point.read(loading.context, LumarekJson(stored), &loading.log, &loading.options), 0);
    ASSERT_EQ(loading.log.infos.size(), 1u);
    EXPECT_EQ(loading.log.infos[0].code, 3);
    EXPECT_EQ(loading.log.infos[0].objectId, itemId);
    EXPECT_EQ(loading.log.infos[0].typeName, "PairFloat64");
    EXPECT_EQ(point.getId().toString(), itemId);
}

TEST(ContainerFaults, AnIdListElementThatIsNoIdStopsTheListWithItsOwnersProperty)
{
    for (const char* bad : {"\"not an id!\"", "\"0123456789-0123456789-0123456789-0123456789\"", "[1]", "{}", "7"}) {
        SCOPED_TRACE(bad);
        Loading loading;
        const Json::Value stored = objectJson(ownerId, "References",
                                              parse(std::string("{\"Targets\": [\"") + itemId + "\", " + bad + ", \"" +
                                                    otherId + "\"]}"));
        loading.context.jsonCache[ownerId] = stored;

        References owner;
        EXPECT_EQ(owner.read(loading.context, LumarekJson(stored), &loading.log, &loading.options), -9978);
        ASSERT_EQ(owner.Targets.values.size(), 1u);
        EXPECT_EQ(owner.Targets.values[0].toString(), itemId);
        ASSERT_EQ(loading.log.errors.size(), 1u);
        EXPECT_EQ(loading.log.errors[0].text, std::string(ownerId) + ": Targets");
    }
}

TEST(ContainerFaults, AnIdListKeepsValidAndUndefinedIdsAsWritten)
{
    Loading loading;
    LumarekArray<LumarekUniqueId> ids;
    const Json::Value list = parse("[\"00000000-0000-0000-0000-000000000000\", \"ABC-def\", \"\", null]");
    EXPECT_EQ(ids.read(loading.context, LumarekJson(list), &loading.log, &loading.options), 0);
    ASSERT_EQ(ids.values.size(), 4u);
    EXPECT_EQ(ids.values[0].toString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(ids.values[1].toString(), "ABC-def");
    EXPECT_TRUE(ids.values[2].isUndefined());
    EXPECT_TRUE(ids.values[3].isUndefined());
}

// A container's read or relationship loader called directly with JSON of a kind it does not
// expect: a code, never an exception.
struct HostileCase {
    const char* name;
    std::function<int(Loading&)> run;
    int code;
    std::string text; // empty: no message expected from the container itself
};

namespace {

template <class V>
std::function<int(Loading&)> valueArray(const char* json)
{
    return [json](Loading& loading) {
        LumarekArray<V> values;
        return values.read(loading.context, LumarekJson(parse(json)), &loading.log, &loading.options);
    };
}

// Reads the member `name` of an owner of ownerType whose "relationships" are the JSON text given.
template <class Member>
std::function<int(Loading&)> memberRelationship(const char* ownerType, std::string relationships, const char* name,
                                                EPropertyKind kind)
{
    return [=](Loading& loading) {
        Json::Value owner = objectJson(ownerId, ownerType);
        owner["relationships"] = parse(relationships);
        loading.context.jsonCache[ownerId] = owner;
        Member member;
        LumarekUniqueId id;
        id.assign(ownerId);
        return member.readRelationship(loading.context, property(name, kind), id, &loading.log, &loading.options);
    };
}

// The owner's relationships hold member under "fields" (arrays) or "encoding" (pointers).
std::function<int(Loading&)> arrayRelationship(const char* member)
{
    return memberRelationship<LumarekObjectsArray<MeshField>>(
        "StructuredMesh", std::string("{\"fields\": ") + member + "}", "Fields", ePropertyObjectsArray);
}

std::function<int(Loading&)> pointerRelationship(const char* member)
{
    return memberRelationship<LumarekPtr<MeshEncodingBase>>("MeshField", std::string("{\"encoding\": ") + member + "}",
                                                            "Encoding", ePropertyPtr);
}

} // namespace

TEST(ContainerHostileInput, JsonOfAnUnexpectedKindGivesACode)
{
    const std::string owner = ownerId;
    const std::string syntax = "Incorrect syntax in relationships: " + owner;
    const std::string missing = "Incorrect syntax in relationships. \"data\" array has missing \"id\" or \"type\" member: " + owner;
    const std::vector<HostileCase> cases = {
        {"text list given a list", valueArray<std::string>("[\"a\", [1]]"), -9995, ""},
        {"text list given an object", valueArray<std::string>("[{}]"), -9995, ""},
        {"flag list given a text", valueArray<bool>("[true, \"yes\"]"), -9995, ""},
        {"flag list given a list", valueArray<bool>("[[]]"), -9995, ""},
        {"int list given a text", valueArray<int>("[\"5\"]"), -9974, ""},
        {"int list given a number out of range", valueArray<int>("[5000000000]"), -9975, ""},
        {"int list given a fraction out of range", valueArray<int>("[3e10]"), -9975, ""},
        {"int64 list given an object", valueArray<std::int64_t>("[{\"a\": 1}]"), -9974, ""},
        {"int64 list given a number out of range", valueArray<std::int64_t>("[1e30]"), -9975, ""},
        {"int64 list given an unsigned number out of range", valueArray<std::int64_t>("[18446744073709551615]"), -9975, ""},
        {"enumeration list given a list", valueArray<MeshFieldType>("[[\"Pressure\"]]"), -9995, ""},
        {"relationships of another kind",
         memberRelationship<LumarekObjectsArray<MeshField>>("StructuredMesh", "[1, 2]", "Fields", ePropertyObjectsArray),
         -9995, syntax},
        {"array member that is a text", arrayRelationship("\"x\""), -9995, syntax},
        {"array member that is a list", arrayRelationship("[]"), -9995, syntax},
        {"array entry that is a number", arrayRelationship("{\"data\": [7]}"), -9995, missing},
        {"array entry whose id is a list",
         arrayRelationship("{\"data\": [{\"id\": [\"a\"], \"type\": \"MeshField\"}]}"), -9995, missing},
        {"array entry whose type is an object",
         arrayRelationship("{\"data\": [{\"id\": \"5a0e0000-1111-4222-8333-0000000000a1\", \"type\": {}}]}"), -9995,
         missing},
        {"pointer member that is a number", pointerRelationship("3"), -9995, syntax},
        {"pointer data that is a text", pointerRelationship("{\"data\": \"x\"}"), -9995, missing},
        {"pointer entry whose id is an object", pointerRelationship("{\"data\": {\"id\": {}, \"type\": \"MeshEncodingBase\"}}"),
         -9995, missing},
        {"pointer entry whose type is a list",
         pointerRelationship("{\"data\": {\"id\": \"5a0e0000-1111-4222-8333-0000000000a1\", \"type\": [1]}}"), -9995,
         missing},
        {"array element naming its class with a list", [](Loading& loading) {
             LumarekObjectsArray<MeshField> fields;
             const Json::Value list = parse("[{\"id\": \"5a0e0000-1111-4222-8333-0000000000a1\", "
                                            "\"LumarekDerivedTemplateName\": [\"MeshField\"]}]");
             return fields.read(loading.context, LumarekJson(list), &loading.log, &loading.options);
         }, -10000, "Cannot create object of \"\" type."},
        {"pointer naming its class with an object", [](Loading& loading) {
             LumarekPtr<GeometryIdealizationBase> limit;
             const Json::Value value = parse("{\"LumarekDerivedTemplateName\": {\"a\": \"Sphere\"}}");
             return limit.read(loading.context, LumarekJson(value), &loading.log, &loading.options);
         }, -9987, "Error while reading object of type \"\" from .json file. C++ type doesn't match type from .json. "
                   "Object has been skipped."},
        {"pointer given a list", [](Loading& loading) {
             LumarekPtr<GeometryIdealizationBase> limit;
             return limit.read(loading.context, LumarekJson(parse("[1]")), &loading.log, &loading.options);
         }, -9987, "Error while reading object of type \"\" from .json file. C++ type doesn't match type from .json. "
                   "Object has been skipped."},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        Loading loading;
        int code = 0;
        EXPECT_NO_THROW(code = c.run(loading));
        EXPECT_EQ(code, c.code);
        if (c.text.empty()) {
            EXPECT_TRUE(loading.log.errors.empty());
        } else {
            ASSERT_EQ(loading.log.errors.size(), 1u);
            EXPECT_EQ(loading.log.errors[0].text, c.text);
        }
    }
}

TEST(ContainerHostileInput, ThirtyThousandInlineElementsAllLoad)
{
    // The elements' own JSON is in a single project file, as an inline array's elements are.
    Loading loading;
    loading.context.storageMode = eSingleFile;
    const unsigned count = 30000;
    Json::Value list(Json::arrayValue);
    for (unsigned i = 0; i < count; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012u", i);
        Json::Value element = objectJson(id, "PairFloat64", parse("{\"First\": 1}"));
        loading.context.jsonCache[id] = element;
        list.append(element);
    }
    // One element named twice is kept once.
    list.append(list[0u]);
    LumarekObjectsArray<PairFloat64> curve;
    EXPECT_EQ(curve.read(loading.context, LumarekJson(list), &loading.log, &loading.options), 0);
    EXPECT_EQ(curve.elements.size(), count);
    EXPECT_EQ(curve.state, eLoaded);
}
