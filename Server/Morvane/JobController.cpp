/*
 * Runs one solver job on a background task. The constructor launches execute(), which exports and
 * uploads the design, starts the job, then creates a handler for each solver and waits for them; a
 * record of an existing job goes straight to the handlers. Meanwhile other threads may poll the
 * status, read copies of the record or request a stop, which execute() notices between its steps.
 * The shared state is guarded by one mutex, which is released before the export, the upload,
 * service calls and waits for handlers.
 */
#include "Server/Morvane/JobController.h"

#include <chrono>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <vector>

#include "Server/Morvane/LogTimeTraceHelper.h"
#include "Server/Morvane/MorvaneManager.h"
#include "Server/Morvane/TaskInvoker.h"
#include "Server/Morvane/Utils.h"
#include "platform/base/AnalyticsReport.h"
#include "platform/base/AppLogMgr.h"
#include "platform/base/SystemTime.h"
#include "platform/client/AnalyticsMgr.h"
#include "platform/client/StrongRef.h"

namespace Ka::Morvane {

namespace {

// A tick is 100 nanoseconds: 10,000 make a millisecond and 10,000,000 a second.
constexpr std::int64_t kTicksPerMillisecond = 10000;
constexpr std::int64_t kTicksPerSecond = 10000000;

void logError(const std::string& text) { Ks::AppLogMgr::get().appLog(Ks::eAppLogError, text); }

} // namespace

std::int64_t currentSystemTicks()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, kTicksPerSecond>>;
    return std::chrono::duration_cast<Ticks>(Ks::Utility::systemClockNow().time_since_epoch()).count();
}

std::int64_t startTimeMilliseconds(std::int64_t startTicks) { return startTicks / kTicksPerMillisecond; }

std::string formatStartTimeUtc(std::int64_t startTicks)
{
    // Example: 10,050,000 ticks are 1005 ms, which split into 1 second and a remainder of 5,
    // giving "1970-01-01T00:00:01.005Z". The padding to three digits matters: without it the
    // fraction would read ".5".
    const std::int64_t milliseconds = startTimeMilliseconds(startTicks);
    const std::int64_t seconds = milliseconds / 1000;
    const std::int64_t remainder = milliseconds - seconds * 1000;
    const std::time_t time = static_cast<std::time_t>(seconds);
    // Several job tasks format at once: gmtime's shared buffer is not an option.
    std::tm calendar{};
    gmtime_r(&time, &calendar);
    std::ostringstream text;
    // The classic locale keeps the text the same whatever global locale the host has set.
    text.imbue(std::locale::classic());
    text << std::put_time(&calendar, "%FT%T") << '.' << std::setw(3) << std::setfill('0') << remainder << 'Z';
    return text.str();
}

// The record is in place before the body launches the task, because execute() reads it at once.
// The task may run, or even end, before future_ is assigned; until then status() finds no valid
// future and returns the stored status.
JobController::JobController(std::unique_ptr<TaskData> record) : record_(std::move(record))
{
    std::future<EStatus> future =
        Ks::TaskInvoker("JC::JobController::execute", std::launch::async, &JobController::execute, this);
    std::lock_guard<std::mutex> lock(mutex_);
    future_ = std::move(future);
}

JobController::~JobController()
{
    stop();
    // The future is moved out and waited for without the lock, since execute() needs the mutex to
    // reach its end. wait() does not rethrow an exception of the task, so none leaves the
    // destructor this way.
    std::future<EStatus> future;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        future = std::move(future_);
    }
    if (future.valid()) {
        future.wait();
    }
    // Each handler's destructor stops its task and waits for it.
    std::map<std::string, std::unique_ptr<SolverInfoCacheHandler>> handlers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapped only after the task has ended, as the task uses plain pointers into this map.
        // The local map is destroyed after the lock is released, so the handlers' waits do not
        // hold the mutex.
        handlers.swap(handlers_);
    }
}

JobController::EStatus JobController::status()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A zero wait only polls. Once get() has taken the result the future is no longer valid, and
    // later calls return the stored status.
    if (future_.valid() && future_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        // get() uses the future up even when it raises the task's exception.
        status_ = future_.get();
    }
    return status_;
}

