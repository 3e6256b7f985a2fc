/*
 * Drives the poller of a single solver against a scripted service and checks the calls it makes,
 * the entries it caches and the lines it logs. A handler polls the latest iteration until number
 * 100 is reported, then fetches the full list until all iterations are final, the time limit
 * passes or it is stopped; a failed solver ends it at once. Building a handler starts the polling,
 * so scripts, faults and intervals come first. Results stay in the MorvaneManager singleton after
 * a handler is gone, which is why jobs get fresh names. Tests either wait for the handler's end or
 * hold a service call at a gate to look at it in a known state.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include "platform/base/StringConversion.h"
#include "testing/LogCapture.h"
#include "testing/ManualClock.h"
#include "tests/polling/support/PollingTestSupport.h"

namespace {

using namespace PollingTests;
using namespace MorvaneTesting;
namespace SDK = Ks::MorvaneSDK;
using Ka::Morvane::DownloadMissingSolversIterationsStatus;
using Ka::Morvane::pollPeriodSeconds;

constexpr ServiceCall kLast = ServiceCall::eGetLastSolverIteration;
constexpr ServiceCall kAll = ServiceCall::eGetAllSolversIterations;
constexpr ServiceCall kInfo = ServiceCall::eGetJobInfo;
constexpr ServiceCall kFile = ServiceCall::eGetFile;

const std::string kSolver = "S";

// What a fresh thumbnail and preview download leaves in the cache.
TextIteration previewEntry(const std::string& job, std::int32_t number,
                           std::uint8_t iterationState = SDK::eIterationFinal, std::uint8_t extraState = 0)
{
    // Output and brep stay empty here. They are filled only when a particular outcome is asked
    // for.
    TextIteration entry;
    entry.jobStatus = SDK::eJobUsable;
    entry.iterationState = iterationState;
    entry.iteration = number;
    // The file fields hold cache keys made from job, solver, file kind and iteration number, not
    // download links or paths.
    entry.thumbnail = cacheKey(job, kSolver, L"eThumbnail", number);
    entry.preview = cacheKey(job, kSolver, L"ePreview", number);
    entry.extraState = extraState;
    return entry;
}

// What a failure report for a new number leaves in the cache: no files.
TextIteration failedEntry(std::int32_t number)
{
    TextIteration entry;
    entry.jobStatus = SDK::eJobFailed;
    // Neither the state nor the job status makes this entry valid, so it is cached without being
    // counted.
    entry.iterationState = SDK::eIterationNotFinal;
    entry.iteration = number;
    entry.extraState = 0;
    return entry;
}

std::vector<IterationScript> usableIterations(const std::vector<std::int32_t>& numbers)
{
    std::vector<IterationScript> iterations;
    for (std::int32_t number : numbers) {
        iterations.push_back(IterationScript::usable(number));
    }
    return iterations;
}

MorvaneManager::SolverResults resultsOf(std::initializer_list<TextIteration> entries)
{
    MorvaneManager::SolverResults results;
    for (const TextIteration& entry : entries) {
        // Keyed by the iteration's own number, as in the manager. A second entry with the same
        // number would be dropped by emplace.
        results.emplace(entry.iteration, entry);
    }
    return results;
}

// Two links per iteration. They are sorted because the two files of a pair are downloaded side by
// side and may arrive in either order.
std::vector<std::wstring> previewLinks(const std::string& job, std::initializer_list<std::int32_t> numbers)
{
    std::vector<std::wstring> links;
    for (std::int32_t number : numbers) {
        links.push_back(ScriptedJobService::linkFor(job, kSolver, number, SDK::eThumbnail));
        links.push_back(ScriptedJobService::linkFor(job, kSolver, number, SDK::ePreview));
    }
    std::sort(links.begin(), links.end());
    return links;
}

// Names the calls in a failure message, where the bare enum values would say little.
std::string describe(const std::vector<ServiceCall>& calls)
{
    std::ostringstream text;
    for (ServiceCall call : calls) {
        text << toString(call) << ' ';
    }
    return text.str();
}

// Holds the surroundings of a poller: a bound service, a manual clock, a log capture and intervals
// without a pause. As members they are in place before a test body builds a handler and outlive
// the handlers, which are locals of that body. The reference to the service depends on being
// declared after the object it is taken from.
class SolverPollingTest : public ::testing::Test
{
protected:
    std::string newJob(const std::string& stem = "")
    {
        // The test's name makes the job easy to recognise. Tests that call this in a loop rely on
        // uniqueJobId for a different id on each call.
        return uniqueJobId(::testing::UnitTest::GetInstance()->current_test_info()->name() + stem);
    }

    // A new job on `on` whose solver kSolver answers the timeline and lists `all`.
    std::string script(ScriptedJobService& on, std::vector<IterationScript> timeline, std::vector<IterationScript> all,
                       const TextIteration& initial = {})
    {
        const std::string job = newJob();
        JobScript js{job, "", {}, false};
        // The initial iteration given here is what the service reports for the job. It does not
        // reach a handler, which gets its own through the constructor.
        js.solvers[kSolver] = SolverScript{initial, std::move(timeline), std::move(all)};
        on.addJob(js);
        return job;
    }

    std::string script(std::vector<IterationScript> timeline, std::vector<IterationScript> all,
                       const TextIteration& initial = {})
    {
        return script(service, std::move(timeline), std::move(all), initial);
    }

    // The calls other than downloads, in arrival order (downloads of a pair run side by side).
    static std::vector<ServiceCall> pollingCalls(const ScriptedJobService& on)
    {
        std::vector<ServiceCall> kinds;
        for (const RecordedCall& call : on.calls()) {
            if (call.call != kFile) {
                kinds.push_back(call.call);
            }
        }
        return kinds;
    }

    std::vector<ServiceCall> pollingCalls() const { return pollingCalls(service); }

    std::vector<std::wstring> downloadedLinks() const
    {
        std::vector<std::wstring> links;
        for (const RecordedCall& call : service.calls(kFile)) {
            links.push_back(call.link);
        }
        std::sort(links.begin(), links.end());
        return links;
    }

    // Runs a handler to its end on a job whose last poll reports `numbers` and whose list agrees.
    std::string polledJob(std::initializer_list<std::int32_t> numbers)
    {
        const std::vector<IterationScript> iterations = usableIterations(numbers);
        const std::string job = script(iterations, iterations);
        // The handler is gone when this returns, but its results remain in the manager's cache.
        // Callers use that to start from a solver that is already known.
        SolverInfoCacheHandler handler(job, kSolver, TextIteration{});
        EXPECT_TRUE(endsWithin(handler));
        return job;
    }

    BoundService bound;
    ScriptedJobService& service = *bound.service;
    ManualClock clock;
    LogCapture log;
    // A pause of 0 seconds lets the pollers run through without waiting. Tests that need a pause
    // or a time limit open another scope on top.
    ScopedIntervals intervals{0.0};
    MorvaneManager& manager = MorvaneManager::get();
};

TEST_F(SolverPollingTest, PollsTheLatestIterationUntil100ThenFetchesTheListOnce)
{
    struct Case
    {
        std::string name;
        std::vector<std::int32_t> numbers;
        std::vector<ServiceCall> calls;
    };
    const Case cases[] = {
        {"three iterations", {10, 50, 100}, {kLast, kLast, kLast, kAll}},
        {"the first poll is the last iteration", {100}, {kLast, kAll}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A service of its own for the case, so its calls are counted from zero apart from those
        // of the case before.
        BoundService local;
        const std::vector<IterationScript> iterations = usableIterations(c.numbers);
        const std::string job = script(*local.service, iterations, iterations);
        // The log capture is shared by all cases, so lines of the previous one have to go before
        // this handler starts.
        log.clear();

        SolverInfoCacheHandler handler(job, kSolver, TextIteration{});
        ASSERT_TRUE(endsWithin(handler));

        std::vector<ServiceCall> kinds;
        std::set<std::uint64_t> clients;
        for (const RecordedCall& call : local.service->calls()) {
            if (call.call != kFile) {
                kinds.push_back(call.call);
                clients.insert(call.clientId);
                EXPECT_EQ(call.jobId, job);
                EXPECT_EQ(call.solverId, kSolver);
            }
        }
        EXPECT_EQ(kinds, c.calls) << describe(kinds);
        // The set drops repeated client ids. If two calls had used the same client, it would be
        // smaller than the list of calls.
        EXPECT_EQ(clients.size(), kinds.size()) << "a client of its own for every call";
        // A thumbnail and a preview per number: three iterations make 6 downloads. The list fetch
        // at the end adds none, because its iterations are cached by then.
        EXPECT_EQ(local.service->callCount(kFile), 2 * c.numbers.size());

        MorvaneManager::SolverResults expected;
        for (std::int32_t number : c.numbers) {
            expected.emplace(number, previewEntry(job, number));
        }
        EXPECT_EQ(manager.getSolverResults(job, kSolver), expected);
        EXPECT_EQ(handler.getIterationCount(), std::optional<std::uint64_t>(c.numbers.size()));
        EXPECT_TRUE(handler.hasValidIteration());
        EXPECT_TRUE(log.texts(Ks::eAppLogError).empty());
        EXPECT_TRUE(log.texts(Ks::eAppLogWarning).empty());
    }
}

TEST_F(SolverPollingTest, NewIterationDownloadIsTracedUnderTheSolversName)
{
    const std::string job = script({IterationScript::usable(100)}, {IterationScript::usable(100)});
    // The level belongs to the manager singleton, so the old value is kept and put back once the
    // handler has ended.
    const Ka::Morvane::ELogLevel previous = manager.logLevel();
    manager.logLevel(Ka::Morvane::eLogTimeTrace);
    {
        SolverInfoCacheHandler handler(job, kSolver, TextIteration{});
        ASSERT_TRUE(endsWithin(handler));
    }
    manager.logLevel(previous);

    std::vector<std::string> traced;
    for (const std::string& text : log.texts(Ks::eAppLogTimeTrace)) {
        const std::size_t at = text.find("translateS3UrlToLocalPathForPreview");
        if (at != std::string::npos) {
            // Cuts off whatever stands before the function's name, so only the part that names the
            // solver is compared.
            traced.push_back(text.substr(at));
        }
    }
    // Exactly one start and one end: iteration 100 is downloaded by the poll, and the list fetch
    // finds it cached.
    EXPECT_EQ(traced, (std::vector<std::string>{"translateS3UrlToLocalPathForPreview, solverId=S start",
                                                 "translateS3UrlToLocalPathForPreview, solverId=S end"}));
}

TEST_F(SolverPollingTest, FailedSolverStopsThePollerWithoutAnotherCall)
{
    struct Script
    {
        std::string name;
        std::vector<IterationScript> timeline;
        std::vector<ServiceCall> calls;
        std::vector<std::int32_t> downloaded;
        std::uint64_t count;
    };
    // Where a usable 100 follows the failure, it would be polled if the handler went on. The count
    // is that of valid iterations, so a failed number adds nothing to it.
    const Script cases[] = {
        {"failure reported with a new number",
         {IterationScript::usable(10), IterationScript::failed(20), IterationScript::usable(100)},
         {kLast, kLast},
         {10},
         1},
        {"failure reported with the number reported last",
         {IterationScript::usable(10), IterationScript::failed(10), IterationScript::usable(100)},
         {kLast, kLast},
         {10},
         1},
        {"failure reported by the first poll", {IterationScript::failed(20), IterationScript::usable(100)}, {kLast}, {}, 0},
        {"failure reported with the last number",
         {IterationScript::usable(10), IterationScript::failed(100)},
         {kLast, kLast},
         {10},
         1},
    };
    for (const Script& c : cases) {
        SCOPED_TRACE(c.name);
        BoundService local;
        const std::string job = script(*local.service, c.timeline, {IterationScript::usable(100)});
        log.clear();

        SolverInfoCacheHandler handler(job, kSolver, TextIteration{});
        ASSERT_TRUE(endsWithin(handler)) << "the failure was not noticed";

        const std::vector<ServiceCall> kinds = pollingCalls(*local.service);
        EXPECT_EQ(kinds, c.calls) << describe(kinds);
        // Only numbers reported as usable cost downloads. In the first case that is 10, giving 2
        // files, and none for the failed 20.
        EXPECT_EQ(local.service->callCount(kFile), 2 * c.downloaded.size());
        EXPECT_EQ(log.texts(Ks::eAppLogError), (std::vector<std::string>{"MorvaneManager: job has failed for S"}));

        // The failed number is cached without files unless it was cached already, which stays as it was.
        MorvaneManager::SolverResults expected;
        for (std::int32_t number : c.downloaded) {
            expected.emplace(number, previewEntry(job, number));
        }
        // Each timeline contains a failing step, so the search finds one and its result can be
        // dereferenced.
        const IterationScript& failure = *std::find_if(
            c.timeline.begin(), c.timeline.end(), [](const IterationScript& s) { return SDK::hasFailed(s.jobStatus); });
        // emplace leaves an existing key alone. With a failure on the number 10 already cached,
        // the downloaded entry stays; with a failure on 20, an entry without files is added.
        expected.emplace(failure.iteration, failedEntry(failure.iteration));
        EXPECT_EQ(manager.getSolverResults(job, kSolver), expected);
        // A handler that ended without a valid iteration answers 0, which differs from the missing
        // value it gives while running.
        EXPECT_EQ(handler.getIterationCount(), std::optional<std::uint64_t>(c.count));
        EXPECT_EQ(handler.hasValidIteration(), c.count > 0);
    }
}

TEST_F(SolverPollingTest, UnansweredPollKeepsPollingAndCachesNothing)
{
    struct Case
    {
        std::string name;
        std::vector<IterationScript> timeline;
        std::optional<FaultRule> fault;
        std::string logged;
    };
    const Case cases[] = {
        {"no proper status",
         {IterationScript::noStatus(5), IterationScript::usable(100)},
         std::nullopt,
         "MorvaneManager: failed to get proper job status for S"},
        {"service error", {IterationScript::usable(100)}, FaultRule::error(kLast, "service busy"), "service busy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoundService local;
        const std::string job = script(*local.service, c.timeline, {IterationScript::usable(100)});
        if (c.fault) {
            // Without always() the rule applies to a single call, so the first poll fails and the
            // next one is answered.
            local.service->addFault(*c.fault);
        }
        log.clear();

        SolverInfoCacheHandler handler(job, kSolver, TextIteration{});
        ASSERT_TRUE(endsWithin(handler));

        // One poll without a usable answer and one that reports 100. The first must neither end
        // the polling nor lead to a download.
        EXPECT_EQ(local.service->callCount(kLast), 2u);
        EXPECT_EQ(local.service->callCount(kAll), 1u);
        // Both files belong to iteration 100. The number 5 that came without a proper status is
        // not fetched, and it is missing from the cache below.
        EXPECT_EQ(local.service->callCount(kFile), 2u);
        EXPECT_EQ(log.texts(Ks::eAppLogError), std::vector<std::string>{c.logged});
        EXPECT_EQ(manager.getSolverResults(job, kSolver), resultsOf({previewEntry(job, 100)}));
    }
}

TEST_F(SolverPollingTest, RepeatedIterationIsNotDownloadedAgainAndKeepsItsEntry)
{
    const std::string job = script({IterationScript::usable(10), IterationScript::usable(10), IterationScript::usable(100)},
                                   {IterationScript::usable(10), IterationScript::usable(100)});
    SolverInfoCacheHandler handler(job, kSolver, TextIteration{});
    ASSERT_TRUE(endsWithin(handler));

    // Three polls for two numbers: the repeated 10 is noticed only after the service has been
    // asked.
    EXPECT_EQ(pollingCalls(), (std::vector<ServiceCall>{kLast, kLast, kLast, kAll}));
    // One pair of links for 10 although it was reported twice and appears in the list as well.
    EXPECT_EQ(downloadedLinks(), previewLinks(job, {10, 100}));
    EXPECT_EQ(manager.getSolverResults(job, kSolver), resultsOf({previewEntry(job, 10), previewEntry(job, 100)}));
}

TEST_F(SolverPollingTest, NumberOfTheInitialIterationIsDownloadedWhenNotCachedYet)
{
    // The service's initial state carries download links, not cache keys: taking its texts as the
    // iteration's files would leave them undownloaded for the whole session.
    TextIteration initial;
    initial.jobStatus = SDK::eJobUsable;
    initial.iterationState = SDK::eIterationFinal;
    initial.iteration = 30;
    initial.thumbnail = L"initial-thumbnail";
    initial.preview = L"initial-preview";
    initial.output = L"initial-output";
    initial.brep = L"initial-brep";
    // Differs from the 7 scripted for the same number, so the cached entry shows whether it came
    // from the service's answer or from this initial iteration.
    initial.extraState = 5;
    const std::string job = script({IterationScript::usable(30).withExtraState(7), IterationScript::usable(100)},
                                   {IterationScript::usable(30).withExtraState(7), IterationScript::usable(100)});
    // The first poll goes unanswered, so the second one compares with the initial iteration.
    service.addFault(FaultRule::error(kLast, "not yet"));

    SolverInfoCacheHandler handler(job, kSolver, initial);
    ASSERT_TRUE(endsWithin(handler));

    // The first poll fails, the second reports 30 and the third reports 100.
    EXPECT_EQ(pollingCalls(), (std::vector<ServiceCall>{kLast, kLast, kLast, kAll}));
    EXPECT_EQ(downloadedLinks(), previewLinks(job, {30, 100}));
    EXPECT_EQ(manager.getSolverResults(job, kSolver),
              resultsOf({previewEntry(job, 30, SDK::eIterationFinal, 7), previewEntry(job, 100)}));
    // Once the handler has ended, index 0 is the lowest valid iteration in the cache and no longer
    // the initial one.
    EXPECT_EQ(handler.getSolverIteration(0), previewEntry(job, 30, SDK::eIterationFinal, 7));
}

TEST_F(SolverPollingTest, StopEndsAPauseWithoutAnotherPoll)
{
    // Opened before the handler is built, because the handler takes over its poll period at that
    // moment.
    ScopedIntervals hourly(3600.0);
    const std::string job = script({IterationScript::usable(10)}, {});
    SolverInfoCacheHandler handler(job, kSolver, TextIteration{});
    EXPECT_EQ(handler.pollSeconds(), 3600);
    // Makes sure the first poll has reached the service; a stop that came earlier could leave no
    // call to count.
    ASSERT_TRUE(service.waitForCalls(kLast, 1, kHang));

    handler.setShouldBreak();
    ASSERT_TRUE(endsWithin(handler));
    // Waking from the pause must lead straight to the end, without one more look at the service.
    EXPECT_EQ(pollingCalls(), std::vector<ServiceCall>{kLast});
}

TEST_F(SolverPollingTest, ListIsFetchedUntilEveryIterationIsFinal)
{
    // Iteration 50 is not final in the first two answers and final in the third, so the list is
    // fetched three times.
    const std::string job =
        script({IterationScript::usable(100)}, {IterationScript::usable(50).turnsFinalAfter(2), IterationScript::usable(100)});
    SolverInfoCacheHandler handler(job, kSolver, TextIteration{});
    ASSERT_TRUE(endsWithin(handler));

    EXPECT_EQ(pollingCalls(), (std::vector<ServiceCall>{kLast, kAll, kAll, kAll}));
    // Although listed three times, 50 is downloaded once; later fetches only bring its state up to
    // date.
    EXPECT_EQ(downloadedLinks(), previewLinks(job, {50, 100}));
    EXPECT_EQ(manager.getSolverResults(job, kSolver), resultsOf({previewEntry(job, 50), previewEntry(job, 100)}));
    EXPECT_EQ(handler.getIterationCount(), std::optional<std::uint64_t>(2));
}

TEST_F(SolverPollingTest, UnfinishedIterationsAreFetchedUntilTheTimeLimitPasses)
{
    struct Case
    {
        std::string name;
        std::chrono::seconds advance;
        std::optional<double> limitDuringFetch; // the limit is read afresh for every comparison
        bool ends;
    };
    // The limit is exceeded only by more than its own length: with a limit of 120 seconds, 121 end
    // the polling and 120 do not. In the last case the limit drops to 30 during the fetch, so 50
    // seconds are enough.
    const Case cases[] = {
        {"past the limit", std::chrono::seconds(121), std::nullopt, true},
        {"exactly at the limit", std::chrono::seconds(120), std::nullopt, false},
        {"past a limit lowered meanwhile", std::chrono::seconds(50), 30.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoundService local;
        // No pause between fetches and a time limit of 120 seconds.
        ScopedIntervals limit(0.0, 120.0);
        const std::string job = script(*local.service, {IterationScript::usable(100)},
                                       {IterationScript::usable(60).neverFinal(), IterationScript::usable(100)});
        auto gate = std::make_shared<CallGate>(kHang);
        // Lets two list fetches pass and holds the third. The clock can then be moved at a known
        // point, while the poller is waiting for an answer.
        local.service->addFault(FaultRule::block(kAll, gate).after(2));

        SolverInfoCacheHandler handler(job, kSolver, TextIteration{});
        ASSERT_TRUE(gate->waitForArrivals(1, kHang));
        // The manual clock has stood still so far, so this step is the whole time that the poller
        // measures.
        clock.advance(c.advance);
        if (c.limitDuringFetch) {
            ScopedIntervals::setTimeout(*c.limitDuringFetch);
        }
        gate->release();

        if (c.ends) {
            ASSERT_TRUE(endsWithin(handler));
            // The held fetch is the last one: once it is answered, the time is compared and the
            // handler ends.
            EXPECT_EQ(local.service->callCount(kAll), 3u);
        } else {
            // A fourth fetch proves that the limit did not end the polling. The clock stays where
            // it is from here on, so the handler has to be stopped by hand.
            ASSERT_TRUE(local.service->waitForCalls(kAll, 4, kHang));
            handler.setShouldBreak();
            ASSERT_TRUE(endsWithin(handler));
        }
        EXPECT_EQ(local.service->callCount(kLast), 1u);
        // Giving up on 60 does not remove it: it stays cached with its files, marked as not final.
        EXPECT_EQ(manager.getSolverResults(job, kSolver),
                  resultsOf({previewEntry(job, 60, SDK::eIterationNotFinal), previewEntry(job, 100)}));
        // Two iterations are cached but only 100 is final, so the count is 1.
        EXPECT_EQ(handler.getIterationCount(), std::optional<std::uint64_t>(1));
    }
}

TEST_F(SolverPollingTest, FailedListFetchIsRetriedUntilStopped)
{
    struct Case
    {
        std::string name;
        std::vector<IterationScript> all;
        FaultRule fault;
        std::optional<std::string> logged;
    };
    CallFilter iteration50;
    // Narrows the download fault to the files of iteration 50, leaving those of 100 available.
    iteration50.iteration = 50;
    const Case cases[] = {
        {"the list cannot be fetched",
         {IterationScript::usable(100)},
         FaultRule::error(kAll, "list unavailable").always(),
         "list unavailable"},
        {"a listed iteration cannot be downloaded",
         {IterationScript::usable(50), IterationScript::usable(100)},
         FaultRule::error(kFile, "file gone").where(iteration50).always(),
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoundService local;
        const std::string job = script(*local.service, {IterationScript::usable(100)}, c.all);
        local.service->addFault(c.fault);
        log.clear();

        SolverInfoCacheHandler handler(job, kSolver, TextIteration{});
        // Three fetches have been tried before the clock moves, so the failures are under way and
        // not just beginning.
        ASSERT_TRUE(local.service->waitForCalls(kAll, 3, kHang));
        // Far past the time limit: a failed fetch never ends the poller, only a stop does.
        clock.advance(std::chrono::seconds(1000));
        // Three more fetches after the jump in time show that the handler is still trying.
        ASSERT_TRUE(local.service->waitForCalls(kAll, 6, kHang));
        EXPECT_FALSE(handler.getIterationCount().has_value());

        handler.setShouldBreak();
        ASSERT_TRUE(endsWithin(handler));
        EXPECT_EQ(local.service->callCount(kLast), 1u);
        // Iteration 100 was cached by the poll before the list was asked for. Iteration 50, whose
        // files could not be had, leaves no partial entry.
        EXPECT_EQ(manager.getSolverResults(job, kSolver), resultsOf({previewEntry(job, 100)}));
        if (c.logged) {
            const std::vector<std::string> errors = log.texts(Ks::eAppLogError);
            // Six fetches have reached the service and each logs its failure. More may have
            // followed before the stop took effect, so only a lower bound can be checked.
            ASSERT_GE(errors.size(), 6u);
            EXPECT_TRUE(std::all_of(errors.begin(), errors.end(), [&](const std::string& t) { return t == *c.logged; }));
        }
    }
}

TEST_F(SolverPollingTest, HandlerOfACachedSolverMakesNoServiceCall)
{
    const std::string job = polledJob({10, 100});
    // The polled job has already caused calls, so the test compares totals and does not expect
    // zero.
    const std::size_t before = service.totalCalls();

    SolverInfoCacheHandler handler(job, kSolver, TextIteration{});
    ASSERT_TRUE(endsWithin(handler));
    // Finding results for the solver in the cache, the handler ends at once and only counts them.
    EXPECT_EQ(service.totalCalls(), before);
    EXPECT_EQ(handler.getIterationCount(), std::optional<std::uint64_t>(2));
}

TEST_F(SolverPollingTest, RunningHandlerGivesNoCountAndItsInitialIteration)
{
    const std::string job = script({IterationScript::usable(100)}, {IterationScript::usable(100)});
    auto gate = std::make_shared<CallGate>(kHang);
    // Holds the first poll, which keeps the handler running for as long as the test needs to query
    // it.
    service.addFault(FaultRule::block(kLast, gate));
    TextIteration initial;
    initial.iteration = 4;
    initial.thumbnail = L"initial";

    SolverInfoCacheHandler handler(job, kSolver, initial);
    ASSERT_TRUE(gate->waitForArrivals(1, kHang));
    EXPECT_FALSE(handler.getIterationCount().has_value());
    EXPECT_FALSE(handler.hasValidIteration());
    EXPECT_EQ(handler.getLastSolverIteration(), initial);
    // While the handler runs, the index makes no difference: the initial iteration is the answer.
    EXPECT_EQ(handler.getSolverIteration(0), initial);

    gate->release();
    ASSERT_TRUE(endsWithin(handler));
    EXPECT_EQ(handler.getIterationCount(), std::optional<std::uint64_t>(1));
    // After the end the cached 100 replaces the initial iteration, whose number 4 is lower.
    EXPECT_EQ(handler.getLastSolverIteration(), previewEntry(job, 100));
}

TEST_F(SolverPollingTest, GettersCountAndIndexOnlyValidIterations)
{
    IterationScript finalButFailed = IterationScript::usable(7);
    // Makes an iteration whose own state is final while its job has failed. It is cached, yet it
    // must not count as valid.
    finalButFailed.jobStatus = SDK::eJobFailed;
    const std::string job =
        script({}, {IterationScript::usable(3), IterationScript::notFinal(5), finalButFailed});
    // Fills the cache directly through the manager, so the handlers below find the solver known
    // and only count. The status follows from iteration 5, which is not final.
    ASSERT_EQ(manager.downloadMissingSolversIterations(job, kSolver), Ka::Morvane::eSomeNotFinal);
    // Number 7 is downloaded like the others and keeps its two files; only its job status tells it
    // apart.
    TextIteration seven = previewEntry(job, 7);
    seven.jobStatus = SDK::eJobFailed;

    struct Case
    {
        std::string name;
        std::int32_t initialNumber;
        bool lastIsInitial;
    };
    // The last iteration is the highest cached number, valid or not, unless the initial one is
    // higher still. With equal numbers the cached entry wins, as for 7.
    const Case cases[] = {
        {"initial below the cached numbers", 0, false},
        {"initial equal to the highest cached number", 7, false},
        {"initial above the cached numbers", 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextIteration initial;
        initial.iteration = c.initialNumber;
        initial.thumbnail = L"from the job start";
        const std::size_t before = service.totalCalls();

        SolverInfoCacheHandler handler(job, kSolver, initial);
        ASSERT_TRUE(endsWithin(handler));
        EXPECT_EQ(service.totalCalls(), before);

        const TextIteration last = c.lastIsInitial ? initial : seven;
        // Of 3, 5 and 7 only 3 counts: 5 is not final and 7 belongs to a failed job.
        EXPECT_EQ(handler.getIterationCount(), std::optional<std::uint64_t>(1));
        EXPECT_TRUE(handler.hasValidIteration());
        EXPECT_EQ(handler.getSolverIteration(0), previewEntry(job, 3));
        // With one valid iteration only index 0 is in range. The indices 1 and 2 would fit the
        // three cached entries but not the valid ones, and like -1 and 1000 they give the last
        // iteration.
        for (std::int32_t index : {1, 2, -1, 1000}) {
            EXPECT_EQ(handler.getSolverIteration(index), last) << index;
        }
        EXPECT_EQ(handler.getLastSolverIteration(), last);
    }
}

TEST_F(SolverPollingTest, MissingIterationsStatusFollowsTheListedStates)
{
    IterationScript stateOne = IterationScript::usable(4);
    // A state that is neither the not-final nor the final one. The status looks only for
    // iterations that are not final, while a valid iteration has to be final.
    stateOne.iterationState = 1;
    struct Case
    {
        std::string name;
        std::vector<IterationScript> all;
        std::optional<FaultRule> fault;
        DownloadMissingSolversIterationsStatus status;
        std::uint64_t validCount;
    };
    const Case cases[] = {
        {"all final", {IterationScript::usable(4)}, std::nullopt, Ka::Morvane::eAllFinal, 1},
        {"state 1 counts as final here but is not valid", {stateOne}, std::nullopt, Ka::Morvane::eAllFinal, 0},
        {"one not final", {IterationScript::usable(4), IterationScript::notFinal(6)}, std::nullopt,
         Ka::Morvane::eSomeNotFinal, 1},
        {"empty list", {IterationScript::usable(4)}, FaultRule::emptyAnswer(kAll), Ka::Morvane::eFailed, 0},
        {"service error", {IterationScript::usable(4)}, FaultRule::error(kAll, "no list"), Ka::Morvane::eFailed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new job per case, so results cached by an earlier case cannot be taken for this one's.
        const std::string job = script({}, c.all);
        if (c.fault) {
            service.addFault(*c.fault);
        }
        EXPECT_EQ(manager.downloadMissingSolversIterations(job, kSolver), c.status);
        // The service is shared by all cases here, so a fault left in place could reach the next
        // one.
        service.clearFaults();
        if (c.status == Ka::Morvane::eFailed) {
            // A failed fetch leaves no entry behind, so the solver still counts as unknown.
            EXPECT_TRUE(manager.getSolverResults(job, kSolver).empty());
            continue;
        }
        // The solver is cached now, so the handler only counts.
        SolverInfoCacheHandler handler(job, kSolver, TextIteration{});
        ASSERT_TRUE(endsWithin(handler));
        EXPECT_EQ(handler.getIterationCount(), std::optional<std::uint64_t>(c.validCount));
    }
}

TEST_F(SolverPollingTest, ParticularOutcomeDownloadsAndRegistersOutputAndBody)
{
    const std::string job = polledJob({10, 50, 100});
    const std::size_t before = service.totalCalls();

    // The index counts valid iterations from 0: of 10, 50 and 100, index 1 is 50.
    const TextIteration outcome = manager.downloadParticularSolverOutcome(job, kSolver, 1);

    TextIteration expected = previewEntry(job, 50);
    expected.output = cacheKey(job, kSolver, L"eOutput", 50);
    expected.brep = cacheKey(job, kSolver, L"eBrep", 50);
    EXPECT_EQ(outcome, expected);
    // The cached entry is completed in place: it keeps its thumbnail and preview keys and gains
    // the two new ones.
    EXPECT_EQ(manager.getSolverResults(job, kSolver).at(50), expected);

    const std::vector<RecordedCall> calls = service.calls();
    // One list fetch and two downloads. The thumbnail and preview already in the cache are not
    // fetched again.
    ASSERT_EQ(calls.size(), before + 3);
    EXPECT_EQ(calls[before].call, kAll);
    std::vector<std::wstring> links{calls[before + 1].link, calls[before + 2].link};
    // Output and body may arrive in either order, so both sides are sorted before they are
    // compared.
    std::sort(links.begin(), links.end());
    std::vector<std::wstring> expectedLinks{ScriptedJobService::linkFor(job, kSolver, 50, SDK::eOutput),
                                            ScriptedJobService::linkFor(job, kSolver, 50, SDK::eBrep)};
    std::sort(expectedLinks.begin(), expectedLinks.end());
    EXPECT_EQ(links, expectedLinks);

    struct File
    {
        std::wstring key;
        SDK::EOutputFileType type;
        std::wstring extension;
    };
    const File files[] = {{expected.output, SDK::eOutput, L".json"}, {expected.brep, SDK::eBrep, L".smt"}};
    for (const File& file : files) {
        SCOPED_TRACE(Ks::ToHString(file.key));
        const std::wstring link = ScriptedJobService::linkFor(job, kSolver, 50, file.type);
        // The key in the entry leads through the file cache to the path on disk and the checksum
        // of the downloaded file.
        const SDK::FileLink registered = manager.fileCache().getFile(file.key);
        const boost::filesystem::path path(Ks::ToHString(registered.path));
        EXPECT_EQ(path.filename().string(), Ks::ToHString(file.key + file.extension));
        EXPECT_EQ(registered.checksum, service.fileChecksum(link));
        std::ifstream in(path.string(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Reads the file back from disk and compares it with what the service sent, so a
        // registered but incomplete file would be noticed.
        EXPECT_EQ(bytes, service.fileBytes(link));
    }
}

TEST_F(SolverPollingTest, ParticularOutcomeOutOfRangeDownloadsNothing)
{
    const std::string polled = polledJob({10, 50, 100});
    // Listed three times, valid twice.
    const std::string partly = script({}, {IterationScript::usable(1), IterationScript::notFinal(2), IterationScript::usable(3)});
    ASSERT_EQ(manager.downloadMissingSolversIterations(partly, kSolver), Ka::Morvane::eSomeNotFinal);

    struct Case
    {
        std::string name;
        std::string job;
        std::int32_t index;
    };
    // For the partly valid job, index 2 is within the list of three but beyond its valid
    // iterations 1 and 3, which have the indices 0 and 1. The last job has a usable iteration on
    // the service and nothing in the cache.
    const Case cases[] = {
        {"index as large as the list", polled, 3},
        {"negative index", polled, -1},
        {"fewer valid iterations than listed", partly, 2},
        {"job without cached results", script({}, {IterationScript::usable(1)}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = service.totalCalls();
        // A default-constructed iteration is the answer when the index leads nowhere.
        EXPECT_EQ(manager.downloadParticularSolverOutcome(c.job, kSolver, c.index), TextIteration{});
        const std::vector<RecordedCall> calls = service.calls();
        // The list is still asked for once before the index is turned down; no download follows.
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.back().call, kAll);
    }
}

TEST_F(SolverPollingTest, InitialJobInfoComesFromTheCacheWhenTheJobIsKnown)
{
    const std::string job = newJob();
    JobScript js{job, "", {}, false};
    // Only the lists are scripted, because these solvers are cached through the manager without a
    // poller.
    js.solvers["S"].allIterations = {IterationScript::usable(3), IterationScript::usable(8)};
    js.solvers["T"].allIterations = {IterationScript::usable(4)};
    service.addJob(js);
    ASSERT_EQ(manager.downloadMissingSolversIterations(job, "S"), Ka::Morvane::eAllFinal);
    ASSERT_EQ(manager.downloadMissingSolversIterations(job, "T"), Ka::Morvane::eAllFinal);
    const std::size_t before = service.totalCalls();

    const auto info = manager.getInitialJobInfo(job);

    EXPECT_EQ(service.totalCalls(), before);
    ASSERT_EQ(info.size(), 2u);
    // The entry given per solver is its highest cached number, here 8 and not 3.
    EXPECT_EQ(info.at("S"), previewEntry(job, 8));
    TextIteration four = previewEntry(job, 4);
    // previewEntry builds its keys for solver S, so the two keys of T are put in by hand.
    four.thumbnail = cacheKey(job, "T", L"eThumbnail", 4);
    four.preview = cacheKey(job, "T", L"ePreview", 4);
    EXPECT_EQ(info.at("T"), four);
}

TEST_F(SolverPollingTest, InitialJobInfoOfAnUnknownJobAsksTheService)
{
    TextIteration state;
    state.jobStatus = SDK::eJobUsable;
    state.iteration = 12;
    state.thumbnail = L"service text";
    const std::string job = script({}, {}, state);

    // The service's state is passed on as it came, including the thumbnail text, which is no cache
    // key.
    EXPECT_EQ(manager.getInitialJobInfo(job), (std::unordered_map<std::string, TextIteration>{{kSolver, state}}));
    EXPECT_EQ(pollingCalls(), std::vector<ServiceCall>{kInfo});
    EXPECT_TRUE(log.texts(Ks::eAppLogError).empty());

    const std::string missing = newJob("-missing");
    EXPECT_TRUE(manager.getInitialJobInfo(missing).empty());
    // An unknown job gives an empty map and no exception. The service's own message is logged as
    // an error, followed in the log by a general warning.
    EXPECT_EQ(log.texts(Ks::eAppLogError), std::vector<std::string>{"job not found: " + missing});
    EXPECT_EQ(log.texts(Ks::eAppLogWarning),
              std::vector<std::string>{"Morvane Download Initial Job Info - Failed to get job status response"});
}

TEST(PollPeriod, TruncatesTowardZeroAndClampsToThe32BitRange)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    struct Case
    {
        double seconds;
        std::int32_t expected;
    };
    // Fractions are cut off toward zero, so -2.7 gives -2 and not -3, and 0.5 gives 0. Converting
    // a double outside the target range to an integer is undefined in C++, so such values and the
    // infinities have to be clamped first. NaN compares false with both bounds and needs an answer
    // of its own, 0.
    const Case cases[] = {
        {6.0, 6},
        {6.9, 6},
        {0.5, 0},
        {0.4, 0},
        {0.0, 0},
        {-0.5, 0},
        {-2.7, -2},
        {2147483647.0, kMax},
        {2147483647.9, kMax},
        {1e300, kMax},
        {std::numeric_limits<double>::infinity(), kMax},
        {-2147483648.0, kMin},
        {-1e300, kMin},
        {-std::numeric_limits<double>::infinity(), kMin},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pollPeriodSeconds(c.seconds), c.expected) << c.seconds;
    }
}

TEST_F(SolverPollingTest, HandlerTakesThePollPeriodWhenBuilt)
{
    const std::string job = script({}, {IterationScript::usable(1)});
    // With the solver cached, a handler ends without a pause, even with the longest period below.
    ASSERT_EQ(manager.downloadMissingSolversIterations(job, kSolver), Ka::Morvane::eAllFinal);
    struct Case
    {
        double setting;
        std::int32_t seconds;
    };
    // Carries the rules of pollPeriodSeconds over to the handler: 6.9 becomes 6, NaN becomes 0 and
    // 1e12 stops at 2147483647.
    const Case cases[] = {{6.9, 6}, {0.4, 0}, {std::nan(""), 0}, {1e12, std::numeric_limits<std::int32_t>::max()}};
    for (const Case& c : cases) {
        // Has to precede the handler, which reads the setting in its constructor.
        ScopedIntervals period(c.setting);
        SolverInfoCacheHandler handler(job, kSolver, TextIteration{});
        EXPECT_EQ(handler.pollSeconds(), c.seconds) << c.setting;
        ASSERT_TRUE(endsWithin(handler));
    }
}

} // namespace
