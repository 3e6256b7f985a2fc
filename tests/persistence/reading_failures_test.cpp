/*
 * Reads objects from JSON files written to temporary folders and checks the result codes, the
 * logged texts and the values that arrive. A table of rows drives one parameterised test of
 * failing and partly understood reads, while separate tests cover accepted values, a refused
 * direct read, the context's look-ups and the reporting of unknown keys. In each test that uses
 * files, they are written first, then a LoadContext opened on the folder finds them by object id,
 * and the read takes its values from that JSON.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/MessageTexts.h"
#include "datamodel/core/ResultCodes.h"
#include "ldm/ProjectLoading.h"
#include "platform/os/FileSystem.h"
#include "support/PersistenceFixtures.h"
#include "tests/core/TempFolder.h"

namespace {

using namespace PersistenceFixtures;

// One row of the table: the files to write, how the read is started, and the code and texts it
// must give. The name also ends the generated test's name, so it must be unique and made of
// letters and digits.
struct ReadCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files; // file name, content
    std::string json;     // read with this JSON; empty: read object "p1" from the folder
    EStorageMode mode;
    int code;
    std::vector<std::string> texts; // errors, then warnings, then notes
};

// Gives the text of a file holding one Sample with the id "p1". Both arguments are pasted in as
// they are, so each must be a complete JSON object: {"Count": 3.5} becomes the value of
// "attributes", and "relationships" is {} unless the caller gives another.
std::string sampleFile(const std::string& attributes, const std::string& relationships = "{}")
{
    return R"({"data": [{"id": "p1", "type": "Sample", "attributes": )" + attributes + R"(, "relationships": )"
        + relationships + "}]}";
}

class ReadFailures : public ::testing::TestWithParam<ReadCase> {};

// Runs one row by one of two routes. A row without JSON takes "p1" from the folder and reads it; a
// row with JSON hands that to read directly, and when it holds only an id such as "x1", the read
// itself has to find the object.
TEST_P(ReadFailures, ReportTheCodeAndText)
{
    const ReadCase& c = GetParam();
    TempFolder folder;
    for (const auto& file : c.files) {
        folder.write(file.first, file.second);
    }
    LoadContext context(folder.path(), c.mode);
    Sample sample;
    // Taken before the read, so that the check at the end compares with the state of an untouched
    // object.
    const EObjectState before = sample.state;
    MessageLog log;
    const LoadOptions options;
    int code = 0;
    if (c.json.empty()) {
        LumarekUniqueId id = LumarekUniqueId::Undefined();
        id.assign("p1");
        LumarekJson json;
        // The look-up has to succeed before the read starts, so a failure code expected by the row
        // can only come from reading the properties, not from fetching the file.
        ASSERT_EQ(context.getObjectJson(id, json), eOk);
        code = sample.read(context, json, &log, &options);
    } else {
        code = sample.read(context, LumarekJson(parseJson(c.json)), &log, &options);
    }
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(messageTexts(log), c.texts);
    // Rows that end in eOk with a note are left out here, because only an error has to leave the
    // state as it was.
    if (getMessageSeverity(code) == eError) {
        EXPECT_EQ(sample.state, before) << "a failed read leaves the state";
    }
}

// These notes are compared as whole texts, library version included, so a change of the version or
// of the wording has to be made here too.
const std::string kEnumNote = "Enum 'Kind' contains value 'Nope' that is unknown for LumarekDataModel library version "
                              "14.160.5. Object has been loaded, but unknown data will not be accessible. Object id : 'p1'";
// The list names the unknown attribute first and the unknown relationship key after it. The row's
// third key, "ignored", whose entry is of type "Sv.Bool", is not listed.
const std::string kUnknownNote =
    "Type 'Sample' contains (Future, futurelink) properties that are unknown for LumarekDataModel library version "
    "14.160.5. Object has been loaded but unknown data will be not accessible. Object id: 'p1'";
const std::string kLaterNote =
    "Type 'Sample' contains (later) properties that are unknown for LumarekDataModel library version "
    "14.160.5. Object has been loaded but unknown data will be not accessible. Object id: 'p1'";

// The overflow rows sit one step outside their range: 2147483648 is one above the largest 32-bit
// integer, 128 one above the largest signed 8-bit value and 65536 one above the largest unsigned
// 16-bit value. Text and booleans are refused for integers as well. SingleFileNotCached does write
// x1.json, yet expects eErrorObjectNotInProject, because in that mode an object's own file is not
// looked for. For embedded objects the text about the object itself comes before the one naming
// the property, "p1: Child".
INSTANTIATE_TEST_SUITE_P(
    Rows, ReadFailures,
    ::testing::Values(
        ReadCase{"NoId", {}, R"({"attributes": {}})", eFilePerObject, eErrorUndefinedObjectId,
                 {"Cannot load .json", "Forward members check failed for .json"}},
        ReadCase{"MissingFile", {}, R"({"id": "x1"})", eFilePerObject, eErrorObjectFileNotFound,
                 {"Cannot load x1.json", "Forward members check failed for x1.json"}},
        ReadCase{"UnparsableFile", {{"x1.json", "{\"data\": ["}}, R"({"id": "x1"})", eFilePerObject, eErrorReadFailed,
                 {"Cannot load x1.json", "Forward members check failed for x1.json"}},
        ReadCase{"EmptyData", {{"x1.json", "{\"data\": []}"}}, R"({"id": "x1"})", eFilePerObject, eErrorSyntax,
                 {"Cannot load x1.json", "Forward members check failed for x1.json"}},
        ReadCase{"NullFirstElement", {{"x1.json", "{\"data\": [null, {\"id\": \"x1\"}]}"}}, R"({"id": "x1"})",
                 eFilePerObject, eErrorSyntax, {"Cannot load x1.json", "Forward members check failed for x1.json"}},
        ReadCase{"UnparsableRelationshipsFile",
                 {{"x1.json", "{\"data\": [{\"id\": \"x1\"}]}"}, {"x1.relationships.json", "nope"}}, R"({"id": "x1"})",
                 eFilePerObject, eErrorReadFailed, {"Cannot load x1.json", "Forward members check failed for x1.json"}},
        ReadCase{"SingleFileNotCached", {{"x1.json", "{\"data\": [{\"id\": \"x1\"}]}"}}, R"({"id": "x1"})", eSingleFile,
                 eErrorObjectNotInProject, {"Cannot load x1.json", "Forward members check failed for x1.json"}},
        ReadCase{"IntegerFraction", {{"p1.json", sampleFile(R"({"Count": 3.5})")}}, "", eFilePerObject,
                 eErrorIntegerValue, {"p1: Count"}},
        ReadCase{"IntegerText", {{"p1.json", sampleFile(R"({"Count": "3"})")}}, "", eFilePerObject, eErrorIntegerValue,
                 {"p1: Count"}},
        ReadCase{"IntegerBoolean", {{"p1.json", sampleFile(R"({"Count": true})")}}, "", eFilePerObject,
                 eErrorIntegerValue, {"p1: Count"}},
        ReadCase{"Int32Overflow", {{"p1.json", sampleFile(R"({"Count": 2147483648})")}}, "", eFilePerObject,
                 eErrorIntegerValue, {"p1: Count"}},
        ReadCase{"NegativeUnsigned", {{"p1.json", sampleFile(R"({"CountUnsigned": -1})")}}, "", eFilePerObject,
                 eErrorIntegerValue, {"p1: CountUnsigned"}},
        ReadCase{"Int8Overflow", {{"p1.json", sampleFile(R"({"Small": 128})")}}, "", eFilePerObject,
                 eErrorIntegerValue, {"p1: Small"}},
        ReadCase{"UInt16Overflow", {{"p1.json", sampleFile(R"({"ShortUnsigned": 65536})")}}, "", eFilePerObject,
                 eErrorIntegerValue, {"p1: ShortUnsigned"}},
        ReadCase{"DoubleText", {{"p1.json", sampleFile(R"({"Magnitude": "1.5"})")}}, "", eFilePerObject,
                 eErrorNotANumber, {"p1: Magnitude"}},
        ReadCase{"InvalidIdProperty", {{"p1.json", sampleFile(R"({"Reference": "not an id"})")}}, "", eFilePerObject,
                 eErrorInvalidObjectId, {"p1: Reference"}},
        ReadCase{"EmbeddedInvalidId",
                 {{"p1.json", sampleFile("{}", R"({"child": {"data": {"id": "bad_id", "type": "Leaf"}}})")}}, "",
                 eFilePerObject, eErrorInvalidObjectId, {"Invalid ObjectId: \"bad_id\"", "p1: Child"}},
        ReadCase{"EmbeddedMissing", {{"p1.json", sampleFile("{}", R"({"child": {"data": {"id": "l9", "type": "Leaf"}}})")}},
                 "", eFilePerObject, eErrorObjectFileNotFound, {"Cannot get object: \"l9.json\"", "p1: Child"}},
        ReadCase{"UnknownEnumName", {{"p1.json", sampleFile(R"({"Kind": "Nope"})")}}, "", eFilePerObject, eOk,
                 {kEnumNote}},
        ReadCase{"UnknownProperties",
                 {{"p1.json", sampleFile(R"({"Future": 1, "Text": "t"})",
                                         R"({"futurelink": {"data": [{"id": "q1", "type": "Thing"}]},
                                             "ignored": {"data": [{"id": "q1", "type": "Sv.Bool"}]}})")}},
                 "", eFilePerObject, eOk, {kUnknownNote}},
        // An unknown attribute whose name is also a relationship key is kept, and listed, once.
        ReadCase{"UnknownAttributeAlsoARelationshipKey",
                 {{"p1.json", sampleFile(R"({"later": 1})", R"({"later": {"data": [{"id": "q1", "type": "Thing"}]}})")}},
                 "", eFilePerObject, eOk, {kLaterNote}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// The counterpart of the failing rows: values whose JSON type differs from the property's but
// which are still accepted.
TEST(ReadEngine, AcceptedNumbersAndNullReal)
{
    TempFolder folder;
    // 3.0 has no fraction and so passes as the integer 3, where 3.5 is refused. 2147483648 fits
    // Big although it is too large for Count. The name for Kind is found in lower case and with
    // its type in front.
    folder.write("p1.json", sampleFile(R"({"Count": 3.0, "Big": 2147483648, "Magnitude": null, "Ratio": true,
                                           "Kind": "binaryvariabletype::bool", "Version": "1.2", "Flag": 1})"));
    LoadContext context(folder.path(), eFilePerObject);
    Sample sample;
    // Set beforehand so that a text overwritten or cleared by the unparsable version would show.
    sample.Version.text = "keep";
    MessageLog log;
    LumarekUniqueId id = LumarekUniqueId::Undefined();
    id.assign("p1");
    ASSERT_EQ(Ka::Ldm::readObject(context, sample, id, &log, LoadOptions()), eOk);
    EXPECT_EQ(sample.Count, 3);
    EXPECT_EQ(sample.Big, 2147483648LL);
    // NaN is not equal even to itself, so a null real has to be checked with isnan rather than by
    // comparison.
    EXPECT_TRUE(std::isnan(sample.Magnitude));
    EXPECT_EQ(sample.Ratio, 1.0f);
    EXPECT_EQ(sample.Kind.value, BinaryVariableType::eBool);
    EXPECT_EQ(sample.Version.text, "keep") << "a version that does not parse leaves the text";
    EXPECT_TRUE(sample.Flag);
    EXPECT_EQ(sample.getId().toString(), "p1");
}

// The context and the JSON are both empty, so the refusal depends on the type alone. It must log
// exactly one error, which also carries the type's name.
TEST(ReadEngine, BinarySerializerRefusesADirectRead)
{
    BinarySerializer binary;
    LoadContext context;
    MessageLog log;
    const LoadOptions options;
    EXPECT_EQ(binary.read(context, LumarekJson(), &log, &options), eErrorCannotLoad);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].text, "BinarySerializer is not LumarekUniqueObject, thus it cannot be loaded directly!");
    EXPECT_EQ(log.errors[0].typeName, "BinarySerializer");
}

TEST(LoadContext, ReadsAFileOnceAndMergesTheRelationshipsFile)
{
    TempFolder folder;
    folder.write("a1.json", R"({"data": [{"id": "a1", "relationships": {"own": {}}}]})");
    folder.write("a1.relationships.json", R"({"relationships": {"merged": {"data": []}}})");
    folder.write("b1.json", R"({"data": [{"id": "b1", "relationships": {"own": {}}}]})");
    folder.write("b1.relationships.json", R"({"relationships": null})");
    // The trailing backslash checks that a folder path ending in a separator still leads to the
    // files.
    LoadContext context(folder.path() + "\\", eFilePerObject);
    LumarekUniqueId a = LumarekUniqueId::Undefined();
    a.assign("a1");
    LumarekUniqueId b = LumarekUniqueId::Undefined();
    b.assign("b1");
    LumarekJson first;
    ASSERT_EQ(context.getObjectJson(a, first), eOk);
    // The object in the relationships file takes the place of the one in a1.json: "merged" is
    // there and "own" is gone. The relationships of b1 are asked for without fetching b1 first, so
    // this look-up has to load the file itself.
    EXPECT_TRUE(context.getRelationships(a).isMember("merged"));
    EXPECT_FALSE(context.getRelationships(a).isMember("own"));
    EXPECT_TRUE(context.getRelationships(b).isMember("own")) << "a null relationships member changes nothing";

    // The file now holds another id, so equal JSON from the second look-up shows that it came from
    // the context and not from the disk.
    folder.write("a1.json", R"({"data": [{"id": "changed"}]})");
    LumarekJson second;
    ASSERT_EQ(context.getObjectJson(a, second), eOk);
    EXPECT_EQ(*second.getValue(), *first.getValue());

    // An id without a file gives a null value here, with no code to check.
    LumarekUniqueId missing = LumarekUniqueId::Undefined();
    missing.assign("m1");
    EXPECT_TRUE(context.getRelationships(missing).isNull());
}

// The object x1 refers to z1, so the order is x1, z1, y1: what an object refers to comes before
// its next sibling. The entry with the id "no_good" adds nothing to the result.
TEST(CollectForwardRelatedObjects, GathersDepthFirst)
{
    TempFolder folder;
    writeObjectFile(folder.path(), "x1",
                    R"({"id": "x1", "relationships": {"r": {"data": [{"id": "z1", "type": "T"}]}}})");
    writeObjectFile(folder.path(), "y1", R"({"id": "y1"})");
    writeObjectFile(folder.path(), "z1", R"({"id": "z1"})");
    const Json::Value relationships = parseJson(
        R"({"m": {"data": [{"id": "x1", "type": "T"}, {"id": "y1", "type": "T"}, {"id": "no_good"}]}})");
    LoadContext context(folder.path(), eFilePerObject);
    Leaf leaf;
    const auto collected = collectForwardRelatedObjects(leaf, context, LumarekJson(relationships));
    ASSERT_EQ(collected.size(), 3u);
    EXPECT_EQ((*collected[0].getValue())["id"].asString(), "x1");
    EXPECT_EQ((*collected[1].getValue())["id"].asString(), "z1");
    EXPECT_EQ((*collected[2].getValue())["id"].asString(), "y1");
}

// A Sample whose class names its properties itself, as the data files do.
class SampleNamingItsOwn : public Sample {
public:
    // The type name stays "Sample", so the expected note differs between the rows only in its list
    // of keys.
    SampleNamingItsOwn() : Sample("Sample") {}
    // Replaces the names Sample gives instead of adding to them, so "TEXT" becomes unknown for
    // this class, while the stored "Colour" matches "colour".
    std::vector<std::string> getPropertyNames() const override { return {"colour"}; }
};

// The stored keys that a class does not know are reported: known is what the class's
// getPropertyNames gives, without regard to case, whether or not the class answers it itself.
TEST(ReadingFailures, UnknownKeysAreThoseTheClassDoesNotName)
{
    TempFolder folder;
    writeObjectFile(folder.path(), "p1",
                    R"({"id": "p1", "type": "Sample", "attributes": {"TEXT": "a", "Colour": 1, "Id": "p1"}})");
    LumarekUniqueId id = LumarekUniqueId::Undefined();
    id.assign("p1");
    // Each row owns a fresh object, since the read writes into it. The expected keys are in sorted
    // order, as JsonCpp keeps an object's members, not in the order of the file. Plain Sample is
    // read again last, so names carried over from the class in between would show.
    const struct {
        const char* name;
        std::unique_ptr<LumarekUniqueObject> object;
        std::vector<std::string> unknown;
    } cases[] = {
        // "Id" belongs to a base level, and those do not name it.
        {"names of its tables", std::make_unique<Sample>(), {"Colour", "Id"}},
        {"names of its own", std::make_unique<SampleNamingItsOwn>(), {"Id", "TEXT"}},
        {"names of its tables, again", std::make_unique<Sample>(), {"Colour", "Id"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadContext context(folder.path(), eFilePerObject);
        MessageLog log;
        ASSERT_EQ(Ka::Ldm::readObject(context, *c.object, id, &log, LoadOptions()), eOk);
        // Stops the test on an empty log, because front() on an empty vector is undefined
        // behaviour.
        ASSERT_FALSE(log.infos.empty());
        EXPECT_EQ(log.infos.front().text, MessageTexts::unknownProperties("Sample", c.unknown, "p1"));
        EXPECT_EQ(log.infos.front().code, eInfoUnknownData);
    }
}

} // namespace
