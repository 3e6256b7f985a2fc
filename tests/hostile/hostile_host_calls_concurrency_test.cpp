// Host threads calling into the manager while solver pollers run, and pollers torn down while their
// downloads are inside the service.

#include <atomic>
#include <cstdint>
#include <future>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/hostile/support/HostileTestSupport.h"

namespace HostileTests {
namespace {

using HostCallsConcurrencyTest = HostileTest;

// Numbers run upward from 1 to last, both included; a last below 1 gives an empty list.
std::vector<IterationScript> iterationsUpTo(std::int32_t last)
{
    std::vector<IterationScript> iterations;
    for (std::int32_t number = 1; number <= last; ++number) {
        iterations.push_back(IterationScript::usable(number));
    }
    return iterations;
}

TEST_F(HostCallsConcurrencyTest, HostCallsWithOddIndexesWhilePollersRun)
{
    // Declared at the top of the test, so it outlives both handlers, which end in the inner block
    // below.
    ScopedIntervals noPause(0.0);
    const std::string job = "K-host-calls";
    MorvaneTesting::JobScript script;
    script.jobId = job;
    script.handedOutOnStart = false;
    for (const std::string solver : {"S", "T"}) {
        // Iteration 40 appears in the timeline alone, so its entry in the final results can't have
        // come from allIterations.
        script.solvers[solver].timeline = {IterationScript::usable(40), IterationScript::usable(100)};
        script.solvers[solver].allIterations = iterationsUpTo(100);
        // Keeps 1 to 6 of the hundred, and the next line adds 100. Together with the timeline that
        // makes 1 to 6, 40 and 100, the numbers checked at the end; 7 to 39 and 41 to 99 are in
        // neither list.
        script.solvers[solver].allIterations.resize(6);
        script.solvers[solver].allIterations.push_back(IterationScript::usable(100));
    }
    service->addJob(script);
    MorvaneManager& manager = MorvaneManager::get();

    std::atomic<bool> pollersDone{false};
    // 1 and 3 are listed iterations, 50 is in neither list, and the rest lie below or far above
    // the listed numbers.
    const std::int32_t indexes[] = {-1, 0, 1, 3, 50, std::numeric_limits<std::int32_t>::max(),
                                    std::numeric_limits<std::int32_t>::min()};
    std::vector<std::future<void>> hosts;
    for (int thread = 0; thread < 3; ++thread) {
        // thread is captured by value because the loop goes on changing it while the tasks start;
        // everything else outlives the futures and is shared by reference.
        hosts.push_back(std::async(std::launch::async, [&, thread] {
            // Threads 0 and 2 both ask for S, so one solver also gets two host callers at once.
            const std::string solver = thread % 2 == 0 ? "S" : "T";
            std::size_t round = 0;
            // The condition is tested last, so each thread makes at least one round even if the
            // pollers have already ended.
            do {
                const std::int32_t index = indexes[round++ % std::size(indexes)];
                const TextIteration outcome = manager.downloadParticularSolverOutcome(job, solver, index);
                if (index < 0) {
                    EXPECT_EQ(outcome, TextIteration{});
                }
                for (const auto& [number, entry] : manager.getSolverResults(job, solver)) {
                    EXPECT_EQ(number, entry.iteration);
                }
                manager.getInitialJobInfo(job);
                // Called every round from three threads, yet the entries and cached files checked
                // after the pollers end must still be there.
                manager.cleanSession();
            } while (!pollersDone.load());
        }));
    }
    {
        // The inner block destroys both handlers before pollersDone is set, so the host calls
        // overlap the destructors too. The checks in it must not return early: with pollersDone
        // still false the host loops would go on, and the destructors of their futures would wait
        // for them.
        auto first = std::make_unique<SolverInfoCacheHandler>(job, "S", TextIteration{});
        auto second = std::make_unique<SolverInfoCacheHandler>(job, "T", TextIteration{});
        EXPECT_TRUE(endsWithin(*first));
        EXPECT_TRUE(endsWithin(*second));
    }
    pollersDone = true;
    for (auto& host : hosts) {
        ASSERT_EQ(host.wait_for(kHang), std::future_status::ready);
        // Rethrows whatever the host thread threw, which would otherwise go unnoticed.
        host.get();
    }

    for (const std::string solver : {"S", "T"}) {
        SCOPED_TRACE(solver);
        const MorvaneManager::SolverResults results = manager.getSolverResults(job, solver);
        for (const std::int32_t number : {1, 2, 3, 4, 5, 6, 40, 100}) {
            ASSERT_EQ(results.count(number), 1u) << number;
            const TextIteration& entry = results.at(number);
            EXPECT_EQ(cachedBytes(entry.preview),
                      service->fileBytes(ScriptedJobService::linkFor(job, solver, number, SDK::ePreview)));
            // A preview is required for every number, while an output is compared only when the
            // entry names one and the cache gives a path for it.
            if (!entry.output.empty()) {
                const SDK::FileLink output = manager.fileCache().getFile(entry.output);
                if (!output.path.empty()) {
                    EXPECT_EQ(readBytes(output.path),
                              service->fileBytes(ScriptedJobService::linkFor(job, solver, number, SDK::eOutput)));
                }
            }
        }
    }
}

TEST_F(HostCallsConcurrencyTest, HandlersDestroyedWhileTheirDownloadsAreHeld)
{
    // With an hour between polls a second poll can't fall within the test, which is what makes the
    // exact call counts below hold.
    ScopedIntervals hourly(3600.0);
    const std::string job = "K-torn-down";
    addJob(job, {"S", "T", "U"}, {IterationScript::usable(7)});
    auto gate = std::make_shared<CallGate>();
    service->addFault(FaultRule::block(ServiceCall::eGetFile, gate).always());

    std::vector<std::unique_ptr<SolverInfoCacheHandler>> handlers;
    for (const std::string solver : {"S", "T", "U"}) {
        handlers.push_back(std::make_unique<SolverInfoCacheHandler>(job, solver, TextIteration{}));
    }
    // Three handlers with two downloads each. Destruction must start only once all six are held,
    // or a handler could go before its pair had begun.
    ASSERT_TRUE(gate->waitForArrivals(6));
    // Runs on another thread because clear() blocks until the gate opens, and this thread has to
    // open it.
    auto destroyed = std::async(std::launch::async, [&handlers] { handlers.clear(); });
    // The destructors wait for the pollers, which wait for their held pairs.
    EXPECT_EQ(destroyed.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    gate->release();
    ASSERT_EQ(destroyed.wait_for(kHang), std::future_status::ready);

    // Each poller ended after its one poll and the pair it had started.
    EXPECT_EQ(service->callCount(ServiceCall::eGetLastSolverIteration), 3u);
    EXPECT_EQ(service->callCount(ServiceCall::eGetFile), 6u);
    EXPECT_EQ(gate->timeouts(), 0u);
    for (const std::string solver : {"S", "T", "U"}) {
        // The handlers are gone by now, so the results must have reached the manager from the
        // downloads that were held during teardown.
        const MorvaneManager::SolverResults results = MorvaneManager::get().getSolverResults(job, solver);
        ASSERT_EQ(results.count(7), 1u) << solver;
        EXPECT_EQ(cachedBytes(results.at(7).thumbnail),
                  service->fileBytes(ScriptedJobService::linkFor(job, solver, 7, SDK::eThumbnail)));
    }
}

} // namespace
} // namespace HostileTests
