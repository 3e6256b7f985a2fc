/*
 * Runs a slot table whose caller supplies the hash, the match test and the factory, and a text
 * index that guards a separately owned vector against duplicates. The table holds bare pointers
 * here, so the texts must outlive it and keep their addresses. The index is handed the list on
 * each append and must notice when the list was changed without it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datamodel/core/HashedSlots.h"
#include "datamodel/core/WrittenIds.h"

namespace {

using LumarekDataModel::HashedSlots;
using LumarekDataModel::TextListIndex;

TEST(HashedSlots, FindsEveryEntryAcrossGrowthAndCollidingHashes)
{
    // Every third text shares its hash with the one before: probing must compare the entries.
    std::vector<std::string> texts;
    for (int i = 0; i < 5000; ++i) {
        texts.push_back("id-" + std::to_string(i));
    }
    // Indexes 2 and 3 both give 1 times the multiplier, so each hash serves two texts and only the
    // match test tells them apart.
    const auto hashOf = [](std::size_t i) { return (i / 2) * 0x9e3779b97f4a7c15ull; };
    HashedSlots<const std::string*> slots;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        const auto matches = [&text](const std::string* entry) { return *entry == text; };
        EXPECT_EQ(slots.findOrAdd(hashOf(i), matches, [&] { return &text; }), &text);
    }
    EXPECT_EQ(slots.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        // Found again rather than added twice.
        const auto matches = [&text](const std::string* entry) { return *entry == text; };
        // This factory gives null, so an entry that is not found again shows up as null instead of
        // &text.
        EXPECT_EQ(slots.findOrAdd(hashOf(i), matches, [] { return static_cast<const std::string*>(nullptr); }), &text);
    }
    EXPECT_EQ(slots.size(), texts.size());
    const std::string absent = "id-absent";
    // The hash of 3 belongs to "id-2" and "id-3"; both must be rejected before null comes back.
    EXPECT_EQ(slots.find(hashOf(3), [&](const std::string* entry) { return *entry == absent; }), nullptr);
    slots.clear();
    // A test that matches anything makes null mean that no entry is left.
    EXPECT_EQ(slots.find(hashOf(3), [](const std::string*) { return true; }), nullptr);
}

TEST(TextListIndex, KeepsEachTextOnceAndFollowsAListChangedByOtherHands)
{
    std::vector<std::string> list;
    TextListIndex index;
    EXPECT_TRUE(index.append(list, "a"));
    EXPECT_TRUE(index.append(list, "b"));
    EXPECT_FALSE(index.append(list, "a"));
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));

    // Another hand empties the list and fills it anew: the index answers for what it holds now.
    list = {"c"};
    EXPECT_TRUE(index.append(list, "a"));
    EXPECT_FALSE(index.append(list, "c"));
    list.push_back("d");
    EXPECT_FALSE(index.append(list, "d"));
    EXPECT_EQ(list, (std::vector<std::string>{"c", "a", "d"}));

    for (int i = 0; i < 1000; ++i) {
        index.append(list, std::to_string(i % 500));
    }
    // Three texts stay from before, and the 1000 appends bring 500 distinct ones.
    EXPECT_EQ(list.size(), 503u);
}

} // namespace
