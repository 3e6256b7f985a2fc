/*
 * Exercises the scripted job service from several threads, to show that its gates, download
 * probes, timelines and call records hold up under parallel use. Calls go through ordinary SDK
 * clients, which reach the service by the host it is bound to. A CallGate holds a call until it is
 * released or its bound runs out, while an InFlightProbe is met only when enough downloads are
 * inside the service at once. Long bounds guard against hangs, and short ones are used where
 * running out is the expected result.
 */
#include "platform/MorvaneSDK/Jobs.h"
#include "platform/MorvaneSDK/Models.h"
#include "platform/MorvaneSDK/ServiceRegistry.h"
#include "platform/base/MD5.h"
#include "platform/cloud/ICloudBrowser.h"
#include "testing/jobservice/ScriptedJobService.h"
#include "testing/jobservice/ServiceBinding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>
#include <thread>

namespace {

using namespace MorvaneTesting;
namespace SDK = Ks::MorvaneSDK;
using std::chrono::milliseconds;

// Bounds that only catch a hang.
constexpr milliseconds kHang{30000};

class JobServiceConcurrencyTest : public ::testing::Test {
protected:
    // A new client is made for each download, so parallel downloads share no client object.
    static SDK::FileStream download(const std::wstring& link) { return SDK::Jobs("s").getFile(link); }

