/*
 * Saves small object graphs through JsonProjectWriter into temporary folders, loads them back
 * through a load context, and compares both the stored JSON and the reloaded members. The
 * parameterised tests run once for one file per object and once for a single project file, and
 * storedObject hides that difference in layout. The id links the steps: an object is looked up,
 * and read again, under the id it was saved with. Data of unknown types takes a longer path, from
 * hand-written files through a load, a save into a second folder and another load.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "datamodel/core/FileUtilities.h"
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

const char* const kReferenceId = "0b7c8e2a-5d1f-4c3e-9a6b-2f4e8d1c7a90";

// The source folder must hold model.step by the time the sample is saved, because only the path is
// set here and the save takes the content from it.
void fillSample(Sample& sample, const std::string& sourceFolder)
{
    // The quotes and the tab need escaping in JSON, and the last two bytes are one UTF-8 character
    // that must come back as the same two bytes.
    sample.Text = "a \"quoted\" text\twith a tab and \xc3\xa9";
    sample.Kind.value = BinaryVariableType::eUInt64;
    sample.Flag = true;
    sample.Small = -7;
    sample.SmallUnsigned = 200;
    sample.Short = -300;
    sample.ShortUnsigned = 60000;
    sample.Count = -70000;
    // Above 2147483647, the largest signed 32-bit value, so passing it through a signed int would
    // change it.
    sample.CountUnsigned = 4000000000u;
    sample.Big = -5000000000000LL;
    // Above 9223372036854775807, the signed 64-bit maximum, yet within the unsigned range, so it
    // needs unsigned handling both ways.
    sample.BigUnsigned = 18000000000000000000ULL;
    // 0.1 has no exact binary form, so the written text needs enough digits to give the same float
    // again.
    sample.Ratio = 0.1f;
    // JSON has no NaN: the file gets null, and reading that null has to give NaN again.
    sample.Magnitude = std::numeric_limits<double>::quiet_NaN();
    Json::Value extra;
    extra["list"].append(1);
    extra["list"].append("two");
    // An explicit null member is different from a missing one, so the nested object must keep its
    // key.
    extra["nested"]["none"] = Json::Value();
    sample.Extra = LumarekJson(extra);
    sample.Reference.assign(kReferenceId);
    // The fields run from the second up to the year: 9, 8, 7, 6, 5, 2024 is stored as
    // 2024-05-06T07:08:09Z.
    sample.Created = LumarekDateTime{9, 8, 7, 6, 5, 2024};
    sample.Child.Name = "leaf";
    // Compared with exact equality after the reload, so the stored decimal must carry a double's
    // full precision.
    sample.Child.Weight = 1.0 / 3.0;
    sample.externalData["Group"]["Key"] = "Value";
    sample.Attachment.setSourcePath(joinPath(sourceFolder, "model.step"));
    // The save calls this with the path to fill; 0 reports success and -1 a failed write. It
    // captures nothing, so it stays valid after this function returns.
    sample.Component.serializer = [](const char* path) {
        return Ks::OS::writeFile(utf8ToWide(path), "serialized") ? 0 : -1;
    };
    sample.Data.data = std::make_unique<MemoryDataSource>("binary bytes");
    // The number reappears in the text file beside the data file: 7 gives "text 7: binary bytes".
    sample.Data.textOption = 7;
}

// Reads through a context of its own, so the values come from the folder and not from the save
// before. A failure to create the context is returned before the object is touched. The context
// ends with this call, so callers look at an object that has outlived it.
int reread(const std::string& folder, EStorageMode mode, LumarekObject& object, const LumarekUniqueId& id,
           MessageLog& log)
{
    LoadContext context;
    const int created = Ka::Ldm::createLoadContext(folder, mode, context);
    if (created != eOk) {
        return created;
    }
    return Ka::Ldm::readObject(context, object, id, &log, LoadOptions());
}

Json::Value readJson(const std::string& path)
{
    // Only the second half of the pair is passed on, so a failed read shows up only in the JSON
    // the caller then examines.
    return readJsonFile(path).second;
}

// The object JSON of an id in either storage mode.
Json::Value storedObject(const std::string& folder, EStorageMode mode, const std::string& id)
{
    // A file per object has the same "data" array as the project file, with the object as its
    // first entry.
    if (mode == eFilePerObject) {
        return readJson(joinPath(folder, id + ".json"))["data"][0u];
    }
    const Json::Value project = readJson(joinPath(folder, "project.json"));
    for (const Json::Value& object : project["data"]) {
        if (object["id"].asString() == id) {
            return object;
        }
    }
    // An id that is not found gives a null value; looking up members in it yields null again, so
    // the caller's expectation fails instead of the lookup.
    return Json::Value();
}

class RoundTrip : public ::testing::TestWithParam<EStorageMode> {};

TEST_P(RoundTrip, EveryValueKindEmbeddedObjectsAndDataFilesReadBackEqual)
{
    const EStorageMode mode = GetParam();
    TempFolder outside;
    // Kept outside the project folder, so a copy found inside the project can only come from the
    // save.
    outside.write("model.step", "geometry bytes");
    TempFolder project;
    Sample original;
    fillSample(original, outside.path());

    MessageLog saveLog;
    JsonProjectWriter writer(project.path(), mode, 0);
    ASSERT_EQ(writer.save(original, &saveLog, 1), eOk);
    EXPECT_TRUE(saveLog.errors.empty() && saveLog.warnings.empty());
    EXPECT_EQ(original.state, eSaved);

    const std::string id = original.getId().toString();
    const std::string attachmentId = original.Attachment.getId().toString();
    // A data file is named by its owner's id, ".file" and an extension: model.step becomes
    // <id>.file.step. These names are the same in both storage modes.
    EXPECT_EQ(project.read(attachmentId + ".file.step"), "geometry bytes");
    EXPECT_EQ(project.read(original.Component.getId().toString() + ".file.lumarek"), "serialized");
    EXPECT_EQ(project.read(id + ".file.lmk"), "binary bytes");
    EXPECT_EQ(project.read(id + ".file.lmk.txt"), "text 7: binary bytes");
    // The two layouts exclude each other: project.json exists only in single-file mode, <id>.json
    // only with one file per object.
    EXPECT_EQ(project.exists("project.json"), mode == eSingleFile);
    EXPECT_EQ(project.exists(id + ".json"), mode == eFilePerObject);

    const Json::Value stored = storedObject(project.path(), mode, id);
    EXPECT_TRUE(stored["attributes"]["Magnitude"].isNull()) << "NaN is written as null";
    EXPECT_EQ(stored["attributes"]["Kind"].asString(), "UInt64");
    EXPECT_EQ(stored["attributes"]["Created"].asString(), "2024-05-06T07:08:09Z");
    EXPECT_EQ(stored["attributes"]["Version"].asString(), "14.160.5");
    EXPECT_FALSE(stored["attributes"].isMember("OptionalReference")) << "equal to its default";
    EXPECT_EQ(stored["relationships"]["child"]["data"]["id"].asString(), original.Child.getId().toString());
    EXPECT_EQ(stored["relationships"]["externalfiles"]["data"][0u]["type"].asString(), "files");

    Sample copy;
    MessageLog readLog;
    ASSERT_EQ(reread(project.path(), mode, copy, original.getId(), readLog), eOk);
    EXPECT_TRUE(readLog.errors.empty() && readLog.warnings.empty() && readLog.infos.empty());
    EXPECT_TRUE(copy.isEqual(original, false, false));
    EXPECT_TRUE(copy.isEqual(original, false, true)) << "data files compared by content";
    EXPECT_EQ(copy.state, eLoaded);
    EXPECT_EQ(copy.storageMode, mode);
    EXPECT_EQ(copy.Text, original.Text);
    EXPECT_EQ(copy.BigUnsigned, original.BigUnsigned);
    // NaN is unequal even to itself, so an equality check would fail on a correct reload.
    EXPECT_TRUE(std::isnan(copy.Magnitude));
    EXPECT_EQ(copy.Child.Weight, 1.0 / 3.0);
    EXPECT_EQ(copy.Created.year, 2024);
    EXPECT_EQ(copy.Created.second, 9);
    EXPECT_EQ(copy.externalData, original.externalData);
    // After loading, the source is the project's own copy, no longer the file in the outside
    // folder.
    EXPECT_EQ(copy.Attachment.sourcePath, copy.Attachment.filePath);
    EXPECT_EQ(copy.Data.filePath, joinPath(project.path(), id + ".file.lmk"));
}

TEST_P(RoundTrip, ValueListTextIsSplicedAsItIs)
{
    const EStorageMode mode = GetParam();
    TempFolder project;
    Leaf leaf;

    // A save context that also hands over a value list, as a value array member does.
    class ListWriter : public JsonProjectWriter {
    public:
        using JsonProjectWriter::JsonProjectWriter;
        int writeObjectFile(LumarekUniqueObject& object, const std::string& typeName, MessageLog* messages) override
        {
            // Handed over before the base call, since that call writes out the object the list
            // belongs to.
            writeArrayText(object.getId(), "Values", "[\n\t\t\t1.5,\n\t\t\tnull,\n\t\t\t\"x\"\n\t\t]");
            return JsonProjectWriter::writeObjectFile(object, typeName, messages);
        }
    };
    MessageLog log;
    ListWriter writer(project.path(), mode, 0);
    ASSERT_EQ(writer.save(leaf, &log), eOk);
    const std::string text =
        project.read(mode == eSingleFile ? std::string("project.json") : leaf.getId().toString() + ".json");
    // Searches the raw text because parsing would drop the tabs and line breaks that have to
    // survive unchanged.
    EXPECT_NE(text.find("\"Values\": [\n\t\t\t1.5,\n\t\t\tnull,\n\t\t\t\"x\"\n\t\t]"), std::string::npos) << text;
    // Parsing as well shows that the spliced text leaves the file valid JSON.
    const Json::Value values = storedObject(project.path(), mode, leaf.getId().toString())["attributes"]["Values"];
    ASSERT_EQ(values.size(), 3u);
    EXPECT_TRUE(values[1u].isNull());
}

// Data this version does not know: an unknown attribute, an unknown enumeration name, an unknown
// relationship key with the objects it leads to, and a related object of an unknown type.
void writeForwardFixture(const TempFolder& folder)
{
    writeObjectFile(folder.path(), "s1",
                    R"({"id": "s1", "type": "Sample", "attributes": {"Text": "kept", "Kind": "FutureKind",
                        "FutureAttribute": {"x": 1}},
                        "relationships": {"futurelinks": {"data": [{"id": "f1", "type": "FutureThing"}]},
                                          "items": {"data": [{"id": "u1", "type": "FutureNode"}]}}})");
    // Reachable only through the unknown key of s1, and f2 only through this object, so both are
    // lost unless unknown links are followed further.
    writeObjectFile(folder.path(), "f1",
                    R"({"id": "f1", "type": "FutureThing", "attributes": {"A": 1},
                        "relationships": {"parts": {"data": [{"id": "f2", "type": "FuturePart"}]}}})");
    writeObjectFile(folder.path(), "f2", R"({"id": "f2", "type": "FuturePart", "attributes": {"B": 2}})");
    // Hangs on the known items key, so the list must hold an element for it although its type is
    // unknown.
    writeObjectFile(folder.path(), "u1",
                    R"({"id": "u1", "type": "FutureNode", "attributes": {"Label": "unknown", "FutureField": [1, 2]},
                        "relationships": {"subparts": {"data": [{"id": "u2", "type": "FuturePart"}]}}})");
    writeObjectFile(folder.path(), "u2", R"({"id": "u2", "type": "FuturePart", "attributes": {"C": 3}})");
}

// A Sample that also holds a list of nodes, to reach an object of an unknown type.
class SampleWithItems : public Sample {
public:
    SampleWithItems() : Sample("Sample") {}
    SampleWithItems(const SampleWithItems&) = default;
    // Stays "Sample", the type written in the fixture's s1 file.
    const char* getTypeName() const override { return "Sample"; }
    std::shared_ptr<LumarekObject> clone() const override
    {
        return std::shared_ptr<LumarekObject>(new SampleWithItems(*this));
    }
    void* getDataBase() override { return this; }
    PropertyTable getPropertyTable() const override { return getStaticPropertyTable(); }
    static PropertyTable getStaticPropertyTable();

    TestList Items;
};

LUMAREK_PROPERTY_TABLE_BEGIN
const PropertyDescriptor sampleWithItemsProperties[] = {
    LUMAREK_PROPERTY("Items", SampleWithItems, Items, ePropertyObjectsArray),
    LUMAREK_PROPERTY_TABLE_CLOSE,
};
LUMAREK_PROPERTY_TABLE_END

PropertyTable SampleWithItems::getStaticPropertyTable()
{
    // Holds only the row this class adds; the second part leads on to the rows of Sample.
    return {sampleWithItemsProperties, &Sample::getStaticPropertyTable};
}

// What the objects kept is written back whether the load's context is still there at the save or
// gone: the kept data is then the objects' own.
void checkUnknownDataWrittenBack(EStorageMode mode, bool contextGone)
{
    TempFolder source;
    writeForwardFixture(source);
    SampleWithItems sample;
    MessageLog log;
    auto context = std::make_unique<LoadContext>(source.path(), eFilePerObject);
    // A read with an undefined id must fail and leave the sample usable, as the same object is
    // loaded next.
    ASSERT_EQ(Ka::Ldm::readObject(*context, sample, LumarekUniqueId::Undefined(), &log, LoadOptions()),
              eErrorUndefinedObjectId);
    LumarekUniqueId id = LumarekUniqueId::Undefined();
    id.assign("s1");
    ASSERT_EQ(Ka::Ldm::readObject(*context, sample, id, &log, LoadOptions()), eOk);
    ASSERT_EQ(sample.Items.elements.size(), 1u);
    EXPECT_STREQ(sample.Items.elements[0]->getTypeName(), "FutureNode");
    EXPECT_STREQ(sample.Kind.toString(true), "FutureKind");
    if (contextGone) {
        context.reset();
    }

    TempFolder target;
    MessageLog saveLog;
    // The loaded objects are unmodified, so with one file per object it is the folder check that
    // gets them written into this new folder.
    JsonProjectWriter writer(target.path(), mode, eSaveCheckFolder);
    ASSERT_EQ(writer.save(sample, &saveLog), eOk);
    EXPECT_TRUE(saveLog.errors.empty());

    const Json::Value s1 = storedObject(target.path(), mode, "s1");
    EXPECT_EQ(s1["attributes"]["FutureAttribute"]["x"].asInt(), 1);
    EXPECT_EQ(s1["attributes"]["Kind"].asString(), "FutureKind");
    EXPECT_EQ(s1["attributes"]["Text"].asString(), "kept");
    EXPECT_EQ(s1["relationships"]["futurelinks"]["data"][0u]["id"].asString(), "f1");
    EXPECT_EQ(s1["relationships"]["items"]["data"][0u]["type"].asString(), "FutureNode");
    EXPECT_EQ(storedObject(target.path(), mode, "f1")["relationships"]["parts"]["data"][0u]["id"].asString(), "f2");
    EXPECT_EQ(storedObject(target.path(), mode, "f2")["attributes"]["B"].asInt(), 2);
    const Json::Value u1 = storedObject(target.path(), mode, "u1");
    EXPECT_EQ(u1["type"].asString(), "FutureNode");
    EXPECT_EQ(u1["attributes"]["FutureField"].size(), 2u);
    EXPECT_EQ(u1["attributes"]["Label"].asString(), "unknown");
    EXPECT_EQ(u1["relationships"]["subparts"]["data"][0u]["id"].asString(), "u2");
    EXPECT_EQ(storedObject(target.path(), mode, "u2")["attributes"]["C"].asInt(), 3);

    // And it survives a second round.
    SampleWithItems again;
    MessageLog againLog;
    ASSERT_EQ(reread(target.path(), mode, again, id, againLog), eOk);
    ASSERT_EQ(again.Items.elements.size(), 1u);
    EXPECT_STREQ(again.Items.elements[0]->getTypeName(), "FutureNode");
    EXPECT_FALSE(again.forwardData.isNull());
}

TEST_P(RoundTrip, UnknownDataIsWrittenBack)
{
    for (const bool contextGone : {false, true}) {
        SCOPED_TRACE(contextGone ? "context gone before the save" : "context kept through the save");
        // A failed ASSERT leaves only the helper, so the second case still runs.
        checkUnknownDataWrittenBack(GetParam(), contextGone);
    }
}

INSTANTIATE_TEST_SUITE_P(BothStorageModes, RoundTrip, ::testing::Values(eFilePerObject, eSingleFile),
                         [](const ::testing::TestParamInfo<EStorageMode>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // differ, hence a fixed word for each mode.
                             return info.param == eSingleFile ? std::string("SingleFile") : std::string("FilePerObject");
                         });

} // namespace
