/*
 * Pins down how the scripted job service answers, so that tests built on it can rely on its
 * behaviour. Requests go through SDK clients bound to the service, and the answers are compared
 * with the scripts: queued ids, timelines that advance per poll, lists whose entries turn final
 * per fetch, and files whose checksums match their bytes. FaultTest adds a ready job and checks
 * fault rules, which replace chosen answers with an error or an empty one. Answers depend on how
 * many calls came before, so the order of requests within a test matters.
 */
#include "platform/MorvaneSDK/Jobs.h"
#include "platform/MorvaneSDK/Models.h"
#include "platform/MorvaneSDK/ServiceRegistry.h"
#include "platform/base/MD5.h"
#include "testing/jobservice/ScriptedJobService.h"
#include "testing/jobservice/ServiceBinding.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using namespace MorvaneTesting;
namespace SDK = Ks::MorvaneSDK;

class ScriptedServiceTest : public ::testing::Test {
protected:
    // A fresh client per request, as the add-in makes them.
    static SDK::LastSolverIteration last(const std::string& job, const std::string& solver)
    {
        return SDK::Jobs("settings").getLastSolverIteration(job, solver);
    }
    static SDK::AllSolverIterations all(const std::string& job, const std::string& solver)
    {
        return SDK::Jobs("settings").getAllSolversIterations(job, solver);
    }
    static SDK::FileStream file(const std::wstring& link) { return SDK::Jobs("settings").getFile(link); }

    // Declared before the binding because the binding's initialiser uses it.
    std::shared_ptr<ScriptedJobService> service = std::make_shared<ScriptedJobService>();
    ServiceBinding binding{SDK::ServiceRegistry::kDefaultHost, service};
};

SDK::SolverIteration<std::wstring> initialState(std::uint8_t status, std::int32_t iteration)
{
    SDK::SolverIteration<std::wstring> state;
    state.jobStatus = status;
    state.iteration = iteration;
    // The thumbnail text follows the iteration, so (5, 3) gives "t3" and a state mixed up with
    // another solver's would not compare equal.
    state.thumbnail = L"t" + std::to_wstring(iteration);
    return state;
}

TEST_F(ScriptedServiceTest, HandsOutQueuedModelIdsThenNumberedOnes)
{
    service->queueModelIds({"m-A", "m-B"});
    std::vector<std::string> ids;
    for (int i = 0; i < 4; ++i) {
        const auto answer = SDK::Models("settings").createModels("ldm", {L"/tmp/x.zip"});
        EXPECT_FALSE(answer.error.has_value());
        ids.push_back(answer.modelId);
    }
    // The queue is used up first, and the numbering then begins at 1, without counting the queued
    // ids.
    EXPECT_EQ(ids, (std::vector<std::string>{"m-A", "m-B", "model-1", "model-2"}));
}

TEST_F(ScriptedServiceTest, StartsScriptedJobsInOrderAndKnowsExistingOnes)
{
    JobScript first{"J1", "req-77", {}, true};
    first.solvers["s1"].initial = initialState(SDK::eJobUsable, 0);
    first.solvers["s2"].initial = initialState(5, 3);
    // The last flag is false, so a start passes this job over although getJobInfo knows it.
    JobScript existing{"J0", "", {}, false};
    existing.solvers["old"].initial = initialState(SDK::eJobUsable, 100);
    service->addJob(first);
    service->addJob(existing);

    const SDK::StartJobResult started = SDK::Jobs("settings").startJob(SDK::JobStartData{});
    EXPECT_EQ(started.error, "");
    EXPECT_EQ(started.jobId, "J1");
    EXPECT_EQ(started.gcpRequestId, "req-77");
    // The size is asserted first because at() below throws for a missing solver.
    ASSERT_EQ(started.solvers.size(), 2u);
    EXPECT_EQ(started.solvers.at("s1"), initialState(SDK::eJobUsable, 0));
    EXPECT_EQ(started.solvers.at("s2"), initialState(5, 3));

    const SDK::StartJobResult next = SDK::Jobs("settings").startJob(SDK::JobStartData{});
    // J1 has been handed out and J0 is never offered, so the service makes up job-1 without
    // solvers or a request id. The made-up job is remembered, as the getJobInfo call below shows.
    EXPECT_EQ(next.jobId, "job-1");
    EXPECT_EQ(next.gcpRequestId, "");
    EXPECT_TRUE(next.solvers.empty());
    EXPECT_EQ(SDK::Jobs("settings").getJobInfo("job-1").error, "");

    const SDK::JobInfoResponse info = SDK::Jobs("settings").getJobInfo("J0");
    EXPECT_EQ(info.error, "");
    ASSERT_EQ(info.solvers.size(), 1u);
    EXPECT_EQ(info.solvers.at("old"), initialState(SDK::eJobUsable, 100));
    EXPECT_EQ(SDK::Jobs("settings").getJobInfo("J9").error, "job not found: J9");
}

