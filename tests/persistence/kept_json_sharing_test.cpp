// What an object keeps of its JSON (a raw-JSON member, the data of a newer version) is shared
// with the load context's cache instead of copied: the cache keeps what was read whatever the
// object changes, two objects read from one entry never share, and what is shared outlives the
// context, moved or assigned over.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <json/value.h>

#include "datamodel/classes/ApplicationDataItem.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/ResultCodes.h"
#include "ldm/JsonProjectWriter.h"
#include "ldm/ProjectLoading.h"
#include "support/PersistenceFixtures.h"
#include "tests/core/TempFolder.h"

namespace {

using namespace PersistenceFixtures;

const char* const kItem = "5d0c1a2e-8f3b-4c6d-9e7f-0a1b2c3d4e5f";

Json::Value numbers(int count)
{
    Json::Value list(Json::arrayValue);
    for (int i = 0; i < count; ++i) {
        list.append(i);
    }
    return list;
}

// An item whose Value holds count numbers, with one attribute of a newer version when asked.
Json::Value itemJson(int count, bool newerAttribute)
{
    Json::Value object;
    object["id"] = kItem;
    object["type"] = "ApplicationDataItem";
    object["attributes"]["Name"] = "kept";
    object["attributes"]["Value"] = numbers(count);
    if (newerAttribute) {
        object["attributes"]["Future"] = "from a newer version";
    }
    return object;
}

LoadContext contextWith(const Json::Value& object)
{
    LoadContext context("", eSingleFile);
    context.jsonCache[object["id"].asString()] = object;
    return context;
}

void read(LoadContext& context, ApplicationDataItem& item)
{
    MessageLog log;
    ASSERT_EQ(Ka::Ldm::readObject(context, item, makeId(kItem), &log, LoadOptions()), eOk);
}

const Json::Value& cachedValue(LoadContext& context)
{
    return context.jsonCache.at(kItem)["attributes"]["Value"];
}

TEST(KeptJsonSharing, ALargeMemberIsTheCachesOwnAndAChangeCopiesItFirst)
{
    LoadContext context = contextWith(itemJson(100, false));
    ApplicationDataItem item;
    read(context, item);
    EXPECT_TRUE(item.Value.isShared());
    EXPECT_EQ(&item.Value.value(), &cachedValue(context)) << "the member was copied out of the cache";

    item.Value.getValue()->append(100);
    EXPECT_FALSE(item.Value.isShared());
    EXPECT_EQ(item.Value.value().size(), 101u);
    EXPECT_EQ(cachedValue(context), numbers(100)) << "a change of the member reached the cache";
}

TEST(KeptJsonSharing, TwoObjectsReadFromOneEntryEachHaveTheirOwnValue)
{
    LoadContext context = contextWith(itemJson(100, true));
    ApplicationDataItem first;
    ApplicationDataItem second;
    read(context, first);
    read(context, second);
    EXPECT_TRUE(first.Value.isShared());
    EXPECT_FALSE(second.Value.isShared());
    EXPECT_FALSE(second.forwardData.isShared());
    EXPECT_EQ(second.Value.value(), numbers(100));
    EXPECT_EQ(second.forwardData.value(), itemJson(100, true));

    context = LoadContext();
    (*second.Value.getValue())[0u] = -1;
    (*second.forwardData.getValue())["attributes"]["Future"] = "changed";
    EXPECT_EQ(first.Value.value(), numbers(100));
    EXPECT_EQ(first.forwardData.value(), itemJson(100, true));
}

// A value of one element and JSON that is no entry of the cache are copied: a share would cost
// more than the copy.
TEST(KeptJsonSharing, OneValueMembersAndJsonOutsideTheCacheAreCopied)
{
    LoadContext context = contextWith(itemJson(1, false));
    ApplicationDataItem item;
    read(context, item);
    EXPECT_FALSE(item.Value.isShared());
    EXPECT_EQ(item.Value.value(), numbers(1));

    const Json::Value outside = itemJson(100, true);
    ApplicationDataItem fromOutside;
    MessageLog log;
    const LoadOptions options;
    ASSERT_EQ(fromOutside.read(context, LumarekJson::viewOf(outside), &log, &options), eOk);
    EXPECT_FALSE(fromOutside.Value.isShared());
    EXPECT_FALSE(fromOutside.forwardData.isShared());
    EXPECT_EQ(fromOutside.Value.value(), numbers(100));
}

// The one part an object keeps of an entry is all that stays of it once the context goes; it is
// then the object's own, changed in place, and what it reads is what was read.
TEST(KeptJsonSharing, ASmallMemberKeptAloneMovesOutOfTheCacheWhenTheContextGoes)
{
    ApplicationDataItem item;
    {
        LoadContext context = contextWith(itemJson(3, false));
        read(context, item);
        ASSERT_TRUE(item.Value.isShared());
        EXPECT_EQ(&item.Value.value(), &cachedValue(context));
        EXPECT_FALSE(item.forwardData.isShared());
    }
    EXPECT_EQ(item.Value.value(), numbers(3));
    Json::Value* inPlace = item.Value.getValue();
    EXPECT_EQ(inPlace, &item.Value.value());
    inPlace->append(3);
    EXPECT_EQ(item.Value.value(), numbers(4));

    const LumarekJson copy(item.Value);
    EXPECT_FALSE(copy.isShared());
    EXPECT_EQ(copy.value(), numbers(4));
}

TEST(KeptJsonSharing, WhatIsSharedOutlivesTheContextMovedOrAssignedOver)
{
    for (const int ending : {0, 1, 2}) {
        ApplicationDataItem item;
        {
            LoadContext context = contextWith(itemJson(100, true));
            read(context, item);
            ASSERT_TRUE(item.forwardData.isShared());
            if (ending == 1) {
                LoadContext moved(std::move(context));
                moved = LoadContext();
            } else if (ending == 2) {
                LoadContext assigned;
                assigned = std::move(context);
                context = LoadContext();
            }
        }
        EXPECT_EQ(item.Value.value(), numbers(100)) << "ending " << ending;
        EXPECT_EQ(item.forwardData.value(), itemJson(100, true)) << "ending " << ending;
        // Nobody else holds the value now: it is changed in place.
        Json::Value* inPlace = item.Value.getValue();
        EXPECT_EQ(inPlace, &item.Value.value()) << "ending " << ending;
        EXPECT_TRUE(item.Value.isShared()) << "ending " << ending;
    }
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes a save writes of the item read from the folder: with the context still there (what
// the object keeps is copied on the first change) or gone (it is then the object's alone).
std::string savedAgain(const TempFolder& from, const TempFolder& to, bool contextKept)
{
    auto context = std::make_unique<LoadContext>();
    EXPECT_EQ(Ka::Ldm::createLoadContext(from.path(), eSingleFile, *context), eOk);
    ApplicationDataItem item;
    read(*context, item);
    if (!contextKept) {
        context.reset();
    }
    MessageLog log;
    Ka::Ldm::JsonProjectWriter writer(to.path(), eSingleFile, 0);
    EXPECT_EQ(writer.save(item, &log), eOk);
    return readAll(to.file("project.json"));
}

TEST(KeptJsonSharing, ASaveWritesWhatWasKeptWhetherTheContextIsThereOrGone)
{
    // The whole entry kept with a member, and a member kept alone.
    for (const bool newer : {true, false}) {
        TempFolder from;
        Json::Value project;
        project["data"].append(itemJson(100, newer));
        from.write("project.json", project.toStyledString());
        TempFolder kept;
        TempFolder gone;
        const std::string withContext = savedAgain(from, kept, true);
        EXPECT_EQ(withContext.find("from a newer version") != std::string::npos, newer) << withContext;
        EXPECT_NE(withContext.find("99"), std::string::npos) << withContext;
        EXPECT_EQ(savedAgain(from, gone, false), withContext) << "newer " << newer;
    }
}

} // namespace
