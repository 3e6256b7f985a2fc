#pragma once

#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <optional>
#include <string>

#include "Server/Morvane/MorvaneExport.h"
#include "platform/MorvaneSDK/Records.h"

namespace Ka::Morvane {

// Follows one solver of a running job on a task of its own ("SICacheHandler::execute"): polls the
// solver's latest iteration until the last one (100) arrives, then fetches the full list until every
// iteration is final or the time limit passes. What it learns goes into the manager's results cache;
// the getters read it back from there.
//
// The task holds the handler's address, so the handler is neither copied nor moved. Every pause of
// the task waits on the stop flag, so a stop request ends it after the service call in flight.
class MORVANE_EXPORT SolverInfoCacheHandler
{
public:
    using Iteration = Ks::MorvaneSDK::SolverIteration<std::wstring>;

    // Takes the manager's poll period now (whole seconds) and starts the task.
    SolverInfoCacheHandler(const std::string& jobId, const std::string& solverId, const Iteration& initial);
    // Stops the task and waits for it.
    ~SolverInfoCacheHandler();
    SolverInfoCacheHandler(const SolverInfoCacheHandler&) = delete;
    SolverInfoCacheHandler& operator=(const SolverInfoCacheHandler&) = delete;
    SolverInfoCacheHandler(SolverInfoCacheHandler&&) = delete;
    SolverInfoCacheHandler& operator=(SolverInfoCacheHandler&&) = delete;

    // Empty while the task runs; afterwards the number of valid cached iterations.
    std::optional<std::uint64_t> getIterationCount() const;
    // The valid cached iteration at `index` (ascending numbers), else getLastSolverIteration().
    // Copies: the cache changes under other threads.
    Iteration getSolverIteration(std::int32_t index) const;
    // The highest cached iteration, or the initial one when nothing newer is cached.
    Iteration getLastSolverIteration() const;
    bool hasValidIteration() const;

    void setShouldBreak();
    // Blocks until the task has ended; raises std::future_error without a task.
    void waitForFinish() const;

    // The pause between two polls, fixed at construction; 0 or less means no pause.
    std::int32_t pollSeconds() const { return pollSeconds_; }
    const std::string& jobId() const { return jobId_; }
    const std::string& solverId() const { return solverId_; }

private:
    void execute();
    bool shouldBreak() const;
    // Pauses for the poll period unless stopped first; true when the stop flag is set.
    bool pauseUntilStopped();
    // One poll of the latest iteration; a failed solver sets the stop flag.
    Iteration poll(const Iteration& last);

    const std::string jobId_;
    const std::string solverId_;
    const std::int32_t pollSeconds_;
    const Iteration initialIteration_;
    bool shouldBreak_ = false;                  // mutex_
    mutable std::mutex mutex_;
    std::condition_variable stopRequested_;     // signalled when shouldBreak_ is set
    std::future<void> pollFuture_;
};

// The poll period in whole seconds: truncated toward zero, clamped to the 32-bit range, NaN as 0.
MORVANE_EXPORT std::int32_t pollPeriodSeconds(double seconds);

} // namespace Ka::Morvane
