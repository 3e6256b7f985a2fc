#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Server/Morvane/MorvaneExport.h"
#include "Server/Morvane/SolverInfoCacheHandler.h"
#include "Server/Morvane/TaskData.h"

namespace Ka::Morvane {

// Runs one job on a task of its own ("JC::JobController::execute"): exports, uploads and starts it
// unless it exists already, then follows every solver with a SolverInfoCacheHandler until all of
// them have ended.
//
// The task and host threads share the record, the handlers and the status: one mutex guards them,
// and only copies leave it. A stop request (stop(), the destructor) keeps the task from creating
// handlers and from starting the next step, so the task ends after the call in flight.
class MORVANE_EXPORT JobController
{
public:
    enum EStatus : std::int32_t
    {
        eRunning = 1,
        eFinished = 2,
        eNoTaskData = 3,
        eUploadFailed = 4,
        eStartFailed = 5,
        eNoSolverInfo = 6,
    };

    using HandlerRef = std::reference_wrapper<const SolverInfoCacheHandler>;
    // Handlers live as long as their controller.
    using SolverHandlers = std::map<std::string, HandlerRef>;

    explicit JobController(std::unique_ptr<TaskData> record);
    // Asks the task and the handlers to stop and waits for them.
    ~JobController();
    JobController(const JobController&) = delete;
    JobController& operator=(const JobController&) = delete;
    JobController(JobController&&) = delete;
    JobController& operator=(JobController&&) = delete;

    // eRunning until the task has ended, then its result. A task that ended with an exception
    // raises it to the first caller; eRunning from then on.
    EStatus status();
    bool isJobRunning();

    // A copy of the record (null when there is none): the task changes it while the job starts.
    std::unique_ptr<TaskData> getTaskData() const;
    SolverHandlers solverHandlers() const;
    std::optional<HandlerRef> solverHandler(const std::string& solverId) const;

    // True when the record holds this job id.
    bool followsJob(const std::string& jobId) const;

    // Asks every handler to stop; does not wait.
    void stopSolverHandlers();
    // A stop request for the whole job: the task creates no more handlers and starts no further
    // step, and every handler is asked to stop. Does not wait.
    void stop();
    // Copies the caller-side fields (texts, bodies, component, folder) into the held record.
    void updateTaskData(std::unique_ptr<TaskData> record);

private:
    EStatus execute();
    bool saveAndUploadLDM();
    bool startJob();
    void initSolverHandlers();
    void trackRunSolverJobTlmEvent();

    bool stopRequested() const;
    // What a task that stops early or waited for all its handlers answers.
    EStatus endStatus() const;

    EStatus status_ = eRunning;                                              // mutex_
    std::unique_ptr<TaskData> record_;                                       // mutex_
    std::future<EStatus> future_;                                            // mutex_
    std::map<std::string, std::unique_ptr<SolverInfoCacheHandler>> handlers_; // mutex_; only grows
    bool stopRequested_ = false;                                             // mutex_
    mutable std::mutex mutex_;
};

// The analytics texts of a start time given in 100-nanosecond ticks since 1970 (UTC):
// "YYYY-MM-DDTHH:MM:SS.mmmZ" and the whole milliseconds.
MORVANE_EXPORT std::string formatStartTimeUtc(std::int64_t startTicks);
MORVANE_EXPORT std::int64_t startTimeMilliseconds(std::int64_t startTicks);
// The current system time in 100-nanosecond ticks since 1970 (UTC).
MORVANE_EXPORT std::int64_t currentSystemTicks();

} // namespace Ka::Morvane
