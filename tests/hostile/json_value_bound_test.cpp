// The memory a load's parse takes is bounded by the values a text holds, not by its bytes: a text of
// numbers alone takes some fifty times its size in the JSON library's document, a real project a
// few times. Each row lowers the bound so that a small file shows what a large one would do.

#include <string>

#include <gtest/gtest.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/ResultCodes.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectFileParsing.h"
#include "ldm/ProjectLoading.h"
#include "tests/core/TempFolder.h"

namespace {

using namespace LumarekDataModel;

const char* const kRoot = "0b1e0c7a-5d1f-4a52-9c8e-00000000000b";

// Lowers the bound for one test.
class ValueBound {
public:
    explicit ValueBound(std::size_t values) : before_(jsonValueLimit()) { setJsonValueLimit(values); }
    ~ValueBound() { setJsonValueLimit(before_); }
    ValueBound(const ValueBound&) = delete;
    ValueBound& operator=(const ValueBound&) = delete;

private:
    std::size_t before_;
};

std::string joined(const std::string& element, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += (i == 0 ? "" : ",") + element;
    }
    return text;
}

// The file of the root, an item whose "Value" is the JSON text given.
std::string objectWith(const std::string& value)
{
    return std::string(R"({"data": [{"id": ")") + kRoot + R"(", "type": "ApplicationDataItem", "attributes": )"
        + R"({"Name": "item", "Value": )" + value + "}}]}";
}

int loadRoot(const TempFolder& folder, EStorageMode mode)
{
    LoadContext context;
    const int prepared = Ka::Ldm::createLoadContext(folder.path(), mode, context);
    if (prepared != eOk) {
        return prepared;
    }
    ApplicationDataItem item;
    LumarekUniqueId id = LumarekUniqueId::Undefined();
    id.assign(kRoot);
    MessageLog log;
    return Ka::Ldm::readObject(context, item, id, &log, LoadOptions());
}

struct Row {
    const char* name;
    EStorageMode mode;
    std::string value; // the root's "Value"
    int expected;
};

class JsonValueBound : public ::testing::TestWithParam<Row> {};

TEST_P(JsonValueBound, ATextOfMoreValuesThanTheBoundIsRefusedBeforeItIsParsed)
{
    const Row& row = GetParam();
    const ValueBound bound(10000);
    TempFolder folder;
    folder.write(row.mode == eSingleFile ? "project.json" : std::string(kRoot) + ".json", objectWith(row.value));
    EXPECT_EQ(loadRoot(folder, row.mode), row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, JsonValueBound,
    ::testing::Values(Row{"NumbersWithinTheBound", eFilePerObject, "[" + joined("1", 9000) + "]", eOk},
                      Row{"NumbersBeyondTheBound", eFilePerObject, "[" + joined("1", 20000) + "]", eErrorLoadTooLarge},
                      Row{"EmptyArraysBeyondTheBound", eFilePerObject, "[" + joined("[]", 6000) + "]",
                          eErrorLoadTooLarge},
                      Row{"NumbersBeyondTheBoundInOneFile", eSingleFile, "[" + joined("1", 20000) + "]",
                          eErrorLoadTooLarge},
                      // A string's commas are no values: one text of many commas is one value.
                      Row{"CommasInAText", eFilePerObject, "\"" + joined("a", 50000) + "\"", eOk},
                      Row{"BracketsInAText", eSingleFile, "\"" + std::string(50000, '[') + "\"", eOk}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// A project.json large enough to be parsed on several threads is counted on the way: the bound
// holds there too, and a project within it loads.
TEST(JsonValueBoundOfALargeProjectFile, HoldsWhenTheObjectsAreParsedOnSeveralThreads)
{
    TempFolder folder;
    ApplicationData root;
    for (int i = 0; i < 4000; ++i) {
        ApplicationDataItem item;
        item.setName("Item" + std::to_string(i));
        item.setValue(LumarekJson(Json::Value(i)));
        root.Data.add(item);
    }
    MessageLog log;
    Ka::Ldm::JsonProjectWriter writer(folder.path(), eSingleFile, 0);
    ASSERT_EQ(writer.save(root, &log), eOk);
    const std::string text = folder.read("project.json");
    Ka::Ldm::DataElementsParse elements;
    ASSERT_TRUE(elements.find(text.data(), text.data() + text.size())) << "not the several-threads parse";

    LoadContext loaded;
    EXPECT_EQ(Ka::Ldm::createLoadContext(folder.path(), eSingleFile, loaded), eOk);
    const ValueBound bound(elements.values() - 1);
    LoadContext refused;
    EXPECT_EQ(Ka::Ldm::createLoadContext(folder.path(), eSingleFile, refused), eErrorLoadTooLarge);
}

} // namespace