// Goes through status(), so this call too may collect the task's result or raise its exception.
bool JobController::isJobRunning() { return status() == eRunning; }

std::unique_ptr<TaskData> JobController::getTaskData() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return record_ == nullptr ? nullptr : std::make_unique<TaskData>(*record_);
}

// The references do not own the handlers. Entries stay in the map until the destructor, so a
// caller must not keep them longer than the controller.
JobController::SolverHandlers JobController::solverHandlers() const
{
    SolverHandlers handlers;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [solverId, handler] : handlers_) {
        handlers.emplace(solverId, std::cref(*handler));
    }
    return handlers;
}

std::optional<JobController::HandlerRef> JobController::solverHandler(const std::string& solverId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = handlers_.find(solverId);
    if (found == handlers_.end()) {
        return std::nullopt;
    }
    return std::cref(*found->second);
}

bool JobController::followsJob(const std::string& jobId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // False as well while a new job has not yet been given its id by startJob().
    return record_ != nullptr && record_->jobId.has_value() && *record_->jobId == jobId;
}

void JobController::stopSolverHandlers()
{
    std::vector<SolverInfoCacheHandler*> handlers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& entry : handlers_) {
            handlers.push_back(entry.second.get());
        }
    }
    // One handler's mutex at a time, never with ours.
    for (SolverInfoCacheHandler* handler : handlers) {
        handler->setShouldBreak();
    }
}

void JobController::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The flag has to be set before the handlers are collected. In the other order, a handler
        // inserted in between could miss both the stop and the flag.
        stopRequested_ = true;
    }
    // A handler the task inserts from now on sees the request and is stopped by the task itself.
    stopSolverHandlers();
}

void JobController::updateTaskData(std::unique_ptr<TaskData> record)
{
    if (record == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (record_ == nullptr) {
        return;
    }
    // Only these five fields are taken over. The ids, solvers and times belong to the running job
    // and stay as they are.
    record_->callerText = record->callerText;
    record_->callerValue = record->callerValue;
    record_->bodies = record->bodies;
    record_->component = record->component;
    record_->folder = record->folder;
}

bool JobController::stopRequested() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return stopRequested_;
}

JobController::EStatus JobController::endStatus() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A stopped job gets the same two results: eFinished if solver records had already arrived,
    // otherwise eNoSolverInfo.
    return record_ != nullptr && !record_->solvers.empty() ? eFinished : eNoSolverInfo;
}

JobController::EStatus JobController::execute()
{
    bool jobExists = false;
    bool hasJobId = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The helpers called below dereference the record without a check and rely on this one.
        if (record_ == nullptr) {
            return eNoTaskData;
        }
        record_->startTicks = currentSystemTicks();
        jobExists = record_->jobExists;
        hasJobId = record_->jobId.has_value();
    }
    // From here on an existing job has an id, and a new one gets it from startJob();
    // initSolverHandlers() depends on that.
    if (jobExists && !hasJobId) {
        // Nothing to follow: asking the service would need the id.
        logError("JobController: the job exists but the record holds no job id");
        return eNoSolverInfo;
    }

    if (!jobExists) {
        if (stopRequested()) {
            return endStatus();
        }
        if (!saveAndUploadLDM()) {
            return eUploadFailed;
        }
        if (stopRequested()) {
            return endStatus();
        }
        if (!startJob()) {
            return eStartFailed;
        }
    }
    if (stopRequested()) {
        return endStatus();
    }
    initSolverHandlers();

    // Plain pointers are enough: the map is emptied only by the destructor, which waits for this
    // task first.
    std::vector<const SolverInfoCacheHandler*> handlers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& entry : handlers_) {
            handlers.push_back(entry.second.get());
        }
    }
    for (const SolverInfoCacheHandler* handler : handlers) {
        if (stopRequested()) {
            // The handlers have been told to stop; the destructor waits for them.
            break;
        }
        handler->waitForFinish();
    }
    return endStatus();
}

