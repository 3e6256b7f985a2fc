#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "datamodel/core/WorkerThreads.h"
#include "support/AtOnceProjects.h"

// A large relationship of a single-file project is read on several threads: whatever the project
// holds, the load gives what reading its entries one by one gives, down to the messages' order and
// the bytes saved afterwards.
namespace {

using namespace AtOnceProjects;
using namespace LumarekDataModel;

// Adds an entry at the end of the large surface's relationship.
void addLastEntry(Objects& objects, const std::string& entry)
{
    std::string& large = membersOf(objects, kLarge);
    large.insert(large.rfind("]"), ", " + entry);
}

struct Row {
    const char* name;
    std::function<void(Objects&)> change;
    bool readAtOnce; // whether the reads at once are kept, given threads
};

const std::vector<Row>& rows()
{
    static const std::vector<Row> table = {
        {"Mixed", [](Objects&) {}, true},
        {"EntryNamedTwice", [](Objects& objects) { addLastEntry(objects, R"({"id": "c7", "type": "VisualSurface"})"); },
         false},
        {"EntryOfAnUnknownType",
         [](Objects& objects) { addLastEntry(objects, R"({"id": "shared", "type": "NoSuchClass"})"); }, false},
        {"EntryWithoutAType",
         [](Objects& objects) {
             std::string& large = membersOf(objects, kLarge);
             large.insert(large.find("[") + 1, R"({"id": "c1"}, )");
         },
         false},
        {"EntryNamingNoObject", [](Objects& objects) { addLastEntry(objects, R"({"id": "absent", "type": "Vent"})"); },
         false},
        {"ElementFailingItsRead",
         [](Objects& objects) { membersOf(objects, entryId(4500)) = R"("type": "Vent", "attributes": [1])"; }, false},
        {"ElementNamingTheRoot",
         [](Objects& objects) { membersOf(objects, entryId(3001)) = naming({kRoot}); }, false},
    };
    return table;
}

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class ReadsAtOnceTest : public ::testing::TestWithParam<Row> {};

TEST_P(ReadsAtOnceTest, LoadGivesWhatReadingOneByOneGives)
{
    Objects objects = mixedProject();
    GetParam().change(objects);
    const std::string text = projectText(objects);

    const Outcome oneByOne = load(text, true);
    const Outcome atOnce = load(text, false);
    expectSameOutcome(atOnce, oneByOne);
    EXPECT_EQ(atOnce.keptAtOnce, GetParam().readAtOnce && WorkerThreads::hardware() > 1);
    if (GetParam().readAtOnce) {
        EXPECT_EQ(atOnce.code, eOk);
        EXPECT_EQ(atOnce.sharedKept, kEntries / 3 + 1);
        // Every vent's kept member and the shared surface's were written back.
        EXPECT_NE(atOnce.saved.find("\"Extra\""), std::string::npos);
        EXPECT_NE(atOnce.saved.find("\"Kept\""), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadsAtOnceTest, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

} // namespace
