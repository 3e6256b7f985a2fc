// An owned JSON value: copies are deep, a view refers to a value held elsewhere until it is copied
// or assigned to, and an assignment from a part of the value itself keeps that part.

#include <gtest/gtest.h>
#include <json/value.h>

#include "datamodel/core/LumarekJson.h"

namespace CoreTests {
namespace {

using LumarekDataModel::LumarekJson;

Json::Value sample()
{
    Json::Value value(Json::objectValue);
    value["name"] = "mesh";
    value["inner"]["list"].append(1);
    value["inner"]["list"].append(2);
    return value;
}

TEST(LumarekJson, CopiesAreDeepAndEachKeepsItsOwnValue)
{
    LumarekJson first(sample());
    LumarekJson second(first);
    LumarekJson third;
    third = second;
    (*second.getValue())["name"] = "changed";
    (*third.getValue())["inner"]["list"].append(3);

    EXPECT_EQ((*first.getValue())["name"], "mesh");
    EXPECT_EQ((*first.getValue())["inner"]["list"].size(), 2u);
    EXPECT_EQ((*second.getValue())["name"], "changed");
    EXPECT_EQ((*third.getValue())["inner"]["list"].size(), 3u);
    EXPECT_NE(first.getValue(), second.getValue());
}

TEST(LumarekJson, AViewSeesItsValueUntilACopyOrAnAssignmentGivesItItsOwn)
{
    Json::Value held = sample();
    const LumarekJson view = LumarekJson::viewOf(held);
    EXPECT_EQ(view.getValue(), &held);

    LumarekJson copy(view);
    EXPECT_NE(copy.getValue(), &held);
    EXPECT_EQ(*copy.getValue(), held);

    LumarekJson assigned = LumarekJson::viewOf(held);
    assigned = LumarekJson(Json::Value("other"));
    EXPECT_EQ(*assigned.getValue(), "other");
    EXPECT_EQ(held, sample()) << "an assignment to a view wrote through to the viewed value";
}

TEST(LumarekJson, AssigningAViewOfItsOwnPartKeepsThatPart)
{
    LumarekJson json(sample());
    json = LumarekJson::viewOf((*json.getValue())["inner"]);
    EXPECT_EQ(*json.getValue(), sample()["inner"]);

    LumarekJson view = LumarekJson::viewOf(*json.getValue());
    json = view;
    EXPECT_EQ(*json.getValue(), sample()["inner"]);
}

TEST(LumarekJson, MembersAndElementsAreCopiesAndMissingOnesAreNull)
{
    const LumarekJson json(sample());
    LumarekJson inner = json["inner"];
    (*inner.getValue())["list"].append(9);
    EXPECT_EQ((*json.getValue())["inner"]["list"].size(), 2u);
    EXPECT_TRUE(json["absent"].isNull());
    EXPECT_EQ(inner["list"][1u].asString(), "2");
    EXPECT_TRUE(inner["list"][7u].isNull());
    EXPECT_FALSE(json.isMember("absent"));
    EXPECT_TRUE(json.isMember("name"));
}

} // namespace
} // namespace CoreTests
