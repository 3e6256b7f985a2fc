#include "Server/Morvane/SolverInfoCacheHandler.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "Server/Morvane/MorvaneManager.h"
#include "Server/Morvane/TaskInvoker.h"
#include "platform/base/AppLogMgr.h"
#include "platform/base/Timer.h"

namespace Ka::Morvane {

namespace {

constexpr std::int32_t kLastIteration = 100;

} // namespace

std::int32_t pollPeriodSeconds(double seconds)
{
    // A cast of NaN or of a value outside the range is undefined, so those are settled first.
    if (std::isnan(seconds)) {
        return 0;
    }
    constexpr double low = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    constexpr double high = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    if (seconds <= low) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (seconds >= high) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(std::trunc(seconds));
}

SolverInfoCacheHandler::SolverInfoCacheHandler(const std::string& jobId, const std::string& solverId,
                                               const Iteration& initial)
    : jobId_(jobId),
      solverId_(solverId),
      pollSeconds_(pollPeriodSeconds(MorvaneManager::get().intervals().pollSeconds)),
      initialIteration_(initial)
{
    pollFuture_ = Ks::TaskInvoker("SICacheHandler::execute", std::launch::async, &SolverInfoCacheHandler::execute,
                                  this);
}

SolverInfoCacheHandler::~SolverInfoCacheHandler()
{
    setShouldBreak();
    if (pollFuture_.valid()) {
        pollFuture_.wait();
    }
}

std::optional<std::uint64_t> SolverInfoCacheHandler::getIterationCount() const
{
    if (pollFuture_.valid() && pollFuture_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return std::nullopt;
    }
    std::uint64_t count = 0;
    for (const auto& entry : MorvaneManager::get().getSolverResults(jobId_, solverId_)) {
        if (Ks::MorvaneSDK::isValidIteration(entry.second)) {
            ++count;
        }
    }
    return count;
}

SolverInfoCacheHandler::Iteration SolverInfoCacheHandler::getSolverIteration(std::int32_t index) const
{
    if (index >= 0) {
        std::int32_t position = 0;
        for (const auto& entry : MorvaneManager::get().getSolverResults(jobId_, solverId_)) {
            if (!Ks::MorvaneSDK::isValidIteration(entry.second)) {
                continue;
            }
            if (position == index) {
                return entry.second;
            }
            ++position;
        }
    }
    return getLastSolverIteration();
}

SolverInfoCacheHandler::Iteration SolverInfoCacheHandler::getLastSolverIteration() const
{
    const MorvaneManager::SolverResults results = MorvaneManager::get().getSolverResults(jobId_, solverId_);
    if (results.empty() || results.rbegin()->first < initialIteration_.iteration) {
        return initialIteration_;
    }
    return results.rbegin()->second;
}

bool SolverInfoCacheHandler::hasValidIteration() const
{
    const std::optional<std::uint64_t> count = getIterationCount();
    return count.has_value() && *count > 0;
}

void SolverInfoCacheHandler::setShouldBreak()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shouldBreak_ = true;
    }
    stopRequested_.notify_all();
}

void SolverInfoCacheHandler::waitForFinish() const
{
    // Waiting on a future without state is undefined; the promised error is raised instead.
    if (!pollFuture_.valid()) {
        throw std::future_error(std::future_errc::no_state);
    }
    pollFuture_.wait();
}

bool SolverInfoCacheHandler::shouldBreak() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return shouldBreak_;
}

bool SolverInfoCacheHandler::pauseUntilStopped()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (pollSeconds_ > 0) {
        stopRequested_.wait_for(lock, std::chrono::seconds(pollSeconds_), [this] { return shouldBreak_; });
    }
    return shouldBreak_;
}

SolverInfoCacheHandler::Iteration SolverInfoCacheHandler::poll(const Iteration& last)
{
    Iteration current = MorvaneManager::get().downloadLastSolverInfo(jobId_, solverId_, last);
    // The first poll counts too: a solver that has failed already must not be polled on.
    if (Ks::MorvaneSDK::hasFailed(current.jobStatus)) {
        Ks::AppLogMgr::get().appLog(Ks::eAppLogError, "MorvaneManager: job has failed for " + solverId_);
        setShouldBreak();
    }
    return current;
}

void SolverInfoCacheHandler::execute()
{
    MorvaneManager& manager = MorvaneManager::get();
    if (!manager.getSolverResults(jobId_, solverId_).empty()) {
        return;
    }

    Iteration current = poll(Iteration{});
    while (current.iteration != kLastIteration) {
        if (pauseUntilStopped()) {
            return;
        }
        current = poll(getLastSolverIteration());
    }

    const Ks::Utility::timer stopwatch;
    for (;;) {
        if (shouldBreak()) {
            return;
        }
        const DownloadMissingSolversIterationsStatus status =
            manager.downloadMissingSolversIterations(jobId_, solverId_, [this] { return shouldBreak(); });
        if (status == eAllFinal) {
            return;
        }
        if (status == eSomeNotFinal && stopwatch.elapsed() > manager.intervals().missingIterationsTimeoutSeconds) {
            return;
        }
        if (pauseUntilStopped()) {
            return;
        }
    }
}

} // namespace Ka::Morvane