TEST_F(ScriptedServiceTest, TimelineAnswersOneStepPerCallAndRepeatsTheLast)
{
    JobScript job{"J", "", {}, true};
    // Five steps cover the different kinds of answer. Only the third carries an extra state, so a
    // value that stuck from one step to the next would show in the fourth.
    job.solvers["S"].timeline = {IterationScript::noStatus(0), IterationScript::usable(3),
                                 IterationScript::notFinal(4).withExtraState(9), IterationScript::failed(5),
                                 IterationScript::usable(100)};
    job.solvers["other"].timeline = {IterationScript::usable(50)};
    service->addJob(job);

    struct Step
    {
        std::uint8_t jobStatus;
        std::uint8_t iterationState;
        std::int32_t iteration;
        std::uint8_t extraState;
    };
    constexpr auto none = SDK::eJobStatusNone, usable = SDK::eJobUsable, failed = SDK::eJobFailed;
    constexpr auto done = SDK::eIterationFinal, open = SDK::eIterationNotFinal;
    // One row per call. Calls 1 to 5 walk through the timeline, and calls 6 and 7 get the last
    // step again. A step without a job status still counts as final here, while a failed one is
    // left open.
    const Step expected[] = {{none, done, 0, 0},    {usable, done, 3, 0},   {usable, open, 4, 9},
                             {failed, open, 5, 0},  {usable, done, 100, 0}, {usable, done, 100, 0},
                             {usable, done, 100, 0}};
    for (std::size_t call = 0; call < std::size(expected); ++call) {
        // Adds the call's index to a failure message, since the checks in the loop look alike for
        // every row.
        SCOPED_TRACE(call);
        const SDK::LastSolverIteration answer = last("J", "S");
        EXPECT_EQ(answer.error, "");
        EXPECT_EQ(answer.lastIteration.jobStatus, expected[call].jobStatus);
        EXPECT_EQ(answer.lastIteration.iterationState, expected[call].iterationState);
        EXPECT_EQ(answer.lastIteration.iteration, expected[call].iteration);
        EXPECT_EQ(answer.lastIteration.extraState, expected[call].extraState);
        // The link is built from the iteration in the answer, and this holds for the steps without
        // status and with a failure as well.
        EXPECT_EQ(answer.lastIteration.preview.path,
                  ScriptedJobService::linkFor("J", "S", expected[call].iteration, SDK::ePreview));
    }
    // Another solver's timeline has its own count.
    EXPECT_EQ(last("J", "other").lastIteration.iteration, 50);
}

