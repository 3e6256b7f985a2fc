// A save in place of a changed project, walked over its file operations: whichever of them fails,
// or wherever the save is stopped as a kill would stop it, the folder loads and holds every object
// in its old or its new state, and the next save writes the whole new state.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "testing/SaveFaults.h"
#include "tests/core/TempFolder.h"

namespace {

using namespace LumarekDataModel;
using MorvaneTesting::FaultKind;
using MorvaneTesting::SaveCase;

struct WalkCase {
    SaveCase save;
    FaultKind kind;
};

void PrintTo(const WalkCase& walk, std::ostream* out)
{
    *out << walk.save.name() << ", N " << MorvaneTesting::faultKindName(walk.kind);
}

std::string caseName(const ::testing::TestParamInfo<WalkCase>& info)
{
    const WalkCase& walk = info.param;
    return std::string(walk.save.mode == eSingleFile ? "SingleFile" : "FilePerObject") +
           ((walk.save.flags & eSaveIncremental) != 0 ? "Incremental" : "Full") +
           (walk.kind == FaultKind::eFail ? "Fails" : "Stopped");
}

class SaveFaultWalk : public ::testing::TestWithParam<WalkCase> {};

// Some fifty objects: every kind of change, and a walk of a hundred or two operations.
constexpr int kObjects = 48;

TEST_P(SaveFaultWalk, EveryOperationFailingOrStoppedLeavesAFolderThatLoadsAndASaveThatRepairsIt)
{
    const WalkCase& walk = GetParam();
    TempFolder base;
    const MorvaneTesting::WalkResult result = MorvaneTesting::walkSave(walk.save, walk.kind, kObjects, base.path());
    ASSERT_EQ(result.setupFailure, "");
    ASSERT_GT(result.operations, 3u);
    std::cout << MorvaneTesting::OutcomeTable::header() << "\n" << result.table.row() << "\n";
    EXPECT_EQ(result.table.trials, result.operations);
    EXPECT_EQ(result.table.loads, result.table.trials);
    EXPECT_EQ(result.table.violatesGuarantee, 0u);
    EXPECT_EQ(result.table.failureUnreported, 0u);
    EXPECT_EQ(result.table.retrySuccessOverBrokenFolder, 0u);
    EXPECT_EQ(result.table.retriesFailed, 0u);
    EXPECT_EQ(result.table.temporariesLeft, 0u);
    if (!result.table.clean()) {
        ADD_FAILURE() << result.table.details(3) << "the operations of the unfaulted save:\n" << result.operationList;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveFaultWalk,
    ::testing::Values(WalkCase{{eFilePerObject, 0}, FaultKind::eFail}, WalkCase{{eFilePerObject, 0}, FaultKind::eStop},
                      WalkCase{{eFilePerObject, eSaveIncremental}, FaultKind::eFail},
                      WalkCase{{eFilePerObject, eSaveIncremental}, FaultKind::eStop},
                      WalkCase{{eSingleFile, 0}, FaultKind::eFail}, WalkCase{{eSingleFile, 0}, FaultKind::eStop},
                      WalkCase{{eSingleFile, eSaveIncremental}, FaultKind::eFail},
                      WalkCase{{eSingleFile, eSaveIncremental}, FaultKind::eStop}),
    caseName);

} // namespace
