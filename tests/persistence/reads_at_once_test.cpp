#include <gtest/gtest.h>

#include <string>

#include "datamodel/core/LoadLending.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/WorkerThreads.h"
#include "support/AtOnceProjects.h"

namespace {

using namespace AtOnceProjects;
using namespace LumarekDataModel;

// Reads at once that pass the bound on objects made give up, and the entries are read again one
// by one: the load ends where, and with the message, that read gives.
TEST(ReadsAtOnce, ALoadMakingTooManyObjectsEndsAsReadingOneByOneEnds)
{
    Objects objects = ventsProject(static_cast<int>(ReadsAtOnce::kFrom));
    const std::string top = lattice(objects, 24);
    membersOf(objects, entryId(2500)) = naming({top});
    std::string& large = membersOf(objects, kLarge);
    const std::string named = R"({"id": "c2500", "type": "Vent"})";
    large.replace(large.find(named), named.size(), R"({"id": "c2500", "type": "VisualSurface"})");
    const std::string text = projectText(objects);

    const Outcome oneByOne = load(text, true);
    const Outcome atOnce = load(text, false);
    EXPECT_EQ(oneByOne.code, eErrorLoadTooLarge);
    expectSameOutcome(atOnce, oneByOne);
    EXPECT_FALSE(atOnce.keptAtOnce);
}

// Many large relationships read at once, one after the other: each keeps what it shares, the
// shared surface read along every path keeps its member once the context is gone, and all is as
// reading one by one gives.
TEST(ReadsAtOnce, ManyLargeRelationshipsLoadAsReadingOneByOne)
{
    constexpr int kLarges = 10;
    const int entries = static_cast<int>(ReadsAtOnce::kFrom);
    const std::string text = projectText(manyLargeProject(kLarges, entries));

    const Outcome oneByOne = load(text, true);
    const Outcome atOnce = load(text, false);
    EXPECT_EQ(oneByOne.code, eOk);
    expectSameOutcome(atOnce, oneByOne);
    EXPECT_EQ(atOnce.sharedKept, kLarges * entries / 2);
    EXPECT_EQ(atOnce.keptAtOnce, WorkerThreads::hardware() > 1);
}

} // namespace