    // The service must be declared before the binding, whose initialiser uses it.
    std::shared_ptr<ScriptedJobService> service = std::make_shared<ScriptedJobService>();
    ServiceBinding binding{SDK::ServiceRegistry::kDefaultHost, service};
};

JobScript oneIterationJob(const std::string& jobId, std::int32_t iteration)
{
    // The job is not handed out by a start; the tests address it by its id. With a single step in
    // the timeline, every poll reports the same iteration.
    JobScript job{jobId, "", {}, false};
    job.solvers["S"].timeline = {IterationScript::usable(iteration)};
    return job;
}

TEST_F(JobServiceConcurrencyTest, GateHoldsACallUntilReleased)
{
    service->addJob(oneIterationJob("J", 1));
    auto gate = std::make_shared<CallGate>(kHang);
    service->addFault(FaultRule::block(ServiceCall::eGetLastSolverIteration, gate));

    // The async policy forces a thread of its own; a deferred call would not run before get and
    // the gate would never see it arrive.
    auto held = std::async(std::launch::async, [] { return SDK::Jobs("s").getLastSolverIteration("J", "S"); });
    ASSERT_TRUE(gate->waitForArrivals(1, kHang));
    EXPECT_EQ(gate->waiting(), 1u);
    // A zero wait only asks whether the result is there yet, and it must not be while the gate is
    // closed.
    EXPECT_EQ(held.wait_for(milliseconds(0)), std::future_status::timeout);
    EXPECT_EQ(service->callCount(ServiceCall::eGetLastSolverIteration), 1u); // recorded while in flight

    // The rule was for one call: a second one is not held.
    EXPECT_EQ(SDK::Jobs("s").getLastSolverIteration("J", "S").lastIteration.iteration, 1);
    gate->release();
    const SDK::LastSolverIteration answer = held.get();
    EXPECT_EQ(answer.error, "");
    // Both calls expect iteration 1 because the one-step timeline repeats, so it doesn't matter
    // which of them the service answers first.
    EXPECT_EQ(answer.lastIteration.iteration, 1);
    // No timeout means that release let the call go, not the gate's own bound.
    EXPECT_EQ(gate->timeouts(), 0u);
}

TEST_F(JobServiceConcurrencyTest, GateLetsAForgottenCallGoOnAfterItsBound)
{
    service->addJob(oneIterationJob("J", 1));
    // Nobody releases this gate. After 20 ms the call goes on by itself and still gets its normal
    // answer, with the timeout counted.
    auto gate = std::make_shared<CallGate>(milliseconds(20));
    service->addFault(FaultRule::block(ServiceCall::eGetFile, gate));
    const SDK::FileStream served = download(ScriptedJobService::linkFor("J", "S", 1, SDK::ePreview));
    EXPECT_EQ(served.error, "");
    EXPECT_FALSE(served.data.empty());
    EXPECT_EQ(gate->timeouts(), 1u);
}

TEST_F(JobServiceConcurrencyTest, ProbeIsMetByTwoDownloadsInFlightTogether)
{
    service->addJob(oneIterationJob("J", 5));
    service->addJob(oneIterationJob("other", 5));
    auto probe = std::make_shared<InFlightProbe>(2, kHang);
    CallFilter pair;
    pair.jobId = "J";
    // Job and iteration are both set, so the file type stays open and thumbnail and preview of J
    // can meet each other.
    pair.iteration = 5;
    service->armDownloadProbe(probe, pair);

    // Not matched by the filter: passes without waiting for a partner.
    EXPECT_EQ(download(ScriptedJobService::linkFor("other", "S", 5, SDK::eThumbnail)).error, "");
    EXPECT_EQ(probe->arrivals(), 0u);

    const std::wstring thumbnail = ScriptedJobService::linkFor("J", "S", 5, SDK::eThumbnail);
    const std::wstring preview = ScriptedJobService::linkFor("J", "S", 5, SDK::ePreview);
    // Each download waits in the probe for the other, so both need a thread of their own; run one
    // after the other, the first would sit there until the bound.
    auto first = std::async(std::launch::async, [&] { return download(thumbnail); });
    auto second = std::async(std::launch::async, [&] { return download(preview); });
    EXPECT_EQ(first.get().data, service->fileBytes(thumbnail));
    EXPECT_EQ(second.get().data, service->fileBytes(preview));

    EXPECT_TRUE(probe->met());
    const std::vector<std::wstring> met = probe->metLinks();
    // Compared as sets because either thread may arrive first.
    EXPECT_EQ(std::set<std::wstring>(met.begin(), met.end()), (std::set<std::wstring>{thumbnail, preview}));
    EXPECT_EQ(probe->timeouts(), 0u);
    EXPECT_GE(service->maxConcurrentDownloads(), 2u);
}

TEST_F(JobServiceConcurrencyTest, ProbeIsNotMetByDownloadsOneAfterTheOther)
{
    service->addJob(oneIterationJob("J", 5));
    // The downloads come one at a time on this thread, so each waits alone for 20 ms and gives up:
    // two timeouts and no meeting. Without a filter the probe applies to both.
    auto probe = std::make_shared<InFlightProbe>(2, milliseconds(20));
    service->armDownloadProbe(probe);
    for (SDK::EOutputFileType type : {SDK::eThumbnail, SDK::ePreview}) {
        EXPECT_EQ(download(ScriptedJobService::linkFor("J", "S", 5, type)).error, "");
    }
    EXPECT_FALSE(probe->met());
    EXPECT_EQ(probe->timeouts(), 2u);
    EXPECT_EQ(service->maxConcurrentDownloads(), 1u);
}

TEST_F(JobServiceConcurrencyTest, ManyClientsOnManyThreadsSeeTheirOwnSolversTimelines)
{
    constexpr int kSolvers = 8;
    constexpr int kPolls = 7;
    JobScript job{"J", "req", {}, true};
    for (int s = 0; s < kSolvers; ++s) {
        SolverScript& solver = job.solvers["S" + std::to_string(s)];
        for (int i = 1; i <= 4; ++i) {
            // Solver 3, for example, gets the iterations 13, 23, 33 and 43, so an answer taken
            // from another solver's timeline shows in the last digit.
            solver.timeline.push_back(IterationScript::usable(i * 10 + s));
        }
        solver.allIterations = {IterationScript::usable(1).turnsFinalAfter(2)};
    }
    service->addJob(job);
    Ks::ICloudBrowser::get().setClientSettings("shared-settings");
    service->requireClientSettings("shared-settings");

    // Worker threads only count wrong answers, and the one assertion on the total comes after they
    // have been joined.
    std::atomic<int> badAnswers{0};
    std::vector<std::thread> threads;
    // Sized in advance so that each thread writes its own element; growing the vector from the
    // threads would be a data race.
    std::vector<std::string> modelIds(kSolvers);
    for (int s = 0; s < kSolvers; ++s) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&, s] {
            const std::string solverId = "S" + std::to_string(s);
            modelIds[s] = SDK::Models(Ks::ICloudBrowser::get().clientSettings()).createModels("ldm", {L"/m.zip"}).modelId;
            for (int poll = 0; poll < kPolls; ++poll) {
                const SDK::LastSolverIteration answer = SDK::Jobs(Ks::ICloudBrowser::get().clientSettings())
                                                            .getLastSolverIteration("J", solverId);
                // The timeline has four steps and repeats the last. For solver 3 the seven polls
                // expect 13, 23, 33, 43, 43, 43, 43.
                const int expected = std::min(poll + 1, 4) * 10 + s;
                if (!answer.error.empty() || answer.lastIteration.iteration != expected) {
                    ++badAnswers;
                    continue;
                }
                for (const SDK::FileLink* link : {&answer.lastIteration.thumbnail, &answer.lastIteration.preview}) {
                    const SDK::FileStream served = SDK::Jobs("shared-settings").getFile(link->path);
                    if (!served.error.empty() || Ks::MD5(served.data).hexdigest() != link->checksum) {
                        ++badAnswers;
                    }
                }
            }
            for (int fetch = 1; fetch <= 3; ++fetch) {
                const auto list = SDK::Jobs("shared-settings").getAllSolversIterations("J", solverId);
                // With turnsFinalAfter(2), fetches 1 and 2 still report the iteration as open and
                // fetch 3 reports it as final.
                const std::uint8_t expectedState = fetch > 2 ? SDK::eIterationFinal : SDK::eIterationNotFinal;
                if (list.iterations.size() != 1 || list.iterations[0].iterationState != expectedState) {
                    ++badAnswers;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(badAnswers.load(), 0);
    EXPECT_EQ(std::set<std::string>(modelIds.begin(), modelIds.end()).size(), static_cast<std::size_t>(kSolvers));
    EXPECT_EQ(service->callCount(ServiceCall::eGetLastSolverIteration), static_cast<std::size_t>(kSolvers * kPolls));
    // Eight solvers, seven polls and two files each make 112 downloads. A wrong poll answer skips
    // its downloads, so it would lower this count too.
    EXPECT_EQ(service->callCount(ServiceCall::eGetFile), static_cast<std::size_t>(kSolvers * kPolls * 2));

    std::set<std::uint64_t> clients;
    std::set<std::uint64_t> sequences;
    for (const RecordedCall& call : service->calls()) {
        clients.insert(call.clientId);
        sequences.insert(call.sequence);
        EXPECT_TRUE(call.authorised);
    }
    EXPECT_EQ(clients.size(), service->totalCalls()); // a fresh client for every call
    // Unique sequence numbers show that no two parallel calls were recorded under the same one.
    EXPECT_EQ(sequences.size(), service->totalCalls());
    // The browser's settings are shared by the whole process and would otherwise reach later
    // tests.
    Ks::ICloudBrowser::get().setClientSettings("");
}

TEST_F(JobServiceConcurrencyTest, RebindingWhileCallsRunGivesEitherServiceOrAClearError)
{
    // A host of its own keeps the fixture's binding to the default host out of the switching.
    const std::string host = "https://flapping.example";
    std::atomic<bool> stop{false};
    std::thread flapper([&] {
        for (int i = 0; i < 200; ++i) {
            // Even rounds bind the service and odd ones bind null, which callers see as an
            // unreachable host.
            SDK::ServiceRegistry::bind(host, i % 2 == 0 ? service : nullptr);
        }
        stop = true;
    });
    std::atomic<int> unexpected{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([&] {
            while (!stop) {
                SDK::Jobs client("s");
                client.setCustomHost(host);
                const std::string error = client.getJobInfo("J").error;
                // No job was added, so a bound service answers that J is not found. Any third text
                // would mean a call got caught between the two states.
                if (error != "job not found: J" && error.find("not reachable") == std::string::npos) {
                    ++unexpected;
                }
            }
        });
    }
    // The flapper sets stop, so it is joined first; the callers leave their loops only after that.
    flapper.join();
    for (std::thread& caller : callers) {
        caller.join();
    }
    SDK::ServiceRegistry::unbind(host);
    EXPECT_EQ(unexpected.load(), 0);
}

} // namespace
