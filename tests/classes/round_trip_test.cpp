#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/MessageLog.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectLoading.h"
#include "support/ProjectFiles.h"
#include "tests/core/TempFolder.h"

using namespace LumarekDataModel;
using ProjectFiles::allMessages;
using ProjectFiles::load;
using ProjectFiles::parse;
using ProjectFiles::save;

namespace {

Json::Value readFile(const TempFolder& folder, const std::string& name)
{
    return parse(folder.read(name));
}

ApplicationDataItem item(const std::string& name, const char* json)
{
    ApplicationDataItem value;
    value.setName(name);
    value.setValue(LumarekJson(parse(json)));
    return value;
}

} // namespace

TEST(RoundTrip, ApplicationDataWithItemsReadsBackEqual)
{
    for (EStorageMode mode : {eFilePerObject, eSingleFile}) {
        SCOPED_TRACE(mode);
        TempFolder folder;
        MessageLog log;
        ApplicationData record;
        record.setName("Annotations");
        record.setApplicationName("Brivon");
        record.setVersion("2.4");
        ASSERT_EQ(record.Data.add(item("DisplayUnits", "{\"length\": \"mm\", \"angle\": \"deg\"}")), 0);
        ASSERT_EQ(record.Data.add(item("GlobalParameters", "[1, 2.5, \"d\", null, true]")), 1);

        ASSERT_EQ(save(record, folder, mode, log), 0) << allMessages(log);
        EXPECT_EQ(record.state, eSaved);

        ApplicationData loaded;
        ASSERT_EQ(load(loaded, record.getId(), folder, mode, log), 0) << allMessages(log);
        EXPECT_TRUE(log.errors.empty() && log.warnings.empty()) << allMessages(log);
        EXPECT_EQ(loaded.getId(), record.getId());
        EXPECT_EQ(loaded.Name, "Annotations");
        EXPECT_EQ(loaded.ApplicationName, "Brivon");
        EXPECT_EQ(loaded.Version, "2.4");
        ASSERT_EQ(loaded.Data.elements.size(), 2u);
        EXPECT_EQ(loaded.Data.elements[0]->Name, "DisplayUnits");
        EXPECT_EQ(loaded.Data.elements[1]->Name, "GlobalParameters");
        EXPECT_EQ(loaded.Data.state, eLoaded);
        EXPECT_EQ(loaded.state, eLoaded);
        EXPECT_TRUE(loaded.isEqual(record, false, false));
        EXPECT_TRUE(record.isEqual(loaded, false, false));
    }
}

TEST(RoundTrip, ItemsAreStoredInFilesOfTheirOwnNamedInTheRelationships)
{
    TempFolder folder;
    MessageLog log;
    ApplicationData record;
    record.Data.add(item("DisplayUnits", "{\"length\": \"mm\"}"));
    ASSERT_EQ(save(record, folder, eFilePerObject, log), 0) << allMessages(log);

    const std::string itemId = record.Data.elements[0]->getId().toString();
    const Json::Value owner = readFile(folder, record.getId().toString() + ".json")["data"][0];
    ASSERT_TRUE(owner["relationships"].isMember("data")) << owner.toStyledString();
    const Json::Value& entries = owner["relationships"]["data"]["data"];
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["id"].asString(), itemId);
    EXPECT_EQ(entries[0]["type"].asString(), "ApplicationDataItem");

    const Json::Value stored = readFile(folder, itemId + ".json")["data"][0];
    EXPECT_EQ(stored["type"].asString(), "ApplicationDataItem");
    EXPECT_EQ(stored["attributes"]["Name"].asString(), "DisplayUnits");
    EXPECT_EQ(stored["attributes"]["Value"]["length"].asString(), "mm");
}

namespace {

// The object JSON of a stored file: id, type, attributes and, when given, relationships.
std::string objectJson(const std::string& id, const std::string& type, const std::string& attributes,
                       const std::string& relationships = "")
{
    std::string json = "{\"id\": \"" + id + "\", \"type\": \"" + type + "\", \"attributes\": {" + attributes + "}";
    if (!relationships.empty()) {
        json += ", \"relationships\": {" + relationships + "}";
    }
    return json + "}";
}

// A relationship member "key" naming the given (id, type) objects.
std::string relationship(const std::string& key, const std::vector<std::pair<std::string, std::string>>& targets)
{
    std::string json = "\"" + key + "\": {\"data\": [";
    for (std::size_t i = 0; i < targets.size(); ++i) {
        json += (i > 0 ? ", " : "") + std::string("{\"id\": \"") + targets[i].first + "\", \"type\": \"" +
                targets[i].second + "\"}";
    }
    return json + "]}";
}

// A project written by a newer version: an owner whose relationship lists a known object and one of
// a class this library does not have, with data of its own.
struct NewerProject {
    TempFolder folder;
    std::string ownerId = "5b0f0c1e-1111-4aaa-8bbb-000000000001";
    std::string knownId = "5b0f0c1e-1111-4aaa-8bbb-000000000002";
    std::string unknownId = "5b0f0c1e-1111-4aaa-8bbb-000000000003";

