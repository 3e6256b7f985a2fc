#include <atomic>
#include <future>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "platform/client/AnalyticsMgr.h"
#include "testing/jobservice/CallGate.h"
#include "tests/jobs/support/JobsTestSupport.h"

namespace {

using namespace JobsTests;

constexpr ServiceCall kModels = ServiceCall::eCreateModels;
constexpr ServiceCall kStart = ServiceCall::eStartJob;
constexpr ServiceCall kLast = ServiceCall::eGetLastSolverIteration;

enum class Ending { eCleanAll, eShutdown };

struct HeldCase
{
    const char* name;
    ServiceCall held;
    Ending ending;
};

class HeldCallTest : public JobsTest, public ::testing::WithParamInterface<HeldCase>
{
};

// While the service holds the job's upload, start or first poll, the job is discarded: once the
// call in flight comes back, the discard returns without a further step, handler or poll.
TEST_P(HeldCallTest, DiscardingTheJobReturnsAfterTheCallInFlight)
{
    const HeldCase c = GetParam();
    // Without a stop, the poller would pause an hour between polls of a job that never ends.
    const MorvaneTesting::ScopedIntervals hourly(3600.0);
    scriptStartedJob("job-held", {"H1", "H2"}, {IterationScript::usable(10)});
    auto gate = std::make_shared<MorvaneTesting::CallGate>();
    service->addFault(FaultRule::block(c.held, gate).always());

    MorvaneManager::get().executeJobController(newJobRecord());
    // Held polls: both solvers' first polls are in flight before the discard starts.
    ASSERT_TRUE(gate->waitForArrivals(c.held == kLast ? 2 : 1, kHang));
    const std::wstring archive = service->calls(kModels).at(0).files.at(0);

    std::future<void> discard = std::async(std::launch::async, [&] {
        if (c.ending == Ending::eCleanAll) {
            MorvaneManager::get().cleanAll();
        } else {
            Access::shutdown();
        }
    });
    // Deleting the session's files comes after the stop request.
    ASSERT_TRUE(waitUntil([&] { return !exists(archive); }));
    const std::size_t callsAtStop = service->totalCalls();
    const std::size_t pollsAtStop = service->callCount(kLast);
    gate->release();
    ASSERT_EQ(discard.wait_for(kHang), std::future_status::ready);
    discard.get();

    EXPECT_EQ(gate->timeouts(), 0u);
    if (c.held == kLast) {
        // A poll that comes back still has its files fetched; no poll follows.
        EXPECT_EQ(service->callCount(kLast), pollsAtStop);
    } else {
        EXPECT_EQ(service->totalCalls(), callsAtStop);
    }
    EXPECT_EQ(MorvaneManager::get().getLastActivatedJobController(), nullptr);
    EXPECT_EQ(linesHolding("Thread JC::JobController::execute has been ended"), 1u);
    // Every handler that was started has ended: none runs afterwards.
    EXPECT_EQ(linesHolding("Thread SICacheHandler::execute has been ended"),
              linesHolding("Thread SICacheHandler::execute has been started"));
    if (c.held != kLast) {
        EXPECT_EQ(service->callCount(kLast), 0u);
    }
    if (c.held == kModels) {
        EXPECT_EQ(service->callCount(kStart), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Phases, HeldCallTest,
                         ::testing::Values(HeldCase{"UploadCleanAll", kModels, Ending::eCleanAll},
                                           HeldCase{"StartCleanAll", kStart, Ending::eCleanAll},
                                           HeldCase{"PollCleanAll", kLast, Ending::eCleanAll},
                                           HeldCase{"UploadShutdown", kModels, Ending::eShutdown},
                                           HeldCase{"StartShutdown", kStart, Ending::eShutdown},
                                           HeldCase{"PollShutdown", kLast, Ending::eShutdown}),
                         [](const ::testing::TestParamInfo<HeldCase>& info) { return info.param.name; });

class JobsConcurrencyTest : public JobsTest
{
};

// A job whose polls keep failing never ends by itself; cleanAll ends it.
TEST_F(JobsConcurrencyTest, CleanAllEndsAJobWhoseServiceKeepsFailing)
{
    const MorvaneTesting::ScopedIntervals hourly(3600.0);
    scriptExistingJob("job-f", {"F1"});
    service->addFault(FaultRule::error(kLast, "unavailable").always());
    MorvaneManager::get().executeJobController(existingJobRecord("job-f", {"F1"}));
    ASSERT_TRUE(service->waitForCalls(kLast, 1, kHang));
    std::future<void> clean = std::async(std::launch::async, [] { MorvaneManager::get().cleanAll(); });
    ASSERT_EQ(clean.wait_for(kHang), std::future_status::ready);
    EXPECT_EQ(linesHolding("Thread JC::JobController::execute has been ended"), 1u);
}

// The session's archives (named with ".zip", and libzip's temporary names beside them) in the
// host's temporary directory.
std::vector<std::string> archivesLeft()
{
    std::vector<std::string> left;
    for (const auto& entry : boost::filesystem::directory_iterator(temporaryDirectory())) {
        const std::string name = entry.path().filename().string();
        if (name.find(".zip") != std::string::npos) {
            left.push_back(name);
        }
    }
    return left;
}

// An archive is named before it is written: a job discarded in between still leaves no archive,
// whichever of cleanAll and the unload discards it.
TEST_F(JobsConcurrencyTest, NoArchiveOutlivesJobsDiscardedAtRandomMoments)
{
    const MorvaneTesting::ScopedIntervals noPause(0.0);
    std::mt19937 random(20261230);
    std::uniform_int_distribution<int> delayMicroseconds(0, 4000);
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        scriptStartedJob("job-d" + std::to_string(round), {"D1"});
        MorvaneManager::get().executeJobController(newJobRecord());
        // A moment anywhere from before the export to after the upload; a spin, not a wait for anything.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(delayMicroseconds(random));
        while (std::chrono::steady_clock::now() < until) {
            std::this_thread::yield();
        }
        if (round % 2 == 0) {
            MorvaneManager::get().cleanAll();
        } else {
            Access::shutdown();
        }
        ASSERT_EQ(archivesLeft(), std::vector<std::string>{});
        ASSERT_TRUE(Access::sessionTemporaryFiles().empty());
    }
}

// Host threads read the record, the handlers and the status while the task fills them in.
TEST_F(JobsConcurrencyTest, HostThreadsReadTheControllerWhileItsTaskRuns)
{
    const MorvaneTesting::ScopedIntervals noPause(0.0);
    scriptStartedJob("job-r", {"R1", "R2", "R3"});
    JobController* controller = MorvaneManager::get().executeJobController(newJobRecord());

    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!done.load()) {
                const auto data = controller->getTaskData();
                for (const auto& entry : controller->solverHandlers()) {
                    (void)entry.second.get().getLastSolverIteration();
                }
                (void)MorvaneManager::get().getSolverHandler("R1");
                (void)controller->status();
                if (data != nullptr && data->jobId.has_value()) {
                    EXPECT_EQ(*data->jobId, "job-r");
                }
            }
        });
    }
    // Reused once the job id is known.
    ASSERT_TRUE(waitUntil([&] { return controller->getTaskData()->jobId.has_value(); }));
    Ks::Comp::Component other(L"other");
    auto update = std::make_unique<TaskData>();
    update->jobId = "job-r";
    update->component = &other;
    update->folder = L"/later";
    EXPECT_EQ(MorvaneManager::get().executeJobController(std::move(update)), controller);
    EXPECT_EQ(finalStatus(*controller), JobController::eFinished);
    done.store(true);
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(controller->solverHandlers().size(), 3u);
    EXPECT_EQ(controller->getTaskData()->folder, L"/later");
}

