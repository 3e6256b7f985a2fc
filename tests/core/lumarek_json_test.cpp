// An owned JSON value: copies are deep, a view refers to a value held elsewhere until it is copied
// or assigned to, and an assignment from a part of the value itself keeps that part.

#include <memory>
#include <utility>

#include <gtest/gtest.h>
#include <json/value.h>

#include "datamodel/core/LumarekJson.h"

namespace CoreTests {
namespace {

using LumarekDataModel::LumarekJson;
using LumarekDataModel::SharedJson;

// Builds a new value on each call, so a test can change its own and still compare with an
// untouched sample().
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
    // Different addresses show that the copy did not merely hold equal content at the time of the
    // check.
    EXPECT_NE(first.getValue(), second.getValue());
}

TEST(LumarekJson, AViewSeesItsValueUntilACopyOrAnAssignmentGivesItItsOwn)
{
    Json::Value held = sample();
    const LumarekJson view = LumarekJson::viewOf(held);
    // The address is compared, not the content: a view that had copied the value would still be
    // equal to it.
    EXPECT_EQ(view.getValue(), &held);

    LumarekJson copy(view);
    EXPECT_NE(copy.getValue(), &held);
    EXPECT_EQ(*copy.getValue(), held);

    LumarekJson assigned = LumarekJson::viewOf(held);
    // The target is itself a view, so the assignment must drop the reference and take an own value
    // instead of writing "other" into held.
    assigned = LumarekJson(Json::Value("other"));
    EXPECT_EQ(*assigned.getValue(), "other");
    EXPECT_EQ(held, sample()) << "an assignment to a view wrote through to the viewed value";
}

TEST(LumarekJson, AssigningAViewOfItsOwnPartKeepsThatPart)
{
    LumarekJson json(sample());
    // The source lies inside the value being replaced. The part has to be copied out before the
    // old value goes, or the copy would read destroyed memory; what remains is {"list": [1, 2]}.
    json = LumarekJson::viewOf((*json.getValue())["inner"]);
    EXPECT_EQ(*json.getValue(), sample()["inner"]);

    LumarekJson view = LumarekJson::viewOf(*json.getValue());
    // Here the view covers the whole value, so this is a self-assignment that a comparison of the
    // two LumarekJson addresses would not detect.
    json = view;
    EXPECT_EQ(*json.getValue(), sample()["inner"]);
}

TEST(LumarekJson, AViewHandedOverByMoveStillGivesItsOwnValue)
{
    Json::Value held = sample();
    LumarekJson member;
    // The temporary view picks the move assignment. Taking over its reference would tie the member
    // to held, which the change on the next line would reveal.
    member = LumarekJson::viewOf(held);
    held["name"] = "changed";
    EXPECT_EQ(member.value()["name"], "mesh") << "the member was left viewing a value it does not own";
}

// A shared value is read where the cache holds it until the cache hands it over; its parts stay
// where they were, copies own their value and moves keep sharing.
TEST(LumarekJson, ASharedValueIsReadInTheCacheUntilHandedOver)
{
    Json::Value cache = sample();
    const auto shared = std::make_shared<SharedJson>(cache);
    // A null part stands for the whole shared value.
    const LumarekJson whole = LumarekJson::sharedPart(shared, nullptr);
    LumarekJson inner = LumarekJson::sharedPart(shared, &cache["inner"]);
    EXPECT_EQ(&whole.value(), &cache);
    EXPECT_EQ(&inner.value(), &cache["inner"]);
    const LumarekJson copy(inner);
    EXPECT_FALSE(copy.isShared());
    const LumarekJson moved(std::move(inner));
    EXPECT_TRUE(moved.isShared());

    // The address must be taken before the hand-over: afterwards cache is null, and cache["inner"]
    // would add a new member to it.
    const Json::Value* innerPlace = &cache["inner"];
    shared->takeFromCache();
    EXPECT_TRUE(cache.isNull());
    EXPECT_EQ(whole.value(), sample());
    // The same address as before shows that the parts were moved along with the value and not
    // copied, so pointers into them stay valid.
    EXPECT_EQ(&moved.value(), innerPlace);
    EXPECT_EQ(moved.value(), sample()["inner"]);
    EXPECT_EQ(copy.value(), sample()["inner"]);
}

TEST(LumarekJson, MembersAndElementsAreCopiesAndMissingOnesAreNull)
{
    const LumarekJson json(sample());
    // The lookup returns a copy, so the append below reaches inner while the list in json keeps
    // its two elements.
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
