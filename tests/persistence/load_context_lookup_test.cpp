/*
 * Fills load contexts by hand or from project folders and checks that a look-up by id gives the
 * JSON now held for that id. A small integer tag in the test JSON shows which entry was found, and
 * pointer comparisons against jsonCache show that it was found in place, not copied. The look-ups
 * are mixed with changes a remembered position or an index could get wrong: new entries, values
 * edited in place, copies, moves and clearing. The last test covers the step before that, which
 * entries of a project file reach the cache at all.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <utility>

#include <json/value.h>

#include "datamodel/core/LoadContext.h"
#include "datamodel/core/ResultCodes.h"
#include "ldm/ProjectLoading.h"
#include "support/PersistenceFixtures.h"
#include "tests/core/TempFolder.h"

namespace {

using namespace PersistenceFixtures;

Json::Value tagged(const std::string& id, int tag)
{
    Json::Value object;
    object["id"] = id;
    object["tag"] = tag;
    return object;
}

// The tag of the JSON found for the id, -1 when none is found.
int tagOf(LoadContext& context, const std::string& id)
{
    // Starts null so that a look-up reporting eOk without setting the pointer also counts as not
    // found. An entry without a tag gives -2, which keeps it apart from the -1 of a miss.
    const Json::Value* found = nullptr;
    if (context.findObjectJson(makeId(id), found) != eOk || found == nullptr) {
        return -1;
    }
    return found->get("tag", -2).asInt();
}

// A single-file context holding a, b and c.
LoadContext filledContext()
{
    // The folder text is empty because every entry is put into the cache by hand. Each key must
    // equal the id inside its value, since the look-ups go by the key.
    LoadContext context("", eSingleFile);
    context.jsonCache["a"] = tagged("a", 1);
    context.jsonCache["b"] = tagged("b", 2);
    context.jsonCache["c"] = tagged("c", 3);
    return context;
}

TEST(LoadContextLookup, LookupsAlternatingBetweenIdsFindEachOnesOwn)
{
    for (const bool indexed : {false, true}) {
        // Built anew in each round, so the unindexed round runs first and the indexed one inherits
        // nothing from it.
        LoadContext context = filledContext();
        if (indexed) {
            context.indexCache();
        }
        // Mixes a change of id at nearly every step with one id asked twice running and a miss
        // between hits, so an answer kept from the previous look-up would show up as a wrong tag.
        const char* order[] = {"a", "b", "a", "c", "b", "c", "a", "a", "x", "b", "c"};
        for (const char* id : order) {
            // The tag follows from the letter: "c" gives 'c' - 'a' + 1 = 3, as filledContext sets
            // it. "x" is in no entry and must give -1.
            const int expected = std::string(id) == "x" ? -1 : std::string(id)[0] - 'a' + 1;
            EXPECT_EQ(tagOf(context, id), expected) << id << " indexed=" << indexed;
        }
    }
}

TEST(LoadContextLookup, AnEntryAddedAfterAMissOrAfterIndexingIsFound)
{
    LoadContext context = filledContext();
    context.indexCache();
    // The miss has to come before the entry is added: it shows that neither the index nor a
    // remembered miss hides what is put in later.
    EXPECT_EQ(tagOf(context, "d"), -1);
    context.jsonCache["d"] = tagged("d", 4);
    EXPECT_EQ(tagOf(context, "d"), 4);
    // A value changed in place after it was found is what the next lookup sees.
    context.jsonCache["a"]["tag"] = 10;
    EXPECT_EQ(tagOf(context, "a"), 10);
    // Asked again because the second look-up may take another way than the first; both must see
    // 10, not the 1 the entry was created with.
    EXPECT_EQ(tagOf(context, "a"), 10);
}

// A context reading object files finds each file's JSON once and then in place, whether the ids
// come in order or not, alongside entries put into its cache directly between the look-ups.
TEST(LoadContextLookup, ObjectFilesReadOneByOneAreFoundInPlaceBesideEntriesPutInDirectly)
{
    TempFolder folder;
    // The first digits run 3, 1, 5, 2, 4, so in key order new entries land before, after and
    // between those already cached.
    const char* ids[] = {"30000000-0000-4000-8000-000000000000", "10000000-0000-4000-8000-000000000000",
                         "50000000-0000-4000-8000-000000000000", "20000000-0000-4000-8000-000000000000",
                         "40000000-0000-4000-8000-000000000000"};
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        writeObjectFile(folder.path(), ids[i],
                        R"({"id": ")" + std::string(ids[i]) + R"(", "tag": )" + std::to_string(i + 1) + "}");
    }
    LoadContext context(folder.path(), eFilePerObject);
    std::map<std::string, const Json::Value*> found;
    const auto lookUp = [&](const std::string& id) {
        const Json::Value* value = nullptr;
        EXPECT_EQ(context.findObjectJson(makeId(id), value), eOk) << id;
        return value;
    };
    // Three files are read before the miss and the direct entry, the other two after them, so the
    // pointers kept here must survive later insertions.
    for (std::size_t i = 0; i < 3; ++i) {
        found[ids[i]] = lookUp(ids[i]);
    }
    EXPECT_EQ(tagOf(context, "60000000-0000-4000-8000-000000000000"), -1);
    // Sorts before all the ids read from files, which would shift any positions counted from the
    // front.
    context.jsonCache["00000000-0000-4000-8000-000000000000"] = tagged("direct", 9);
    for (std::size_t i = 3; i < std::size(ids); ++i) {
        found[ids[i]] = lookUp(ids[i]);
    }
    EXPECT_EQ(tagOf(context, "00000000-0000-4000-8000-000000000000"), 9);
    EXPECT_EQ(tagOf(context, "60000000-0000-4000-8000-000000000000"), -1);
    for (std::size_t i = 0; i < std::size(ids); ++i) {
        // Compares addresses, not content: a second read of the file or a moved entry would give
        // another pointer even with equal JSON.
        EXPECT_EQ(lookUp(ids[i]), found[ids[i]]) << ids[i];
        EXPECT_EQ(found[ids[i]], &context.jsonCache.at(ids[i])) << ids[i];
        EXPECT_EQ(tagOf(context, ids[i]), static_cast<int>(i + 1)) << ids[i];
    }
    // Five files and the direct entry make 6; the id looked up twice in vain has left no entry
    // behind.
    EXPECT_EQ(context.jsonCache.size(), std::size(ids) + 1);
}

TEST(LoadContextLookup, CopiedAndMovedContextsFindTheirOwnEntries)
{
    LoadContext original = filledContext();
    original.indexCache();
    // These look-ups come before the copy on purpose, so that whatever the original remembers of
    // them is there to be carried over wrongly.
    ASSERT_EQ(tagOf(original, "a"), 1);
    ASSERT_EQ(tagOf(original, "b"), 2);

    LoadContext copy = original;
    copy.jsonCache["a"]["tag"] = 11;
    const Json::Value* inCopy = nullptr;
    ASSERT_EQ(copy.findObjectJson(makeId("b"), inCopy), eOk);
    // The address must lie in the copy's own cache; a position copied along with the context would
    // still point into the original.
    EXPECT_EQ(inCopy, &copy.jsonCache.at("b"));
    EXPECT_EQ(tagOf(copy, "a"), 11);
    EXPECT_EQ(tagOf(original, "a"), 1);

    LoadContext assigned("", eSingleFile);
    // Assignment is checked apart from copy construction, again by changing one side and reading
    // the other.
    assigned = copy;
    assigned.jsonCache["b"]["tag"] = 22;
    EXPECT_EQ(tagOf(assigned, "b"), 22);
    EXPECT_EQ(tagOf(copy, "b"), 2);

    LoadContext moved = std::move(original);
    const Json::Value* inMoved = nullptr;
    ASSERT_EQ(moved.findObjectJson(makeId("a"), inMoved), eOk);
    EXPECT_EQ(inMoved, &moved.jsonCache.at("a"));
    // The context moved from, emptied or filled anew, finds what it now holds and nothing of the old.
    original.jsonCache.clear();
    EXPECT_EQ(tagOf(original, "a"), -1);
    // Assigning a fresh context over the one moved from must leave it usable, as the entry added
    // next shows.
    original = LoadContext("", eSingleFile);
    EXPECT_EQ(tagOf(original, "a"), -1);
    EXPECT_EQ(tagOf(original, "b"), -1);
    original.jsonCache["a"] = tagged("a", 5);
    EXPECT_EQ(tagOf(original, "a"), 5);
    EXPECT_EQ(tagOf(moved, "a"), 1);
}

TEST(LoadContextLookup, TheSingleFileKeepsTheFirstOfEachValidId)
{
    TempFolder folder;
    // Out of order, sharing long beginnings, shorter than the part compared first, repeated, and
    // some that are no id at all.
    folder.write("project.json", R"({"data": [
        {"id": "abcdefgh-2", "tag": 1},
        {"id": "abcdefgh", "tag": 2},
        {"id": "b", "tag": 3},
        {"id": "abcdefgh-10", "tag": 4},
        {"id": "abcdefgh-2", "tag": 5},
        {"id": "a", "tag": 6},
        {"id": "b", "tag": 7},
        {"id": "abcdefgi", "tag": 8},
        {"id": "abcdefgh-1", "tag": 9},
        {"id": "a_b", "tag": 10},
        {"id": "", "tag": 11},
        {"id": 12, "tag": 12},
        {"tag": 13},
        {"id": "0123456789012345678901234567890123456", "tag": 14},
        {"id": "B", "tag": 15},
        {"id": "abcdefgh-1", "tag": 16}
    ]})");
    // Of the 16 entries 8 remain: 3 repeat an earlier id, and 5 have no valid one (an underscore,
    // an empty text, a number, no id, and a text of 37 characters). For "abcdefgh-2" tag 1 stays
    // and tag 5 is dropped; "b" and "B" are two ids.
    LoadContext context;
    ASSERT_EQ(Ka::Ldm::createLoadContext(folder.path(), eSingleFile, context), eOk);
    const std::map<std::string, int> expected = {{"a", 6},          {"abcdefgh", 2},   {"abcdefgh-1", 9},
                                                 {"abcdefgh-10", 4}, {"abcdefgh-2", 1}, {"abcdefgi", 8},
                                                 {"b", 3},          {"B", 15}};
    // Compared as a whole map, so an id that should have been refused fails the test just as a
    // missing one does.
    std::map<std::string, int> held;
    for (const auto& entry : context.jsonCache) {
        held[entry.first] = entry.second["tag"].asInt();
    }
    EXPECT_EQ(held, expected);
    for (const auto& entry : expected) {
        EXPECT_EQ(tagOf(context, entry.first), entry.second) << entry.first;
    }
    // Shares its first nine characters with ids that are held, so a match on the beginning alone
    // would find something.
    EXPECT_EQ(tagOf(context, "abcdefgh-3"), -1);
}

} // namespace