class ThrowingListener : public Ku::AnalyticsListener
{
public:
    void onTrack(const Ks::Analytics::Report&) override { throw std::runtime_error("analytics down"); }
};

// Two threads asking at once: the task's exception reaches exactly one of them.
TEST_F(JobsConcurrencyTest, TheTaskExceptionReachesOneOfTwoConcurrentCallers)
{
    auto listener = std::make_shared<ThrowingListener>();
    Ku::AnalyticsMgr::get().addListener(listener);
    JobController* controller = MorvaneManager::get().executeJobController(newJobRecord());
    ASSERT_TRUE(log->waitFor(
        [](const Ks::AppLogLine& line) { return line.text == "Thread JC::JobController::execute ended with exception"; },
        kHang));
    Ku::AnalyticsMgr::get().removeListener(listener);

    std::atomic<int> raised{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> callers;
    for (int i = 0; i < 2; ++i) {
        callers.emplace_back([&] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            // The log line comes just before the future is ready: ask until one caller got the
            // exception, then a while longer, to see that nobody gets it twice.
            const auto deadline = std::chrono::steady_clock::now() + kHang;
            for (int after = 0; after < 1000 && std::chrono::steady_clock::now() < deadline;) {
                try {
                    EXPECT_EQ(controller->status(), JobController::eRunning);
                } catch (const std::runtime_error&) {
                    ++raised;
                }
                if (raised.load() > 0) {
                    ++after;
                }
            }
        });
    }
    go.store(true);
    for (std::thread& caller : callers) {
        caller.join();
    }
    EXPECT_EQ(raised.load(), 1);
}

// Host threads hand over jobs and read the list while another cleans everything.
TEST_F(JobsConcurrencyTest, TheListIsReadAndChangedFromSeveralThreads)
{
    const MorvaneTesting::ScopedIntervals noPause(0.0);
    scriptExistingJob("job-l", {"L1"});
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int i = 0; i < 20; ++i) {
            MorvaneManager::get().executeJobController(existingJobRecord("job-l", {"L1"}));
            MorvaneManager::get().executeJobController(nullptr);
        }
    });
    threads.emplace_back([&] {
        while (!done.load()) {
            JobController* last = MorvaneManager::get().getLastActivatedJobController();
            (void)last;
            (void)MorvaneManager::get().getSolverHandler("L1");
        }
    });
    threads.emplace_back([&] {
        for (int i = 0; i < 5; ++i) {
            MorvaneManager::get().cleanAll();
        }
    });
    threads[0].join();
    threads[2].join();
    done.store(true);
    threads[1].join();
    MorvaneManager::get().cleanAll();
    EXPECT_EQ(MorvaneManager::get().getLastActivatedJobController(), nullptr);
    EXPECT_EQ(linesHolding("Thread JC::JobController::execute has been ended"),
              linesHolding("Thread JC::JobController::execute has been started"));
}

} // namespace