TEST_F(ScriptedServiceTest, UnscriptedTimelineAndUnknownIdsAnswerAsAServiceWould)
{
    JobScript job{"J", "", {}, true};
    // A solver that exists but has no timeline gives a default iteration and no error, unlike an
    // unknown solver, which is an error.
    job.solvers["quiet"] = SolverScript{};
    job.solvers["bare"].timeline = {IterationScript::usable(2).withoutFiles()};
    service->addJob(job);

    const SDK::LastSolverIteration quiet = last("J", "quiet");
    EXPECT_EQ(quiet.error, "");
    EXPECT_EQ(quiet.lastIteration, SDK::SolverIteration<SDK::FileLink>{});
    // The extra state 2 is the default of the iteration type itself, as the comparison above
    // shows; scripted steps report 0 unless told otherwise.
    EXPECT_EQ(quiet.lastIteration.extraState, 2);

    const SDK::LastSolverIteration bare = last("J", "bare");
    EXPECT_EQ(bare.lastIteration.iteration, 2);
    for (const SDK::FileLink* link : {&bare.lastIteration.thumbnail, &bare.lastIteration.preview,
                                      &bare.lastIteration.output, &bare.lastIteration.brep}) {
        // withoutFiles leaves all four links empty, both path and checksum.
        EXPECT_EQ(*link, SDK::FileLink{});
    }

    EXPECT_EQ(last("J", "nobody").error, "solver not found: nobody");
    // The job is looked up before the solver: K is unknown, so the error names the job even though
    // J has a solver called quiet.
    EXPECT_EQ(last("K", "quiet").error, "job not found: K");
    EXPECT_EQ(all("J", "nobody").error, "solver not found: nobody");
    EXPECT_TRUE(all("J", "quiet").iterations.empty());
}

TEST_F(ScriptedServiceTest, AllIterationsKeepTheirOrderAndTurnFinalByFetchCount)
{
    JobScript job{"J", "", {}, true};
    // The numbers are deliberately out of order, so sorting inside the service would be noticed.
    // The entries differ in how they turn final: at once, after two fetches, never, and never
    // because of the failure.
    job.solvers["S"].allIterations = {IterationScript::usable(3), IterationScript::usable(1).turnsFinalAfter(2),
                                      IterationScript::usable(2).neverFinal(), IterationScript::failed(4)};
    service->addJob(job);

    // Reported iterationState per fetch, for the listed iterations 3, 1, 2, 4.
    constexpr std::uint8_t done = SDK::eIterationFinal, open = SDK::eIterationNotFinal;
    // Only the second column changes: iteration 1 is open in fetches 1 and 2 and final from fetch
    // 3 on, because turnsFinalAfter(2) counts the open answers.
    const std::vector<std::vector<std::uint8_t>> expected = {
        {done, open, open, open}, {done, open, open, open}, {done, done, open, open},
        {done, done, open, open}, {done, done, open, open}};
    for (std::size_t fetch = 0; fetch < expected.size(); ++fetch) {
        SCOPED_TRACE(fetch);
        const SDK::AllSolverIterations answer = all("J", "S");
        ASSERT_EQ(answer.error, "");
        // This must stop the test on a mismatch, since the fourth entry is accessed by index
        // below.
        ASSERT_EQ(answer.iterations.size(), 4u);
        std::vector<std::int32_t> numbers;
        std::vector<std::uint8_t> states;
        for (const auto& it : answer.iterations) {
            numbers.push_back(it.iteration);
            states.push_back(it.iterationState);
        }
        EXPECT_EQ(numbers, (std::vector<std::int32_t>{3, 1, 2, 4}));
        EXPECT_EQ(states, expected[fetch]);
        EXPECT_EQ(answer.iterations[3].jobStatus, SDK::eJobFailed);
    }
}

