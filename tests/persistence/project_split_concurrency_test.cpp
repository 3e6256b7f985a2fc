#include <gtest/gtest.h>

#include <string>
#include <utility>

#include <json/value.h>

#include "datamodel/core/LoadContext.h"
#include "datamodel/core/ResultCodes.h"
#include "ldm/ProjectFileParsing.h"
#include "ldm/ProjectLoading.h"
#include "support/ProjectTexts.h"
#include "tests/core/TempFolder.h"

// Large single-file projects: their objects are parsed, and freed again, on several threads.
namespace {

using namespace LumarekDataModel;
using namespace ProjectTexts;

void writeProject(const TempFolder& folder, const std::string& text) { folder.write(Ka::Ldm::kProjectFileName, text); }

// A large project, read through the load as a host reads it: the same entries as the whole parse
// gives, the first of two objects with one id kept, and an error where the whole parse finds one.
TEST(ProjectSplit, LargeProjectLoadsAsTheWholeParseWould)
{
    std::string text = projectText(12000);
    ASSERT_GT(text.size(), Ka::Ldm::kParallelParseFrom);
    const std::string repeated = ",\n\t\t{\"id\": \"100005\", \"type\": \"Leaf\", \"attributes\": {\"Name\": \"late\"}}";
    text.insert(text.rfind("\n\t]"), repeated);

    TempFolder folder;
    writeProject(folder, text);
    LoadContext context;
    ASSERT_EQ(Ka::Ldm::createLoadContext(folder.path(), eSingleFile, context), eOk);
    const Json::Value whole = wholeData(text);
    ASSERT_EQ(context.jsonCache.size(), whole.size() - 1);
    for (const Json::Value& object : whole) {
        const auto found = context.jsonCache.find(object["id"].asString());
        ASSERT_NE(found, context.jsonCache.end());
        if (object["attributes"]["Name"].asString() != "late") {
            EXPECT_EQ(found->second, object);
        }
    }
    EXPECT_EQ(context.jsonCache["100005"]["attributes"]["Name"].asString(), "n5");

    for (const std::string& broken : {text.substr(0, text.size() - 40), text + "x"}) {
        writeProject(folder, broken);
        LoadContext failed;
        EXPECT_EQ(Ka::Ldm::createLoadContext(folder.path(), eSingleFile, failed),
                  wholeData(broken).isNull() ? eErrorSyntax : eOk);
    }
}

// The values freed in parsed order belong to the context that holds the map: copies, moves and
// assignments each free their own, once, and a map changed behind the context frees itself.
TEST(ProjectSplit, ContextsFreeTheirParsedValuesOnce)
{
    TempFolder folder;
    writeProject(folder, projectText(12000));
    LoadContext loaded;
    ASSERT_EQ(Ka::Ldm::createLoadContext(folder.path(), eSingleFile, loaded), eOk);
    const std::size_t size = loaded.jsonCache.size();
    {
        LoadContext copy(loaded);
        LoadContext moved(std::move(copy));
        EXPECT_EQ(moved.jsonCache.size(), size);
        LoadContext assigned;
        assigned = loaded;
        assigned = std::move(moved);
        EXPECT_EQ(assigned.jsonCache["100007"]["attributes"]["Name"].asString(), "n7");
    }
    EXPECT_EQ(loaded.jsonCache["100007"]["attributes"]["Name"].asString(), "n7");

    LoadContext changed;
    ASSERT_EQ(Ka::Ldm::createLoadContext(folder.path(), eSingleFile, changed), eOk);
    changed.jsonCache.erase("100003");
    changed.jsonCache.erase(changed.jsonCache.begin());
    changed.jsonCache["new"] = Json::Value(1);
    LoadContext refilled;
    ASSERT_EQ(Ka::Ldm::createLoadContext(folder.path(), eSingleFile, refilled), eOk);
    refilled = LoadContext(folder.path(), eSingleFile);
    EXPECT_TRUE(refilled.jsonCache.empty());
}

} // namespace
