#pragma once

// What the tests of saves cut off or failing part-way share: the check that a folder holds every
// object in its old or its new state, the walk of a save's file operations and kill trials.

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "datamodel/classes/ProjectSimulation.h"
#include "datamodel/core/LumarekUniqueId.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/ObjectStates.h"
#include "testing/UserProject.h"

namespace MorvaneTesting {

// What a folder holds, object by object: the project of the root's id read from it, written whole
// one file per object into a fresh folder; the bytes of each object file and data file by name. A
// folder that does not load has a code that is not 0; one whose project does not write back
// cleanly (a data file named but missing) has problems.
struct FolderState {
    int code = 0;
    std::string messages;
    std::vector<std::string> problems;
    std::map<std::string, std::string> files;
};
// loaded, when given, receives the project as read.
FolderState readFolderState(const std::string& folder, const LumarekDataModel::LumarekUniqueId& rootId,
                            const std::string& scratchFolder,
                            std::unique_ptr<LumarekDataModel::ProjectSimulation>* loaded = nullptr);

// Whether a folder after a save cut off or failing holds the project object by object: it loads,
// every object and data file it holds is in its old or its new state, and every object of both
// states is there.
struct Verdict {
    bool loads = false;
    std::vector<std::string> violations;
    bool holds() const { return loads && violations.empty(); }
    std::string text() const;
};
Verdict checkOldOrNew(const FolderState& after, const FolderState& before, const FolderState& changed);
// Whether the folder holds exactly the new state.
Verdict checkNew(const FolderState& after, const FolderState& changed);

// Files of the folder named as the OS layer names its temporary files: "." + name + "." + six letters.
std::vector<std::string> leftoverTemporaries(const std::string& folder);

// One save in place of a changed project, walked over its file operations: for every N, the Nth
// fails (eFail), or the save is stopped after it as a kill would stop it (eStop).
enum class FaultKind { eFail, eStop };
const char* faultKindName(FaultKind kind);

struct SaveCase {
    LumarekDataModel::EStorageMode mode = LumarekDataModel::eFilePerObject;
    std::uint32_t flags = 0;
    std::string name() const;
};
// For the tests' messages.
inline void PrintTo(const SaveCase& saveCase, std::ostream* out) { *out << saveCase.name(); }

// What one N gave. After a failure the same objects are saved again; after a stop, the project is
// read again from the folder, changed again the same way and saved.
struct TrialOutcome {
    std::uint64_t n = 0;
    // The Nth operation and its path, or what the kill interrupted.
    std::string operation;
    int saveCode = 0;
    Verdict afterFault;
    bool retried = false;
    int retryCode = 0;
    Verdict afterRetry;
    // Temporary files left after the retry.
    std::vector<std::string> temporaries;
};

// The counts of a walk or of kill trials, and the first outcomes of each sort for a message.
struct OutcomeTable {
    std::string title;
    std::uint64_t trials = 0;
    // The save ran to its end before the fault could happen.
    std::uint64_t completed = 0;
    std::uint64_t loads = 0;
    std::uint64_t violatesGuarantee = 0;
    // A failed operation, yet the save answered 0.
    std::uint64_t failureUnreported = 0;
    std::uint64_t retriesSucceeded = 0;
    // The retry answered 0 over a folder that is not the new state.
    std::uint64_t retrySuccessOverBrokenFolder = 0;
    std::uint64_t retriesFailed = 0;
    std::uint64_t temporariesLeft = 0;
    std::vector<TrialOutcome> failures;

    void count(const TrialOutcome& outcome, bool expectFailure);
    // One row: the counts.
    std::string row() const;
    static std::string header();
    // The failing outcomes, up to `most` in full.
    std::string details(std::size_t most) const;
    bool clean() const;
};

struct WalkResult {
    // Empty when the unfaulted save and its folder were as expected.
    std::string setupFailure;
    std::uint64_t operations = 0;
    std::string operationList;
    OutcomeTable table;
};
// The walk over a project of about `objects` objects in folders below workFolder.
WalkResult walkSave(const SaveCase& saveCase, FaultKind kind, int objects, const std::string& workFolder);

// Kill trials: a child process saves a changed project of about `objects` objects in place and is
// killed at a random moment of the save; the folder is checked after each. Runs until `trials`
// trials or `seconds` have passed, whichever comes first; the seed makes the moments again.
struct KillSettings {
    int objects = 3000;
    std::uint64_t trials = 300;
    double seconds = 60;
    std::uint64_t seed = 0;
};
struct KillResult {
    std::string setupFailure;
    // The time of an unkilled save, from which the moments are drawn.
    double saveSeconds = 0;
    OutcomeTable table;
};
KillResult killTrials(const SaveCase& saveCase, const KillSettings& settings, const std::string& workFolder);

} // namespace MorvaneTesting
