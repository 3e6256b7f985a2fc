/*
 * Runs several pollers of one job at the same time, each for its own solver, against a scripted
 * service. Building a SolverInfoCacheHandler starts its polling, so the job, the intervals and any
 * fault have to be set up first. The pollers write into the cache of the one MorvaneManager while
 * other threads read from it. The tests then cover the shared cache, stopping while calls are held
 * by the service, and destroying handlers in the middle of a pause. Job names are unique because
 * the cache is shared by the whole process.
 */
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/polling/support/PollingTestSupport.h"

namespace {

using namespace PollingTests;
using namespace MorvaneTesting;
namespace SDK = Ks::MorvaneSDK;

constexpr ServiceCall kLast = ServiceCall::eGetLastSolverIteration;
constexpr ServiceCall kAll = ServiceCall::eGetAllSolversIterations;

// Gives "S0", "S1" and so on, so the solvers of a job have distinct names.
std::vector<std::string> solverIds(int count)
{
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) {
        ids.push_back("S" + std::to_string(i));
    }
    return ids;
}

std::size_t callsFor(const ScriptedJobService& service, ServiceCall kind, const std::string& solverId)
{
    std::size_t count = 0;
    for (const RecordedCall& call : service.calls(kind)) {
        count += call.solverId == solverId ? 1 : 0;
    }
    return count;
}

// A job on the service whose solvers each answer the timeline and list `all`.
void addJob(ScriptedJobService& service, const std::string& job, const std::vector<std::string>& solvers,
            const std::vector<IterationScript>& timeline, const std::vector<IterationScript>& all = {})
{
    // The solvers share the same script but are told apart in the recorded calls by their id.
    JobScript js{job, "", {}, false};
    for (const std::string& solver : solvers) {
        js.solvers[solver] = SolverScript{{}, timeline, all};
    }
    service.addJob(js);
}

std::vector<std::unique_ptr<SolverInfoCacheHandler>> startHandlers(const std::string& job,
                                                                   const std::vector<std::string>& solvers)
{
    std::vector<std::unique_ptr<SolverInfoCacheHandler>> handlers;
    for (const std::string& solver : solvers) {
        // Construction starts the polling at once. Holding the handlers by pointer keeps them in
        // place while the vector grows.
        handlers.push_back(std::make_unique<SolverInfoCacheHandler>(job, solver, TextIteration{}));
    }
    return handlers;
}

class PollingConcurrencyTest : public ::testing::Test
{
protected:
    // Must stay ahead of the reference below, which is initialised from it.
    BoundService bound;
    ScriptedJobService& service = *bound.service;
    MorvaneManager& manager = MorvaneManager::get();
};

TEST_F(PollingConcurrencyTest, HandlersOfOneJobAndHostReadersShareTheCache)
{
    ScopedIntervals noPause(0.0);
    const std::string job = uniqueJobId("shared");
    const std::vector<std::string> solvers = solverIds(4);
    std::vector<IterationScript> iterations;
    // Ten iterations, 10 to 100. The number 100 is what makes a poller stop asking for the latest
    // one and fetch the list.
    for (std::int32_t number = 10; number <= 100; number += 10) {
        iterations.push_back(IterationScript::usable(number));
    }
    addJob(service, job, solvers, iterations, iterations);

    std::vector<std::unique_ptr<SolverInfoCacheHandler>> handlers = startHandlers(job, solvers);

    // Host threads read through the manager and the handlers while the pollers write.
    std::atomic<bool> done{false};
    std::atomic<std::size_t> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&, r] {
            while (!done.load()) {
                for (std::size_t i = 0; i < solvers.size(); ++i) {
                    // The results are held by value, so the loop below walks a snapshot while
                    // pollers go on adding entries. In that snapshot a key must match its entry's
                    // own number.
                    const MorvaneManager::SolverResults results = manager.getSolverResults(job, solvers[i]);
                    for (const auto& entry : results) {
                        EXPECT_EQ(entry.first, entry.second.iteration);
                    }
                    const SolverInfoCacheHandler& handler = *handlers[i];
                    handler.getIterationCount();
                    handler.hasValidIteration();
                    handler.getSolverIteration(r);
                    handler.getLastSolverIteration();
                }
                reads.fetch_add(1);
            }
        });
    }

    // The pollers have to finish before outcomes are requested: index 9 exists only once all ten
    // iterations are cached.
    for (auto& handler : handlers) {
        EXPECT_TRUE(endsWithin(*handler));
    }
    // Outcomes are asked for from several host threads at once while the readers go on.
    std::vector<std::thread> askers;
    // One element per asking thread, sized beforehand, so the threads write without a lock.
    std::vector<TextIteration> outcomes(solvers.size());
    for (std::size_t i = 0; i < solvers.size(); ++i) {
        // The index counts from 0, so 9 means the tenth iteration, number 100.
        askers.emplace_back([&, i] { outcomes[i] = manager.downloadParticularSolverOutcome(job, solvers[i], 9); });
    }
    for (std::thread& asker : askers) {
        asker.join();
    }
    done.store(true);
    for (std::thread& reader : readers) {
        reader.join();
    }

    for (std::size_t i = 0; i < solvers.size(); ++i) {
        SCOPED_TRACE(solvers[i]);
        // One poll per iteration of the timeline: none is repeated and none is made after 100.
        EXPECT_EQ(callsFor(service, kLast, solvers[i]), 10u);
        EXPECT_EQ(callsFor(service, kAll, solvers[i]), 2u); // the list once by the poller, once for the outcome
        EXPECT_EQ(handlers[i]->getIterationCount(), std::optional<std::uint64_t>(10));
        const MorvaneManager::SolverResults results = manager.getSolverResults(job, solvers[i]);
        ASSERT_EQ(results.size(), 10u);
        EXPECT_EQ(outcomes[i].iteration, 100);
        EXPECT_EQ(outcomes[i].output, cacheKey(job, solvers[i], L"eOutput", 100));
        EXPECT_EQ(outcomes[i].brep, cacheKey(job, solvers[i], L"eBrep", 100));
        // The downloaded output and body are written back to the cached entry, so the cache and
        // the returned outcome agree.
        EXPECT_EQ(results.at(100), outcomes[i]);
    }
}