bool JobController::saveAndUploadLDM()
{
    const LogTimeTraceHelper trace(L"saveAndUploadLDM");
    trackRunSolverJobTlmEvent();

    // What the export and upload read is taken now: a later updateTaskData changes nothing for this job.
    std::wstring folder;
    Ks::Comp::Component* component = nullptr;
    std::vector<Ks::ObjectPath> bodies;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        folder = record_->folder;
        component = record_->component;
        bodies = record_->bodies;
    }

    bool exported = false;
    {
        const Ks::StrongRef<Ks::Comp::Component> design(component);
        exported = Utils::saveLumarekDataModel(folder, design, bodies);
    }

    MorvaneManager& manager = MorvaneManager::get();
    MorvaneManager::UploadTrace upload;
    const std::string modelId = manager.uploadLDM(folder, upload);
    // Both steps must succeed. A model id that follows a failed export is not stored, and its
    // upload is discarded below.
    if (exported && !modelId.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        record_->modelId = modelId;
        return true;
    }
    logError("JobController: failed to upload LDM");
    // Only this job's archive and records: other jobs may be uploading or running meanwhile.
    manager.discardUpload(upload);
    return false;
}

bool JobController::startJob()
{
    std::string modelId;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        modelId = record_->modelId;
    }
    auto [jobId, solvers] = MorvaneManager::get().startJob(modelId);
    const bool started = jobId.has_value();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stored on failure too, so an empty id then replaces the earlier one; the start time
        // changes only on success.
        record_->jobId = std::move(jobId);
        record_->solvers = std::move(solvers);
        if (started) {
            // Whole seconds, unlike startTicks: 25,000,000 ticks become 2.
            record_->startTime = currentSystemTicks() / kTicksPerSecond;
        }
    }
    if (!started) {
        logError("JobController: Job start failed!");
    }
    return started;
}

void JobController::initSolverHandlers()
{
    std::string jobId;
    bool fetch = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobId = *record_->jobId;
        // Filled already when the start of the job returned solvers; otherwise, as for an existing
        // job, they are fetched from the service.
        fetch = record_->solvers.empty();
    }
    if (fetch) {
        auto solvers = MorvaneManager::get().getInitialJobInfo(jobId);
        std::lock_guard<std::mutex> lock(mutex_);
        record_->solvers = std::move(solvers);
    }

    std::unordered_map<std::string, SolverInfoCacheHandler::Iteration> solvers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A copy, so that the loop can release the mutex while it builds each handler.
        solvers = record_->solvers;
    }
    for (const auto& [solverId, initial] : solvers) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopRequested_) {
                return;
            }
            if (handlers_.count(solverId) != 0) {
                continue;
            }
        }
        // Built outside the lock: the constructor reads the manager's settings and starts a task.
        auto handler = std::make_unique<SolverInfoCacheHandler>(jobId, solverId, initial);
        SolverInfoCacheHandler* inserted = handler.get();
        bool stopNow = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // If the key is already present, try_emplace leaves the handler unmoved, so the plain
            // pointer stays valid through this iteration either way.
            handlers_.try_emplace(solverId, std::move(handler));
            // Read under the same lock as the insertion: a concurrent stop() either finds the new
            // handler in the map or has its flag seen here.
            stopNow = stopRequested_;
        }
        if (stopNow) {
            // The request came after the check above: its stop of the handlers missed this one.
            inserted->setShouldBreak();
            return;
        }
    }
}

void JobController::trackRunSolverJobTlmEvent()
{
    std::int64_t startTicks = 0;
    std::string modelId;
    bool editInPlace = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // execute() sets the start ticks before this runs. Both time properties derive from this
        // one value, so they agree to the millisecond.
        startTicks = record_->startTicks;
        modelId = record_->modelId;
        editInPlace = record_->editInPlace;
    }
    Ks::Analytics::Report report;
    report.setName(L"MorvaneRunSolver");
    report.addProperty(L"startTimeUTC", formatStartTimeUtc(startTicks));
    report.addProperty(L"startTimeMiliseconds", startTimeMilliseconds(startTicks));
    report.addProperty(L"modelId", modelId);
    report.addProperty(L"editInPlace", editInPlace ? L"true" : L"false");
    Ku::AnalyticsMgr::get().track(report);
}

} // namespace Ka::Morvane