    void writeObject(const std::string& id, const std::string& json) const
    {
        folder.write(id + ".json", "{\"data\": [" + json + "]}");
    }

    struct Stored {
        const char* type;
        const char* attributes;
    };

    // The owner, whose relationship key lists one element of a known type and then one of a type
    // this library does not know, and the two elements.
    void writeOwnerOfKnownAndUnknown(const Stored& owner, const char* key, const Stored& known,
                                     const Stored& unknown) const
    {
        writeObject(ownerId, objectJson(ownerId, owner.type, owner.attributes,
                                        relationship(key, {{knownId, known.type}, {unknownId, unknown.type}})));
        writeObject(knownId, objectJson(knownId, known.type, known.attributes));
        writeObject(unknownId, objectJson(unknownId, unknown.type, unknown.attributes));
    }

    // Reads the owner from the project folder.
    template <class T>
    int loadOwner(T& owner, MessageLog& log) const
    {
        LumarekUniqueId id;
        EXPECT_TRUE(id.assign(ownerId));
        return load(owner, id, folder, eFilePerObject, log);
    }
};

// Saves root into a fresh folder, where the folder comparison has every object written, and answers
// the stored object JSON of each id asked for.
std::vector<Json::Value> writtenBack(LumarekObject& root, const std::vector<std::string>& ids)
{
    TempFolder copy;
    MessageLog log;
    EXPECT_EQ(save(root, copy, eFilePerObject, log, eSaveCheckFolder), 0) << allMessages(log);
    std::vector<Json::Value> written;
    for (const std::string& id : ids) {
        written.push_back(readFile(copy, id + ".json")["data"][0]);
    }
    return written;
}

} // namespace

TEST(RoundTrip, MeshFieldsOfAnUnknownTypeAreKeptWithTheirDataAndWrittenBack)
{
    NewerProject project;
    project.writeOwnerOfKnownAndUnknown(
        {"UnstructuredMesh", "\"MeshType\": \"Unstructured\", \"Name\": \"Body\""}, "fields",
        {"MeshField", "\"Name\": \"Temperature\", \"Components\": 1, \"DataLocation\": 3"},
        {"CompressedMeshField", "\"Name\": \"Stress\", \"Components\": 6, \"CompressionLevel\": 9"});

    MessageLog log;
    UnstructuredMesh mesh;
    ASSERT_EQ(project.loadOwner(mesh, log), 0) << allMessages(log);
    EXPECT_TRUE(log.errors.empty()) << allMessages(log);
    ASSERT_EQ(mesh.Fields.elements.size(), 2u);
    EXPECT_EQ(mesh.Fields.elements[0]->Name, "Temperature");
    EXPECT_EQ(mesh.Fields.elements[0]->DataLocation, 3);
    const MeshField& kept = *mesh.Fields.elements[1];
    EXPECT_STREQ(kept.getTypeName(), "CompressedMeshField");
    EXPECT_EQ(kept.getId().toString(), project.unknownId);
    EXPECT_EQ(kept.Name, "Stress");
    EXPECT_EQ(kept.Components, 6);
    const std::string loadedAs = "Type 'CompressedMeshField' (" + project.unknownId +
                                 ") is unknown for LumarekDataModel library version 14.160.5. Object has been loaded "
                                 "as 'MeshField' type, unknown data will not be modified. Object id: '" +
                                 project.ownerId + "'";
    bool noted = false;
    for (const LumarekMessage& message : log.infos) {
        noted = noted || (message.code == 3 && message.text == loadedAs &&
                          message.typeName == "LumarekObjectsArray<MeshField>");
    }
    EXPECT_TRUE(noted) << allMessages(log);

    const std::vector<Json::Value> back = writtenBack(mesh, {project.unknownId, project.ownerId});
    const Json::Value& written = back[0];
    EXPECT_EQ(written["type"].asString(), "CompressedMeshField");
    EXPECT_EQ(written["attributes"]["Name"].asString(), "Stress");
    EXPECT_EQ(written["attributes"]["CompressionLevel"].asInt(), 9) << written.toStyledString();
    const Json::Value& owner = back[1];
    const Json::Value& entries = owner["relationships"]["fields"]["data"];
    ASSERT_EQ(entries.size(), 2u) << owner.toStyledString();
    EXPECT_EQ(entries[1]["type"].asString(), "CompressedMeshField");
    EXPECT_EQ(entries[1]["id"].asString(), project.unknownId);
}