TEST_F(PollingConcurrencyTest, StoppingHandlersReturnsWhileTheServiceHoldsTheirCalls)
{
    // With a pause of an hour, a handler that overlooked its stop request could not end within the
    // wait below.
    ScopedIntervals hourly(3600.0);
    const std::string job = uniqueJobId("held");
    const std::vector<std::string> solvers = solverIds(3);
    addJob(service, job, solvers, {IterationScript::usable(10)});
    auto gate = std::make_shared<CallGate>(kHang);
    service.addFault(FaultRule::block(kLast, gate).always());

    std::vector<std::unique_ptr<SolverInfoCacheHandler>> handlers = startHandlers(job, solvers);
    // All three calls must be held before the stop requests go out. A handler stopped earlier
    // might not poll at all, and the counts below would not be 3.
    ASSERT_TRUE(gate->waitForArrivals(solvers.size(), kHang));

    for (auto& handler : handlers) {
        handler->setShouldBreak();
    }
    // Every stop request came back while all calls are still held.
    EXPECT_EQ(gate->waiting(), solvers.size());
    for (const auto& handler : handlers) {
        // No count is given as long as the handler's task has not ended.
        EXPECT_FALSE(handler->getIterationCount().has_value());
    }

    gate->release();
    for (auto& handler : handlers) {
        EXPECT_TRUE(endsWithin(*handler));
    }
    // Each ended after its call in flight, without pausing an hour or polling again.
    EXPECT_EQ(service.callCount(kLast), solvers.size());
    // The gate was opened by release and no held call ran into its time limit, so the order of
    // events above is the one that was tested.
    EXPECT_EQ(gate->timeouts(), 0u);
}

TEST_F(PollingConcurrencyTest, DestroyingPausedHandlersEndsTheirPauses)
{
    ScopedIntervals hourly(3600.0);
    const std::string job = uniqueJobId("paused");
    const std::vector<std::string> solvers = solverIds(3);
    addJob(service, job, solvers, {IterationScript::usable(10)});

    std::vector<std::unique_ptr<SolverInfoCacheHandler>> handlers = startHandlers(job, solvers);
    // Waits for the first poll of each solver, because a handler destroyed before it would leave
    // nothing in the cache.
    ASSERT_TRUE(service.waitForCalls(kLast, solvers.size(), kHang));

    // Each destructor stops its handler and waits for its task, which is in (or about to enter)
    // an hour-long pause.
    handlers.clear();
    EXPECT_EQ(service.callCount(kLast), solvers.size());
    for (const std::string& solver : solvers) {
        // The poll under way was still completed and cached before the destructor returned; a
        // single entry shows that no other followed.
        EXPECT_EQ(manager.getSolverResults(job, solver).size(), 1u) << solver;
    }
}

} // namespace
