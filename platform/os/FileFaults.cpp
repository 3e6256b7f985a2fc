/*
 * Decides whether an armed operation may run. The arming functions refill one shared record and
 * then raise gArmed; from then on admit leads into admitArmed, which numbers, records and judges
 * the operation under one mutex, so numbers and recorded order agree across threads. The query
 * functions read that record until the next arming or reset clears it.
 */
#include "platform/os/FileFaults.h"

#include <cerrno>
#include <mutex>

namespace Ks::OS::FileFaults {

namespace Detail {
std::atomic<bool> gArmed{false};
} // namespace Detail

namespace {

enum class Mode { eWatch, eFailOne, eStopAfter };

struct State {
    std::mutex mutex;
    Mode mode = Mode::eWatch;
    std::uint64_t target = 0;
    int error = EIO;
    std::uint64_t count = 0;
    bool anyFailed = false;
    std::vector<OperationRecord> seen;
};

State& state()
{
    static State instance;
    return instance;
}

void arm(Mode mode, std::uint64_t target, int error)
{
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.mode = mode;
        s.target = target;
        s.error = error;
        s.count = 0;
        s.anyFailed = false;
        s.seen.clear();
    }
    // Raised after the record is set up; raised first, an operation arriving in between would be
    // judged by the previous settings.
    Detail::gArmed.store(true);
}

} // namespace

const char* operationName(Operation operation)
{
    switch (operation) {
    case Operation::eCreate: return "create";
    case Operation::eWrite: return "write";
    case Operation::eLink: return "link";
    case Operation::eRename: return "rename";
    case Operation::eRemove: return "remove";
    case Operation::eMkdir: return "mkdir";
    case Operation::eSync: return "fsync";
    }
    return "?";
}

void watch() { arm(Mode::eWatch, 0, EIO); }

void failAt(std::uint64_t n, int error) { arm(Mode::eFailOne, n, error); }

void stopAfter(std::uint64_t n) { arm(Mode::eStopAfter, n, EIO); }

void reset()
{
    // Lowered before the record is cleared, so an operation that gets the mutex afterwards adds
    // nothing to it.
    Detail::gArmed.store(false);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.mode = Mode::eWatch;
    s.count = 0;
    s.anyFailed = false;
    s.seen.clear();
}

std::uint64_t operationCount()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.count;
}

bool anyFailed()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.anyFailed;
}

std::vector<OperationRecord> operations()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.seen;
}

std::string describeOperations()
{
    std::string text;
    std::uint64_t number = 0;
    for (const OperationRecord& record : operations()) {
        // Numbers start at 1 as in admitArmed, so a printed line's number can be passed to failAt.
        text += std::to_string(++number) + " " + operationName(record.operation) + " " + record.path +
                (record.executed ? "\n" : " (failed)\n");
    }
    return text;
}

bool Detail::admitArmed(Operation operation, const char* path)
{
    State& s = state();
    int error = 0;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Disarmed while this thread was on its way in.
        if (!gArmed.load(std::memory_order_relaxed)) {
            return true;
        }
        const std::uint64_t number = ++s.count;
        // With target 3, eFailOne fails operation 3 alone, while eStopAfter runs 1 to 3 and fails
        // from 4 on.
        const bool fails = (s.mode == Mode::eFailOne && number == s.target) ||
                           (s.mode == Mode::eStopAfter && number > s.target);
        s.seen.push_back(OperationRecord{operation, path != nullptr ? path : "", !fails});
        if (!fails) {
            return true;
        }
        s.anyFailed = true;
        error = s.error;
    }
    // Set last, after the unlock, so nothing done here can overwrite the reason the caller reads.
    errno = error;
    return false;
}

} // namespace Ks::OS::FileFaults
