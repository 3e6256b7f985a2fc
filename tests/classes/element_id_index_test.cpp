#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "datamodel/containers/ElementIdIndex.h"
#include "support/ProjectFiles.h"

using namespace LumarekDataModel;
using ProjectFiles::idOf;

namespace {

std::string idText(std::size_t i)
{
    std::string number = std::to_string(i);
    return "5e0a7c11-0000-4000-8000-" + std::string(12 - number.size(), '0') + number;
}

} // namespace

// Sizes on both sides of the short list and the move to the table: every text is kept once, an
// equal text held elsewhere is found, and an id changed after it was indexed is seen only as the
// hash it was indexed under.
TEST(ElementIdIndex, KeepsEachTextOnceAndAnswersForIdsAsTheyAreNow)
{
    for (const std::size_t count : {1u, 3u, 8u, 9u, 17u, 300u}) {
        for (const std::size_t room : {0u, 500u}) {
            std::deque<LumarekUniqueId> ids;
            std::deque<LumarekUniqueId> copies;
            for (std::size_t i = 0; i < count; ++i) {
                ids.push_back(idOf(idText(i)));
                copies.push_back(idOf(idText(i)));
            }
            ElementIdIndex index;
            index.reset(room);
            for (const LumarekUniqueId& id : ids) {
                EXPECT_TRUE(index.insert(id)) << count << " " << id.toString();
            }
            for (const LumarekUniqueId& copy : copies) {
                EXPECT_FALSE(index.insert(copy)) << count << " " << copy.toString();
                EXPECT_TRUE(index.holds(copy)) << count << " " << copy.toString();
            }
            const LumarekUniqueId absent = idOf(idText(count));
            EXPECT_FALSE(index.holds(absent)) << count;
            EXPECT_FALSE(index.hashIndexed(absent)) << count;

            // The last id indexed is read again under a text no id had.
            const LumarekUniqueId before = ids.back();
            ids.back() = idOf(idText(count + 1));
            EXPECT_FALSE(index.holds(before)) << count;
            EXPECT_TRUE(index.hashIndexed(before)) << count;
            EXPECT_FALSE(index.holds(ids.back())) << count;
            EXPECT_FALSE(index.hashIndexed(ids.back())) << count;
            // No id indexed has the old text now, so it may be indexed again.
            const LumarekUniqueId again = before;
            EXPECT_TRUE(index.insert(again)) << count;
            EXPECT_TRUE(index.holds(before)) << count;

            index.reset();
            EXPECT_FALSE(index.holds(copies.front())) << count;
            EXPECT_FALSE(index.hashIndexed(copies.front())) << count;
        }
    }
}
