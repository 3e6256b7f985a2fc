/*
 * Checks what a save leaves on disk when a file operation fails or the process is stopped. Each
 * run builds a project, saves it to a pristine folder, sets up a work folder from that and records
 * one undisturbed save of the changed project as the new state. Trials then put the work folder
 * back, disturb the same save and compare the result with both recorded states. States are
 * compared as the bytes of a one-file-per-object write into a scratch folder, so both storage
 * modes go through the same checks. Outcomes are summed in an OutcomeTable, while a setup that
 * goes wrong ends the run through setupFailure.
 */
#include "testing/SaveFaults.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "datamodel/classes/LumarekClasses.h"
#include "ldm/ProjectLoading.h"
#include "platform/os/FileFaults.h"

namespace MorvaneTesting {

namespace fs = std::filesystem;
using namespace LumarekDataModel;

namespace {

// Opens at the end so that tellg() gives the size for a single read. A file that cannot be opened
// gives an empty string, the same as an empty file.
std::string readText(const fs::path& path)
{
    std::string text;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return text;
    }
    text.resize(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // gcount() is what was really read, so a short read leaves no zero padding behind that would
    // count as content.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// One line per message with its band, code and text; errors come before warnings whatever order
// they were logged in. An empty log gives an empty string.
std::string messagesOf(const MessageLog& log)
{
    std::string text;
    const auto add = [&text](const char* band, const std::vector<LumarekMessage>& messages) {
        for (const LumarekMessage& message : messages) {
            text += std::string(band) + " " + std::to_string(message.code) + " " + message.text + "\n";
        }
    };
    add("error", log.errors);
    add("warning", log.warnings);
    return text;
}

} // namespace

// Loads the folder, writes the project into the scratch folder and takes the bytes from there, not
// from the folder itself. The scratch folder is wiped before and after, so it must never be one
// whose content matters. When the load fails, only code and messages are filled and files stays
// empty.
FolderState readFolderState(const std::string& folder, const LumarekUniqueId& rootId, const std::string& scratchFolder,
                            std::unique_ptr<ProjectSimulation>* loaded)
{
    FolderState state;
    MessageLog log;
    std::unique_ptr<ProjectSimulation> project = loadProject(folder, rootId, state.code, log);
    // The project as read, before the write below gives its objects the scratch folder.
    if (loaded != nullptr && state.code == 0) {
        *loaded = loadProject(folder, rootId, state.code, log);
    }
    state.messages = messagesOf(log);
    if (state.code != 0) {
        return state;
    }
    std::error_code ignored;
    fs::remove_all(scratchFolder, ignored);
    // A log of its own, so that the messages of the write do not mix with those of the load.
    MessageLog written;
    // A data file named but missing is only warned about, by the write.
    const int writeCode = saveProject(*project, scratchFolder, eFilePerObject, eSaveCheckFolder, written);
    // Warnings count as problems too: a write that answers 0 but warns still makes the state unfit
    // as a reference.
    if (writeCode != 0 || !written.warnings.empty() || !written.errors.empty()) {
        state.problems.push_back("it does not write back cleanly (" + std::to_string(writeCode) +
                                 "): " + messagesOf(written));
    }
    // Keyed by bare file name, which lets states read from different folders be compared entry by
    // entry.
    for (const fs::directory_entry& entry : fs::directory_iterator(scratchFolder)) {
        state.files[entry.path().filename().string()] = readText(entry.path());
    }
    fs::remove_all(scratchFolder, ignored);
    return state;
}

std::string Verdict::text() const
{
    std::string text = loads ? "" : "the folder does not load\n";
    for (const std::string& violation : violations) {
        text += violation + "\n";
    }
    return text;
}

namespace {

// Whether the folder loaded, with its code and the problems of its write-back as violations.
Verdict loadVerdict(const FolderState& after)
{
    // A folder that does not load gets its code and messages as the only violation; the callers
    // return at once then, since there are no files to compare.
    Verdict verdict;
    verdict.loads = after.code == 0;
    if (!verdict.loads) {
        verdict.violations.push_back("code " + std::to_string(after.code) + ": " + after.messages);
        return verdict;
    }
    verdict.violations = after.problems;
    return verdict;
}

} // namespace

// A mix of old and new files passes. With before {a, b} and changed {a2, c}, where a2 is new
// content of a, a folder holding old a and c passes, and so does one with a2 and b. One holding b
// and c alone is reported, because a belongs to both states and is missing.
Verdict checkOldOrNew(const FolderState& after, const FolderState& before, const FolderState& changed)
{
    Verdict verdict = loadVerdict(after);
    if (!verdict.loads) {
        return verdict;
    }
    for (const auto& file : after.files) {
        const auto old = before.files.find(file.first);
        const auto now = changed.files.find(file.first);
        const bool isOld = old != before.files.end() && old->second == file.second;
        const bool isNew = now != changed.files.end() && now->second == file.second;
        if (!isOld && !isNew) {
            verdict.violations.push_back(file.first + " is in neither its old nor its new state");
        }
    }
    // Only names present in both states are required. A file the change removes may already be
    // gone, and one it adds may not be there yet.
    for (const auto& file : before.files) {
        if (changed.files.count(file.first) != 0 && after.files.count(file.first) == 0) {
            verdict.violations.push_back(file.first + " is missing");
        }
    }
    return verdict;
}

// Stricter than checkOldOrNew: the first loop finds files that are missing or differ, the second
// finds extra ones, such as an object the change removed. Together they demand the same names with
// the same bytes.
Verdict checkNew(const FolderState& after, const FolderState& changed)
{
    Verdict verdict = loadVerdict(after);
    if (!verdict.loads) {
        return verdict;
    }
    for (const auto& file : changed.files) {
        const auto found = after.files.find(file.first);
        if (found == after.files.end()) {
            verdict.violations.push_back(file.first + " is missing");
        } else if (found->second != file.second) {
            verdict.violations.push_back(file.first + " is not in its new state");
        }
    }
    for (const auto& file : after.files) {
        if (changed.files.count(file.first) == 0) {
            verdict.violations.push_back(file.first + " is not part of the new state");
        }
    }
    return verdict;
}

std::vector<std::string> leftoverTemporaries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const std::size_t dot = name.rfind('.');
        // A distance of 7 from the last dot to the end is the dot and six characters; a size above
        // 8 leaves room for a leading dot and at least one character of name. ".a.abcdef" has size
        // 9 with its last dot at 2, so 9 - 2 = 7 and it matches. The six characters are not
        // checked to be letters.
        if (name.size() > 8 && name[0] == '.' && dot != std::string::npos && name.size() - dot == 7) {
            names.push_back(name);
        }
    }
    // Directory iteration has no fixed order; sorting makes the reports repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

const char* faultKindName(FaultKind kind) { return kind == FaultKind::eFail ? "fails" : "stopped after"; }

std::string SaveCase::name() const
{
    std::string text = mode == eSingleFile ? "single file" : "file per object";
    text += (flags & eSaveIncremental) != 0 ? ", incremental" : ", full";
    return text;
}

// Books one trial. One outcome can raise several counters but is kept at most once in failures.
// expectFailure is set when an operation was made to fail, where a save code of 0 means the
// failure was swallowed.
void OutcomeTable::count(const TrialOutcome& outcome, bool expectFailure)
{
    ++trials;
    bool problem = false;
    if (outcome.afterFault.loads) {
        ++loads;
    }
    if (!outcome.afterFault.holds()) {
        ++violatesGuarantee;
        problem = true;
    }
    if (expectFailure && outcome.saveCode == 0) {
        ++failureUnreported;
        problem = true;
    }
    // A retry that answered 0 is judged by its folder as well; one that answered anything else is
    // a problem by itself, and its folder is not counted a second time.
    if (outcome.retried && outcome.retryCode == 0) {
        ++retriesSucceeded;
        if (!outcome.afterRetry.holds()) {
            ++retrySuccessOverBrokenFolder;
            problem = true;
        }
    } else if (outcome.retried) {
        ++retriesFailed;
        problem = true;
    }
    if (!outcome.temporaries.empty()) {
        ++temporariesLeft;
        problem = true;
    }
    // Enough to tell what went wrong without holding every folder's story.
    if (problem && failures.size() < 64) {
        failures.push_back(outcome);
    }
}

// The widths must stay the same as in row(), or the columns no longer line up. They add up to 120
// characters and 9 spaces, well within the buffer.
std::string OutcomeTable::header()
{
    char text[256];
    std::snprintf(text, sizeof text, "%-44s %7s %9s %7s %9s %10s %9s %12s %7s %6s", "case", "trials", "completed",
                  "loads", "violates", "unreported", "retry ok", "ok over bad", "retry!", "temps");
    return text;
}

std::string OutcomeTable::row() const
{
    char text[256];
    // The casts match %llu, since the type behind std::uint64_t differs between platforms. A title
    // longer than 44 characters pushes the columns right, and snprintf cuts the row at 255
    // characters.
    std::snprintf(text, sizeof text, "%-44s %7llu %9llu %7llu %9llu %10llu %9llu %12llu %7llu %6llu", title.c_str(),
                  static_cast<unsigned long long>(trials), static_cast<unsigned long long>(completed),
                  static_cast<unsigned long long>(loads), static_cast<unsigned long long>(violatesGuarantee),
                  static_cast<unsigned long long>(failureUnreported), static_cast<unsigned long long>(retriesSucceeded),
                  static_cast<unsigned long long>(retrySuccessOverBrokenFolder),
                  static_cast<unsigned long long>(retriesFailed), static_cast<unsigned long long>(temporariesLeft));
    return text;
}

// The counters trials, completed and loads are only informative; a folder that does not load
// already shows in violatesGuarantee, because holds() requires loads. A table without trials gives
// true as well, so setupFailure has to be looked at separately.
bool OutcomeTable::clean() const
{
    return violatesGuarantee == 0 && failureUnreported == 0 && retrySuccessOverBrokenFolder == 0 &&
           retriesFailed == 0 && temporariesLeft == 0;
}

// Lists the N of all kept outcomes, then explains only the first `most`. With three kept and most
// = 1, three numbers appear but one story. More trials may have failed than are listed, as count()
// stops keeping them at 64.
std::string OutcomeTable::details(std::size_t most) const
{
    std::string text;
    std::string numbers;
    for (const TrialOutcome& outcome : failures) {
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(outcome.n);
    }
    text += "failing N (first " + std::to_string(failures.size()) + "): " + numbers + "\n";
    for (std::size_t i = 0; i < failures.size() && i < most; ++i) {
        const TrialOutcome& outcome = failures[i];
        text += "N " + std::to_string(outcome.n) + " (" + outcome.operation + "): save " +
                std::to_string(outcome.saveCode) + "\n";
        if (!outcome.afterFault.holds()) {
            text += "  after the fault:\n" + outcome.afterFault.text();
        }
        if (outcome.retried) {
            text += "  retry " + std::to_string(outcome.retryCode) + "\n";
            if (!outcome.afterRetry.holds()) {
                text += outcome.afterRetry.text();
            }
        }
        for (const std::string& temporary : outcome.temporaries) {
            text += "  left " + temporary + "\n";
        }
    }
    return text;
}

namespace {

// The folders of a walk or of kill trials and the two states of the project.
struct Prepared {
    // The files the project is made from; they lie outside the work folder, which is wiped for
    // each trial.
    std::string sources;
    // The first save, from which the work folder is set up again; nothing may write into it after
    // prepareFolders.
    std::string pristine;
    std::string work;
    std::string scratch;
    LumarekUniqueId id = LumarekUniqueId::Undefined();
    // The old state, set by prepareFolders. The new state below is set by walkSave and killTrials
    // after their undisturbed save, so it is empty until then.
    FolderState before;
    FolderState changed;
};

// Returns an empty string on success, otherwise the reason. The folders sit side by side below
// base, so a base shared by two runs at the same time would mix their files.
std::string prepareFolders(const SaveCase& saveCase, int objects, const std::string& base, Prepared& prepared)
{
    prepared.sources = (fs::path(base) / "sources").string();
    prepared.pristine = (fs::path(base) / "pristine").string();
    prepared.work = (fs::path(base) / "work").string();
    prepared.scratch = (fs::path(base) / "scratch").string();
    fs::create_directories(prepared.sources);
    std::unique_ptr<ProjectSimulation> project = makeUserProject(objects, prepared.sources);
    prepared.id = project->getId();
    MessageLog log;
    // Written with no flags: the flags of the case apply only to the later save over the work
    // folder.
    if (saveProject(*project, prepared.pristine, saveCase.mode, 0, log) != 0) {
        return "the first save failed: " + messagesOf(log);
    }
    // The pristine folder must load and write back without problems before any trial, or later
    // violations could not be put down to the disturbed save.
    prepared.before = readFolderState(prepared.pristine, prepared.id, prepared.scratch);
    if (prepared.before.code != 0 || !prepared.before.problems.empty()) {
        return "the first save does not load cleanly: " + prepared.before.messages +
               (prepared.before.problems.empty() ? std::string() : prepared.before.problems.front());
    }
    return std::string();
}

// The project read from the work folder and changed, ready to be saved.
std::unique_ptr<ProjectSimulation> changedProject(const Prepared& prepared, std::string& failure)
{
    int code = 0;
    MessageLog log;
    // Reading from the work folder rather than the pristine one ties the project to the folder it
    // is then saved over.
    std::unique_ptr<ProjectSimulation> project = loadProject(prepared.work, prepared.id, code, log);
    if (code != 0) {
        failure = "code " + std::to_string(code) + ": " + messagesOf(log);
        return nullptr;
    }
    changeAsAUser(*project, prepared.sources);
    return project;
}

// The folders prepared, the pristine folder placed as the work folder (a copy, or links), and the
// project read from it and changed; null with failure set when a step fails.
template <class PlaceWork>
std::unique_ptr<ProjectSimulation> preparedChange(const SaveCase& saveCase, int objects, const std::string& workFolder,
                                                  PlaceWork placeWork, Prepared& prepared, std::string& failure)
{
    failure = prepareFolders(saveCase, objects, workFolder, prepared);
    if (!failure.empty()) {
        return nullptr;
    }
    // placeWork takes source and target; walkSave passes copyFolder and killTrials passes
    // linkFolder. It has to run before changedProject, which reads the work folder.
    placeWork(prepared.pristine, prepared.work);
    return changedProject(prepared, failure);
}

// n counts from 1, so the record is at n - 1: n = 3 reads seen[2]. Zero, or an n past the
// operations seen, gives "none". Only the file name is shown, not the folder.
std::string operationText(const std::vector<Ks::OS::FileFaults::OperationRecord>& seen, std::uint64_t n)
{
    if (n == 0 || n > seen.size()) {
        return "none";
    }
    const Ks::OS::FileFaults::OperationRecord& record = seen[n - 1];
    return std::string(Ks::OS::FileFaults::operationName(record.operation)) + " " +
           fs::path(record.path).filename().string();
}

} // namespace

// First runs the save under watch to learn its number of operations and the new state, then
// repeats it once for each N from 1 to that number. A watched save of 40 operations therefore
// means 40 trials, each with its own load, change and save, so the cost grows with both the
// project and its operations.
WalkResult walkSave(const SaveCase& saveCase, FaultKind kind, int objects, const std::string& workFolder)
{
    namespace Faults = Ks::OS::FileFaults;
    WalkResult result;
    result.table.title = saveCase.name() + ", N " + faultKindName(kind);
    // The save unfaulted: its operations and the new state.
    Prepared prepared;
    std::unique_ptr<ProjectSimulation> project =
        preparedChange(saveCase, objects, workFolder, copyFolder, prepared, result.setupFailure);
    if (project == nullptr) {
        return result;
    }
    MessageLog log;
    // Only the save is watched. The count and the list are taken before reset(), and reset() comes
    // before readFolderState, which saves into the scratch folder and would otherwise run under
    // the watch.
    Faults::watch();
    const int code = saveProject(*project, prepared.work, saveCase.mode, saveCase.flags, log);
    result.operations = Faults::operationCount();
    result.operationList = Faults::describeOperations();
    Faults::reset();
    std::unique_ptr<ProjectSimulation> reference;
    // reference is the new state as objects, kept for the isEqual comparison after each retry.
    prepared.changed = readFolderState(prepared.work, prepared.id, prepared.scratch, &reference);
    if (code != 0 || prepared.changed.code != 0 || !prepared.changed.problems.empty()) {
        result.setupFailure = "the unfaulted save gave " + std::to_string(code) + ", its folder " +
                              std::to_string(prepared.changed.code) + ": " + messagesOf(log) +
                              prepared.changed.messages;
        return result;
    }
    // If old and new were the same, both checks would pass whatever the save did, so such a walk
    // is refused.
    if (prepared.changed.files == prepared.before.files) {
        result.setupFailure = "the changes changed nothing on disk";
        return result;
    }

    for (std::uint64_t n = 1; n <= result.operations; ++n) {
        TrialOutcome outcome;
        outcome.n = n;
        // The trial before left its own result in the work folder, so the old state is put back
        // before the project is read and changed again.
        copyFolder(prepared.pristine, prepared.work);
        std::string failure;
        std::unique_ptr<ProjectSimulation> changed = changedProject(prepared, failure);
        if (changed == nullptr) {
            result.setupFailure = "N " + std::to_string(n) + ": the pristine folder does not load: " + failure;
            return result;
        }
        MessageLog faultLog;
        if (kind == FaultKind::eFail) {
            Faults::failAt(n, ENOSPC);
        } else {
            Faults::stopAfter(n);
        }
        outcome.saveCode = saveProject(*changed, prepared.work, saveCase.mode, saveCase.flags, faultLog);
        // The operation and the fault flag are read before reset(). The check and the retry below
        // come after it, so they run without the fault.
        outcome.operation = operationText(Faults::operations(), n);
        const bool faulted = Faults::anyFailed();
        Faults::reset();
        if (!faulted) {
            ++result.table.completed;
        }
        // Checked before the retry, which would overwrite what the fault left.
        outcome.afterFault =
            checkOldOrNew(readFolderState(prepared.work, prepared.id, prepared.scratch), prepared.before, prepared.changed);

        // A failure leaves the same objects to be saved again; a kill leaves only the folder.
        if (kind == FaultKind::eFail) {
            outcome.retried = true;
            MessageLog retryLog;
            outcome.retryCode = saveProject(*changed, prepared.work, saveCase.mode, saveCase.flags, retryLog);
        } else if (outcome.afterFault.loads) {
            changed.reset();
            std::unique_ptr<ProjectSimulation> redone = changedProject(prepared, failure);
            outcome.retried = true;
            MessageLog retryLog;
            // The -1 stands for a project that could not be read again, and count() books it as a
            // failed retry. When the folder did not load after the stop, no retry is made at all.
            outcome.retryCode =
                redone == nullptr ? -1 : saveProject(*redone, prepared.work, saveCase.mode, saveCase.flags, retryLog);
        }
        if (outcome.retried) {
            // Set whenever afterRetry.loads is true: that needs code 0, and readFolderState fills
            // it right after a first load with code 0.
            std::unique_ptr<ProjectSimulation> repaired;
            outcome.afterRetry =
                checkNew(readFolderState(prepared.work, prepared.id, prepared.scratch, &repaired), prepared.changed);
            // Read from the same folder, the data files of both are the same files: the bytes are
            // compared by the state.
            if (outcome.afterRetry.loads && !repaired->isEqual(*reference, false, true)) {
                outcome.afterRetry.violations.push_back("it does not read back equal to the new state");
            }
            // Looked for only after the retry: leftovers of the disturbed save are acceptable
            // until the next save, which has to remove them.
            outcome.temporaries = leftoverTemporaries(prepared.work);
        }
        result.table.count(outcome, kind == FaultKind::eFail);
    }
    return result;
}

namespace {

// The work folder as the pristine one, by links: a save replaces files whole and never writes into
// one, so the pristine files stay as they are (checked at the end of the trials).
void linkFolder(const std::string& source, const std::string& target)
{
    std::error_code ignored;
    fs::remove_all(target, ignored);
    fs::create_directories(target);
    for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
        std::error_code error;
        // With the error code overload a refused link, for instance across file systems, does not
        // throw, and the file is copied instead.
        fs::create_hard_link(entry.path(), fs::path(target) / entry.path().filename(), error);
        if (error) {
            fs::copy_file(entry.path(), fs::path(target) / entry.path().filename());
        }
    }
}

// A child process that saves the project and exits; the parent's project stays as it was.
struct SavingChild {
    pid_t pid = -1;
    // The parent's end of a pipe that closes when the child ends.
    int end = -1;
};

// The fork gives the child its own copy of the project in memory, so whatever the save does to the
// objects stays there and the next child starts from the same ones. On true, the caller must pass
// the child to endOf, which closes the pipe and reaps the process.
bool startSavingChild(ProjectSimulation& project, const std::string& folder, const SaveCase& saveCase,
                      SavingChild& child)
{
    int ends[2];
    if (::pipe(ends) != 0) {
        return false;
    }
    child.pid = ::fork();
    if (child.pid < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    // The child keeps the write end open and never uses it; the system closes it when the process
    // ends, however that happens. It leaves by _exit, which skips the exit handlers and stream
    // buffers inherited from the parent. The parent closes its own write end, since otherwise the
    // pipe would never report the end.
    if (child.pid == 0) {
        ::close(ends[0]);
        MessageLog log;
        const int code = saveProject(project, folder, saveCase.mode, saveCase.flags, log);
        ::_exit(code == 0 ? 0 : 1);
    }
    ::close(ends[1]);
    child.end = ends[0];
    return true;
}

// Waits for the child's end, at most `seconds` (negative: without a bound); kills it if it has not
// ended by then. True when it ended by itself with success.
bool endOf(SavingChild& child, double seconds, bool& killed)
{
    // Nothing is ever written to the pipe. ppoll reports the hang-up when the child's end closes,
    // which gives a wait with a time limit that waitpid does not offer.
    pollfd end{child.end, POLLIN, 0};
    // Whole seconds and the rest in nanoseconds: 2.25 becomes 2 and 250000000. For negative
    // seconds the value is not used, as ppoll gets a null pointer and waits without limit.
    const timespec bound{static_cast<time_t>(seconds),
                         static_cast<long>((seconds - static_cast<double>(static_cast<time_t>(seconds))) * 1e9)};
    int ready = 0;
    do {
        ready = ::ppoll(&end, 1, seconds < 0 ? nullptr : &bound, nullptr);
    } while (ready < 0 && errno == EINTR);
    // Only a timeout gives 0. The child may still end by itself just before the signal arrives, so
    // success is read from its exit status below and not from killed.
    killed = ready == 0;
    if (killed) {
        ::kill(child.pid, SIGKILL);
    }
    int status = 0;
    // Reaping also guarantees that the child has stopped writing before the caller reads the
    // folder, even after a kill.
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    ::close(child.end);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

// Times one undisturbed save, which also gives the new state, then kills the same save at random
// moments. No retry is made and no temporaries are gathered here, so those columns of the table
// stay 0.
KillResult killTrials(const SaveCase& saveCase, const KillSettings& settings, const std::string& workFolder)
{
    KillResult result;
    result.table.title = saveCase.name() + ", killed";
    // One changed project, read from the work folder, is saved by every child: each trial starts
    // from the same objects and the same folder.
    Prepared prepared;
    std::unique_ptr<ProjectSimulation> project =
        preparedChange(saveCase, settings.objects, workFolder, linkFolder, prepared, result.setupFailure);
    if (project == nullptr) {
        return result;
    }
    SavingChild child;
    bool killed = false;
    // The time covers the fork and the wait too, just as the delays of the trials start only once
    // the child is running.
    const auto saveStart = std::chrono::steady_clock::now();
    if (!startSavingChild(*project, prepared.work, saveCase, child)) {
        result.setupFailure = "no child process";
        return result;
    }
    const bool saved = endOf(child, -1, killed);
    result.saveSeconds = secondsSince(saveStart);
    prepared.changed = readFolderState(prepared.work, prepared.id, prepared.scratch);
    if (!saved || prepared.changed.code != 0 || !prepared.changed.problems.empty()) {
        result.setupFailure = "the unkilled save failed or its folder does not load: " + prepared.changed.messages;
        return result;
    }

    // The seed fixes the sequence of draws, while the range follows the measured time: a save of 2
    // s gives delays from 0 up to 2.2 s.
    std::mt19937_64 random(settings.seed);
    // A little past the save's end, so that some trials see it complete.
    std::uniform_real_distribution<double> moment(0.0, result.saveSeconds * 1.1);
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t trial = 1; trial <= settings.trials && secondsSince(start) < settings.seconds; ++trial) {
        TrialOutcome outcome;
        outcome.n = trial;
        linkFolder(prepared.pristine, prepared.work);
        const double delay = moment(random);
        if (!startSavingChild(*project, prepared.work, saveCase, child)) {
            result.setupFailure = "no child process";
            return result;
        }
        const bool completed = endOf(child, delay, killed);
        outcome.operation = killed ? "killed after " + std::to_string(delay) + " s" : "ended";
        outcome.saveCode = completed ? 0 : -1;
        const FolderState after = readFolderState(prepared.work, prepared.id, prepared.scratch);
        // A save that reported success must have left exactly the new state, even if the kill was
        // sent at its very end. Any other one may leave a mix of old and new.
        if (completed) {
            ++result.table.completed;
            outcome.afterFault = checkNew(after, prepared.changed);
        } else {
            outcome.afterFault = checkOldOrNew(after, prepared.before, prepared.changed);
            if (!killed) {
                outcome.afterFault.violations.push_back("the save failed though nothing stopped it");
            }
        }
        result.table.count(outcome, false);
    }
    // Work files can be hard links to the pristine ones, so a write into an existing file would
    // show here. It would also have spoilt the old state for later trials, which is why it is
    // reported as a setup failure.
    const FolderState pristine = readFolderState(prepared.pristine, prepared.id, prepared.scratch);
    if (pristine.files != prepared.before.files) {
        result.setupFailure = "a save wrote into a file it did not replace: the pristine folder changed";
    }
    return result;
}

} // namespace MorvaneTesting