TEST(RoundTrip, ApplicationDataItemsOfAnUnknownTypeAreKeptAndWrittenBack)
{
    NewerProject project;
    project.writeOwnerOfKnownAndUnknown(
        {"ApplicationData", "\"Name\": \"Annotations\""}, "data",
        {"ApplicationDataItem", "\"Name\": \"Units\", \"Value\": {\"length\": \"mm\"}"},
        {"SignedApplicationDataItem", "\"Name\": \"Signed\", \"Value\": 42, \"Signature\": \"abc\""});

    MessageLog log;
    ApplicationData record;
    ASSERT_EQ(project.loadOwner(record, log), 0) << allMessages(log);
    ASSERT_EQ(record.Data.elements.size(), 2u);
    EXPECT_EQ(record.Data.elements[0]->Name, "Units");
    EXPECT_EQ((*record.Data.elements[0]->Value.getValue())["length"].asString(), "mm");
    EXPECT_STREQ(record.Data.elements[1]->getTypeName(), "SignedApplicationDataItem");
    EXPECT_EQ(record.Data.elements[1]->Value.getValue()->asInt(), 42);

    const Json::Value written = writtenBack(record, {project.unknownId})[0];
    EXPECT_EQ(written["type"].asString(), "SignedApplicationDataItem");
    EXPECT_EQ(written["attributes"]["Signature"].asString(), "abc") << written.toStyledString();
    EXPECT_EQ(written["attributes"]["Value"].asInt(), 42);
}

TEST(RoundTrip, KeysAreWrittenExactlyAsTheTablesHoldThem)
{
    TempFolder folder;
    MessageLog log;
    TotalHeatGenerationLoad heat;
    heat.Magnitude = 12.5;
    ASSERT_EQ(save(heat, folder, eFilePerObject, log), 0) << allMessages(log);
    const Json::Value heatJson = readFile(folder, heat.getId().toString() + ".json")["data"][0];
    EXPECT_EQ(heatJson["type"].asString(), "TotalHeatGenerationLoad");
    EXPECT_EQ(heatJson["attributes"]["Magnitude "].asDouble(), 12.5) << heatJson.toStyledString();
    EXPECT_FALSE(heatJson["attributes"].isMember("Magnitude"));
    EXPECT_EQ(heatJson["attributes"]["LoadType"].asString(), "TotalHeatGeneration");
    EXPECT_EQ(heatJson["attributes"]["Type"].asString(), "Load");

    StructuredMesh mesh;
    ASSERT_EQ(save(mesh, folder, eFilePerObject, log), 0) << allMessages(log);
    const Json::Value meshJson = readFile(folder, mesh.getId().toString() + ".json")["data"][0];
    EXPECT_EQ(meshJson["attributes"]["ElementType"].asString(), "Undefined") << meshJson.toStyledString();
    EXPECT_EQ(meshJson["attributes"]["MeshType"].asString(), "Structured");
}

TEST(RoundTrip, AnAttributeWithoutTheTrailingBlankIsNotTheMagnitude)
{
    NewerProject project;
    project.writeObject(project.ownerId, objectJson(project.ownerId, "TotalHeatGenerationLoad",
                                                    "\"Magnitude\": 3.0, \"Magnitude \": 4.0"));
    MessageLog log;
    TotalHeatGenerationLoad heat;
    ASSERT_EQ(project.loadOwner(heat, log), 0) << allMessages(log);
    EXPECT_EQ(heat.Magnitude, 4.0);
    ASSERT_EQ(log.infos.size(), 1u) << allMessages(log);
    EXPECT_EQ(log.infos[0].code, 3);
    EXPECT_NE(log.infos[0].text.find("(Magnitude)"), std::string::npos) << log.infos[0].text;
}
