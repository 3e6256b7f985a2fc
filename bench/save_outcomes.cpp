// The table of outcomes of saves cut off or failing part-way, for before-and-after figures: the
// walk over every file operation of a save in place of a small project (each failing, and the save
// stopped after each), and kill trials of a large save in a child process.
//
//   save_outcomes [objects] [trials] [seconds]
//
// objects (default 13000) and trials (default 200) are those of the kill trials of each case, which
// stop after `seconds` (default 300) whatever the count. MORVANE_KILL_SEED sets the seed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "bench/support/BenchSupport.h"
#include "testing/SaveFaults.h"

namespace {

using namespace LumarekDataModel;
using MorvaneTesting::OutcomeTable;
using MorvaneTesting::SaveCase;

const SaveCase kCases[] = {{eFilePerObject, 0}, {eFilePerObject, eSaveIncremental}, {eSingleFile, 0},
                           {eSingleFile, eSaveIncremental}};

void printRow(const std::string& setupFailure, const OutcomeTable& table)
{
    if (!setupFailure.empty()) {
        std::printf("%-44s %s\n", table.title.c_str(), setupFailure.c_str());
    } else {
        std::printf("%s\n", table.row().c_str());
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    MorvaneTesting::KillSettings settings;
    settings.objects = argc > 1 ? std::atoi(argv[1]) : 13000;
    settings.trials = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 200;
    settings.seconds = argc > 3 ? std::atof(argv[3]) : 300;
    const char* seed = std::getenv("MORVANE_KILL_SEED");
    settings.seed = seed != nullptr ? std::strtoull(seed, nullptr, 10) : std::random_device{}();

    std::printf("walk: every file operation of a save in place of a project of 48 objects\n");
    std::printf("%s\n", OutcomeTable::header().c_str());
    for (const SaveCase& saveCase : kCases) {
        for (MorvaneTesting::FaultKind kind : {MorvaneTesting::FaultKind::eFail, MorvaneTesting::FaultKind::eStop}) {
            Bench::Scratch scratch("save-walk");
            const MorvaneTesting::WalkResult result = MorvaneTesting::walkSave(saveCase, kind, 48, scratch.text());
            printRow(result.setupFailure, result.table);
        }
    }
    std::printf("\nkills: a save in place of %d objects killed at a random moment, seed %llu\n", settings.objects,
                static_cast<unsigned long long>(settings.seed));
    std::printf("%s %s\n", OutcomeTable::header().c_str(), "save s");
    for (const SaveCase& saveCase : kCases) {
        Bench::Scratch scratch("save-kill");
        const MorvaneTesting::KillResult result = MorvaneTesting::killTrials(saveCase, settings, scratch.text());
        if (result.setupFailure.empty()) {
            std::printf("%s %6.2f\n", result.table.row().c_str(), result.saveSeconds);
            std::fflush(stdout);
        } else {
            printRow(result.setupFailure, result.table);
        }
    }
    std::printf("\ncompleted: the save ended before the fault; violates: the folder does not load, or an object\n"
                "is in neither its old nor its new state, or one of both is missing; unreported: an operation\n"
                "failed, the save answered 0; retry ok / ok over bad / retry!: the next save (after a kill: of\n"
                "the project read again and changed again) answered 0 / answered 0 but the folder is not the\n"
                "new state / failed; temps: temporary files left after the retry.\n");
    return 0;
}
