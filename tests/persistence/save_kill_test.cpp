// A large save in place killed at random moments by a real SIGKILL: after each kill the folder
// loads and holds every object in its old or its new state. The trials stop at a count or a time
// bound, whichever comes first; the seed printed makes the same moments again
// (MORVANE_KILL_SEED, MORVANE_KILL_SECONDS and MORVANE_KILL_TRIALS override the defaults).
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

#include "testing/SaveFaults.h"
#include "tests/core/TempFolder.h"

namespace {

using namespace LumarekDataModel;
using MorvaneTesting::SaveCase;

double fromEnvironment(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtod(text, nullptr) : fallback;
}

class SaveKill : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveKill, AKillAtAnyMomentOfALargeSaveLeavesAFolderThatLoadsObjectByObject)
{
    MorvaneTesting::KillSettings settings;
    settings.objects = 1000;
    settings.trials = static_cast<std::uint64_t>(fromEnvironment("MORVANE_KILL_TRIALS", 300));
    settings.seconds = fromEnvironment("MORVANE_KILL_SECONDS", 30);
    settings.seed = static_cast<std::uint64_t>(fromEnvironment("MORVANE_KILL_SEED", 0));
    if (settings.seed == 0) {
        settings.seed = std::random_device{}();
    }
    std::cout << "seed " << settings.seed << "\n";
    TempFolder base;
    const MorvaneTesting::KillResult result = MorvaneTesting::killTrials(GetParam(), settings, base.path());
    ASSERT_EQ(result.setupFailure, "") << "seed " << settings.seed;
    std::cout << "an unkilled save takes " << result.saveSeconds << " s\n"
              << MorvaneTesting::OutcomeTable::header() << "\n"
              << result.table.row() << "\n";
    // The moments are drawn over the time of an unkilled save: most trials are killed part-way.
    if (result.table.trials >= 10) {
        EXPECT_GT(result.table.trials, result.table.completed) << "no trial was killed";
    }
    EXPECT_EQ(result.table.loads, result.table.trials) << "seed " << settings.seed;
    EXPECT_EQ(result.table.violatesGuarantee, 0u) << "seed " << settings.seed;
    if (!result.table.clean()) {
        ADD_FAILURE() << "seed " << settings.seed << "\n" << result.table.details(3);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveKill,
                         ::testing::Values(SaveCase{eFilePerObject, 0}, SaveCase{eFilePerObject, eSaveIncremental},
                                           SaveCase{eSingleFile, 0}, SaveCase{eSingleFile, eSaveIncremental}),
                         [](const ::testing::TestParamInfo<SaveCase>& info) {
                             return std::string(info.param.mode == eSingleFile ? "SingleFile" : "FilePerObject") +
                                    ((info.param.flags & eSaveIncremental) != 0 ? "Incremental" : "Full");
                         });

} // namespace