TEST_F(ScriptedServiceTest, ServesEveryAnnouncedFileWithItsChecksumAndTypeText)
{
    JobScript job{"J", "", {}, true};
    job.solvers["S"].timeline = {IterationScript::usable(7)};
    // Only the type of the output file is changed here; the poll's output keeps the default .json.
    job.solvers["S"].allIterations = {IterationScript::usable(8).withOutputType(L".stl")};
    service->addJob(job);

    // Both answers are kept in named variables because the cases below hold references to their
    // links. Links into a temporary answer would dangle.
    const auto announced = last("J", "S").lastIteration;
    const auto listed = all("J", "S").iterations.at(0);
    struct Case
    {
        const SDK::FileLink& link;
        std::wstring type;
    };
    const Case cases[] = {{announced.thumbnail, L".png"}, {announced.preview, L".stl"},
                          {announced.output, L".json"}, {announced.brep, L".smt"},
                          {listed.output, L".stl"}};
    std::set<std::string> distinct;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type.begin(), c.type.end()));
        const SDK::FileStream served = file(c.link.path);
        EXPECT_EQ(served.error, "");
        EXPECT_EQ(served.type, c.type);
        EXPECT_EQ(served.data, ScriptedJobService::defaultBytesFor(c.link.path));
        // The bytes contain a zero, so a path that treated them as a C string would cut them short
        // and fail the comparison with the default bytes.
        EXPECT_NE(served.data.find('\0'), std::string::npos);
        EXPECT_EQ(c.link.checksum, Ks::MD5(served.data).hexdigest());
        // An MD5 digest written in hexadecimal has 32 characters.
        EXPECT_EQ(c.link.checksum.size(), 32u);
        distinct.insert(served.data);
    }
    // Five different links must give five different contents; otherwise a file served for the
    // wrong link could go unnoticed.
    EXPECT_EQ(distinct.size(), std::size(cases));
    // Iteration 9 was never scripted, so even a well-formed link gives an error.
    EXPECT_EQ(file(L"mem://jobservice/J/S/9/preview").error, "file not found");
}

TEST_F(ScriptedServiceTest, OverriddenFileIsAnnouncedWithTheChecksumOfItsBytes)
{
    // The link depends only on its arguments, so it can be worked out before the service has
    // announced anything.
    const std::wstring link = ScriptedJobService::linkFor("J", "S", 1, SDK::eOutput);
    JobScript job{"J", "", {}, true};
    job.solvers["S"].timeline = {IterationScript::usable(1)};
    service->addJob(job);
    // The bytes are replaced after the job was added but before the first poll. The announced
    // checksum must follow them, and it is the MD5 of "abc". The type text is kept as given,
    // capitals included.
    service->setFile(link, "abc", L".JSON");

    EXPECT_EQ(last("J", "S").lastIteration.output.checksum, "900150983cd24fb0d6963f7d28e17f72");
    const SDK::FileStream served = file(link);
    EXPECT_EQ(served.data, "abc");
    EXPECT_EQ(served.type, L".JSON");
    EXPECT_EQ(service->fileChecksum(link), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(ScriptedServiceTest, LinksKeepIdsWithSlashesApart)
{
    // If the slashes in ids were not escaped, both links would contain a/b/c and name the same
    // file.
    EXPECT_NE(ScriptedJobService::linkFor("a/b", "c", 1, SDK::ePreview),
              ScriptedJobService::linkFor("a", "b/c", 1, SDK::ePreview));
    // The slash becomes %2F while the dots stay, and a negative iteration is written with its
    // sign.
    EXPECT_EQ(ScriptedJobService::linkFor("../x", "s", -2, SDK::eBrep), L"mem://jobservice/..%2Fx/s/-2/brep");
}

// One request of the given kind against a job "J" with solver "S"; what came back.
struct Outcome
{
    std::string error;
    bool empty = false; // the answer's id, state, list or bytes are empty
};

// Sends one request of the given kind through a fresh client and reduces the answer to its error
// and whether its main content is empty. This lets the fault tests treat all six kinds alike.
Outcome request(ServiceCall call)
{
    SDK::Jobs jobs("settings");
    switch (call) {
    case ServiceCall::eCreateModels: {
        const auto a = SDK::Models("settings").createModels("ldm", {L"/tmp/a.zip"});
        return {a.error.value_or(""), a.modelId.empty()};
    }
    case ServiceCall::eStartJob: {
        const auto a = jobs.startJob({});
        return {a.error, a.jobId.empty()};
    }
    case ServiceCall::eGetJobInfo: {
        const auto a = jobs.getJobInfo("J");
        return {a.error, a.solvers.empty()};
    }
    case ServiceCall::eGetLastSolverIteration: {
        const auto a = jobs.getLastSolverIteration("J", "S");
        // Iteration 0 stands for an empty answer, so a healthy job used with this function must
        // report an iteration other than 0.
        return {a.error, a.lastIteration.iteration == 0};
    }
    case ServiceCall::eGetAllSolversIterations: {
        const auto a = jobs.getAllSolversIterations("J", "S");
        return {a.error, a.iterations.empty()};
    }
    case ServiceCall::eGetFile: {
        const auto a = jobs.getFile(ScriptedJobService::linkFor("J", "S", 1, SDK::ePreview));
        return {a.error, a.data.empty()};
    }
    }
    // Reached only for a value that none of the cases handles; it reads as no error and not empty.
    return {};
}

class FaultTest : public ScriptedServiceTest {
protected:
    void SetUp() override
    {
        JobScript job{"J", "", {}, true};
        // The iterations begin at 1 so that request can tell a healthy poll from an empty one. The
        // two different steps also show whether a call has advanced the timeline.
        job.solvers["S"].timeline = {IterationScript::usable(1), IterationScript::usable(2)};
        job.solvers["S"].allIterations = {IterationScript::usable(1)};
        for (int i = 0; i < 12; ++i) {
            job.jobId = "J";
            service->addJob(job);
        }
    }
};

TEST_F(FaultTest, ErrorAndEmptyAnswersOnDemandForEveryCall)
{
    const ServiceCall kinds[] = {ServiceCall::eCreateModels, ServiceCall::eStartJob,
                                 ServiceCall::eGetJobInfo, ServiceCall::eGetLastSolverIteration,
                                 ServiceCall::eGetAllSolversIterations, ServiceCall::eGetFile};
    for (ServiceCall kind : kinds) {
        SCOPED_TRACE(toString(kind));
        service->clearFaults();
        // Both rules apply to one call each and are used in the order they were added, so the
        // first request fails, the second gets an empty answer and the third is healthy.
        service->addFault(FaultRule::error(kind, "quota exceeded"));
        service->addFault(FaultRule::emptyAnswer(kind));

        const Outcome failed = request(kind);
        EXPECT_EQ(failed.error, "quota exceeded");
        // An answer with an error carries no content either.
        EXPECT_TRUE(failed.empty);
        const Outcome empty = request(kind);
        EXPECT_EQ(empty.error, "");
        EXPECT_TRUE(empty.empty);
        const Outcome healthy = request(kind);
        EXPECT_EQ(healthy.error, "");
        EXPECT_FALSE(healthy.empty);
    }
    // Clearing the faults in each round doesn't clear the call records, so the three downloads of
    // the last round are still there, each with the fault it met.
    const auto recorded = service->calls(ServiceCall::eGetFile);
    ASSERT_EQ(recorded.size(), 3u);
    EXPECT_EQ(recorded[0].fault, FaultKind::eErrorText);
    EXPECT_EQ(recorded[1].fault, FaultKind::eEmptyAnswer);
    EXPECT_FALSE(recorded[2].fault.has_value());
}

TEST_F(FaultTest, FaultsLastOnceNTimesAlwaysOrStartLater)
{
    struct Case
    {
        const char* name;
        FaultRule rule;
        std::vector<bool> failures; // per call
    };
    // Each rule is tried on four downloads. after(1) lets one call pass and then fails one, giving
    // false, true, false, false; count(3) fails the first three.
    const Case cases[] = {
        {"once", FaultRule::error(ServiceCall::eGetFile, "x"), {true, false, false, false}},
        {"three times", FaultRule::error(ServiceCall::eGetFile, "x").count(3), {true, true, true, false}},
        {"always", FaultRule::error(ServiceCall::eGetFile, "x").always(), {true, true, true, true}},
        {"second call only", FaultRule::error(ServiceCall::eGetFile, "x").after(1), {false, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without rules; a leftover one, above all "always", would fail the
        // downloads of the next case.
        service->clearFaults();
        service->addFault(c.rule);
        std::vector<bool> failures;
        for (std::size_t i = 0; i < c.failures.size(); ++i) {
            failures.push_back(!request(ServiceCall::eGetFile).error.empty());
        }
        EXPECT_EQ(failures, c.failures);
    }
}

TEST_F(FaultTest, FaultedAnswersDoNotAdvanceTheTimeline)
{
    service->addFault(FaultRule::error(ServiceCall::eGetLastSolverIteration, "busy"));
    EXPECT_EQ(last("J", "S").error, "busy");
    // The failed call must not use up a step: if it did, this poll would already report iteration
    // 2.
    EXPECT_EQ(last("J", "S").lastIteration.iteration, 1);
    EXPECT_EQ(last("J", "S").lastIteration.iteration, 2);
}

TEST_F(FaultTest, FiltersPickTheFaultedFiles)
{
    JobScript job{"K", "", {}, false};
    job.solvers["A"].timeline = {IterationScript::usable(1), IterationScript::usable(2)};
    job.solvers["B"].timeline = {IterationScript::usable(1)};
    service->addJob(job);
    // Fields left unset match anything, so this filter takes the previews of solver A at every
    // iteration.
    CallFilter previewOfA;
    previewOfA.solverId = "A";
    previewOfA.fileType = SDK::ePreview;
    service->addFault(FaultRule::error(ServiceCall::eGetFile, "gone").where(previewOfA).always());
    // This one names only the iteration and therefore covers every solver and file type at
    // iteration 2.
    CallFilter secondIteration;
    secondIteration.iteration = 2;
    service->addFault(FaultRule::emptyAnswer(ServiceCall::eGetFile).where(secondIteration).always());

    struct Case
    {
        std::string solver;
        std::int32_t iteration;
        SDK::EOutputFileType type;
        std::string error;
        bool empty;
    };
    // A's preview at iteration 2 matches both filters and gets "gone", so the rule added first
    // wins. Its thumbnail matches only the second rule and comes back empty without an error. B's
    // preview at iteration 1 matches neither.
    const Case cases[] = {
        {"A", 1, SDK::ePreview, "gone", true},   {"A", 1, SDK::eThumbnail, "", false},
        {"B", 1, SDK::ePreview, "", false},      {"A", 2, SDK::eThumbnail, "", true},
        {"A", 2, SDK::ePreview, "gone", true},
    };
    for (const Case& c : cases) {
        // The trace joins solver, iteration and the number of the file type, which tells the rows
        // apart in a failure message.
        SCOPED_TRACE(c.solver + std::to_string(c.iteration) + std::to_string(c.type));
        const SDK::FileStream served = file(ScriptedJobService::linkFor("K", c.solver, c.iteration, c.type));
        EXPECT_EQ(served.error, c.error);
        EXPECT_EQ(served.data.empty(), c.empty);
    }
}

TEST_F(ScriptedServiceTest, WaitForCallsSeesCallsAlreadyMadeAndGivesUpAtItsBound)
{
    EXPECT_EQ(service->callCount(ServiceCall::eGetJobInfo), 0u);
    // No job was added, so this request gets an error, but it is counted all the same.
    SDK::Jobs("settings").getJobInfo("J");
    // The call has already been made, so even a zero bound is enough.
    EXPECT_TRUE(service->waitForCalls(ServiceCall::eGetJobInfo, 1, std::chrono::milliseconds(0)));
    // A second call never comes, so the wait ends with false after its 20 ms.
    EXPECT_FALSE(service->waitForCalls(ServiceCall::eGetJobInfo, 2, std::chrono::milliseconds(20)));
    EXPECT_EQ(service->callCount(ServiceCall::eGetFile), 0u);
}

} // namespace
