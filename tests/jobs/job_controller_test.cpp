/*
 * Runs a JobController against a scripted job service and checks how each run ends: its final
 * status, the record it leaves, the calls the service got, the log lines and the analytics report.
 * A test prepares a record and usually the service's answers or faults, moves the record into a
 * controller, and waits for the outcome, since the task works on its own thread. Only then are the
 * results compared. The cases go through a full run, a null record, failures in export, upload,
 * start and job information, jobs that already exist, an exception in the task, and updates of the
 * record from outside.
 */
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "platform/client/AnalyticsMgr.h"
#include "testing/ManualClock.h"
#include "testing/WriterJournal.h"
#include "tests/jobs/support/JobsTestSupport.h"

namespace {

using namespace JobsTests;
namespace bfs = boost::filesystem;

constexpr ServiceCall kModels = ServiceCall::eCreateModels;
constexpr ServiceCall kStart = ServiceCall::eStartJob;
constexpr ServiceCall kInfo = ServiceCall::eGetJobInfo;
constexpr ServiceCall kLast = ServiceCall::eGetLastSolverIteration;

// 2024-05-01T12:31:36.007Z, plus 4321 ticks below the millisecond.
constexpr std::int64_t kStartTicks = 17145666960070000LL + 4321;

// A tick is 100 nanoseconds counted from the Unix epoch. Multiplying by 100 stays within 64 bits
// for the dates used here: kStartTicks becomes about 1.7e18, below the limit of about 9.2e18.
std::chrono::system_clock::time_point atTicks(std::int64_t ticks)
{
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(ticks * 100)));
}

using Properties = std::vector<Ks::Analytics::Report::Property>;

class JobControllerTest : public JobsTest
{
};

// With 10000 ticks to a millisecond, the remainder is cut off and never rounded up: 9999 ticks
// give millisecond 0, and a time ending in .9999999 seconds gives .999 instead of moving to the
// next second.
TEST_F(JobControllerTest, StartTimeTexts)
{
    struct Case
    {
        std::int64_t ticks;
        const char* utc;
        std::int64_t milliseconds;
    };
    const Case cases[] = {
        {kStartTicks, "2024-05-01T12:31:36.007Z", 1714566696007},
        {17145666960000000LL, "2024-05-01T12:31:36.000Z", 1714566696000},
        {9999, "1970-01-01T00:00:00.000Z", 0},
        {17145666969999999LL, "2024-05-01T12:31:36.999Z", 1714566696999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utc);
        EXPECT_EQ(Ka::Morvane::formatStartTimeUtc(c.ticks), c.utc);
        EXPECT_EQ(Ka::Morvane::startTimeMilliseconds(c.ticks), c.milliseconds);
    }
    // The clock is read back with its ticks below the millisecond. This needs a system clock at
    // least as fine as 100 nanoseconds, as atTicks would otherwise drop the last digits.
    const MorvaneTesting::ManualSystemClock clock(atTicks(kStartTicks));
    EXPECT_EQ(Ka::Morvane::currentSystemTicks(), kStartTicks);
}

TEST_F(JobControllerTest, AFullRunExportsUploadsStartsFollowsAndReportsOnce)
{
    // The fixed clock makes the start time exact, so that the record and the report further down
    // can be compared with literal values.
    const MorvaneTesting::ManualSystemClock clock(atTicks(kStartTicks));
    const MorvaneTesting::ScopedIntervals noPause(0.0);
    service->queueModelIds({"model-new"});
    scriptStartedJob("job-full", {"S1", "S2"});
    auto record = newJobRecord("model-before");
    record->editInPlace = true;
    // Copied now because the record is moved into the controller on the next step and can't be
    // read afterwards.
    const std::wstring folder = record->folder;

    JobController controller(std::move(record));
    ASSERT_EQ(finalStatus(controller), JobController::eFinished);
    EXPECT_FALSE(controller.isJobRunning());

    const auto data = controller.getTaskData();
    ASSERT_NE(data, nullptr);
    // The upload replaces the id the record came with, and the start request below must carry the
    // new one.
    EXPECT_EQ(data->modelId, "model-new");
    EXPECT_EQ(data->jobId, std::optional<std::string>("job-full"));
    EXPECT_EQ(data->startTicks, kStartTicks);
    // startTime holds whole seconds while startTicks keeps the full precision: 17145666960074321 /
    // 10000000 gives 1714566696.
    EXPECT_EQ(data->startTime, std::optional<std::int64_t>(kStartTicks / 10000000));
    EXPECT_EQ(data->solvers.size(), 2u);
    EXPECT_TRUE(bfs::is_directory(toPath(folder)));
    EXPECT_FALSE(bfs::is_empty(toPath(folder)));
    const std::vector<MorvaneTesting::RecordedCall> starts = service->calls(kStart);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].startData.modelId, "model-new");

    const JobController::SolverHandlers handlers = controller.solverHandlers();
    ASSERT_EQ(handlers.size(), 2u);
    EXPECT_EQ(handlers.at("S1").get().jobId(), "job-full");
    EXPECT_TRUE(controller.solverHandler("S2").has_value());
    // An unknown solver gives an empty optional, so callers must check before they use the
    // handler.
    EXPECT_FALSE(controller.solverHandler("S3").has_value());
    EXPECT_EQ(controller.solverHandler("S1")->get().getLastSolverIteration().iteration, 100);

    const std::vector<Ks::Analytics::Report> reports = analytics->reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].name(), L"MorvaneRunSolver");
    // The model id is the one from before this run's upload.
    EXPECT_EQ(reports[0].properties(), (Properties{{L"startTimeUTC", L"2024-05-01T12:31:36.007Z"},
                                                   {L"startTimeMiliseconds", L"1714566696007"},
                                                   {L"modelId", L"model-before"},
                                                   {L"editInPlace", L"true"}}));
}

// A null record is a valid argument: the run ends at once with its own status, before any call to
// the service and before any report.
TEST_F(JobControllerTest, ANullRecordEndsWithNoTaskData)
{
    JobController controller(nullptr);
    EXPECT_EQ(finalStatus(controller), JobController::eNoTaskData);
    EXPECT_EQ(controller.getTaskData(), nullptr);
    EXPECT_EQ(service->totalCalls(), 0u);
    EXPECT_TRUE(analytics->reports().empty());
}

// The three cases share one service, one session and one analytics record, so counts grow from
// case to case, while the session's files and models must return each time to what the other job
// left.
TEST_F(JobControllerTest, AFailedExportOrUploadTakesBackOnlyItsOwnUpload)
{
    // Another job's upload of this session, which the failure must leave alone.
    const bfs::path other = scratch->path() / "other";
    bfs::create_directories(other);
    std::ofstream((other / "project.json").string()) << "{}";
    const std::string otherModel = MorvaneManager::get().uploadLDM(wide(other));
    ASSERT_FALSE(otherModel.empty());
    // The snapshot is taken before the first failure, and each case must end with exactly this
    // set, neither larger through a leftover archive nor smaller through a cleanup that went too
    // far.
    const std::set<std::wstring> otherFiles = Access::sessionTemporaryFiles();
    ASSERT_EQ(otherFiles.size(), 1u);

    struct Case
    {
        const char* name;
        bool exportFails;
        // Tells apart the two ways an export can fail: with exportFails the upload finds nothing
        // to zip, while with saveFails the files can still be uploaded and registered, yet the run
        // must end as a failed upload.
        bool saveFails = false;
    };
    for (const Case c : {Case{"export fails", true}, Case{"registration fails", false},
                         Case{"the writer's save fails, the upload succeeds", false, true}}) {
        SCOPED_TRACE(c.name);
        log->clear();
        auto record = newJobRecord(c.exportFails ? "" : "model-before");
        // Declared outside the branch and before the controller, so the failing save step stays in
        // place until the controller is gone.
        std::unique_ptr<MorvaneTesting::WriterJournal> writer;
        if (c.saveFails) {
            writer = std::make_unique<MorvaneTesting::WriterJournal>();
            writer->failStep(Ka::Ldm::EWriterStep::eSave);
        } else if (c.exportFails) {
            // A folder below a plain file can be neither written nor listed.
            const bfs::path file = scratch->path() / "plain-file";
            std::ofstream(file.string()) << "x";
            record->folder = wide(file / "project");
        } else {
            service->addFault(FaultRule::error(kModels, "quota exceeded"));
        }
        // Earlier uploads, the other job's included, have already been counted, so the check below
        // looks at the increase and not at the total.
        const std::size_t registrations = calls(kModels);

        JobController controller(std::move(record));
        ASSERT_EQ(finalStatus(controller), JobController::eUploadFailed);

        // A failed upload leaves the record's model id as it was, even when the service had
        // already given out a new one.
        EXPECT_EQ(controller.getTaskData()->modelId, c.exportFails ? "" : "model-before");
        EXPECT_TRUE(logged(Ks::eAppLogError, "JobController: failed to upload LDM"));
        // The upload ran after the export either way.
        if (c.exportFails) {
            EXPECT_TRUE(logged(Ks::eAppLogError, "MorvaneManager: Error during uploadLDM: Couldn't zip LDM file"));
        } else {
            // Also a model the service took is not kept when the export behind it failed.
            EXPECT_EQ(calls(kModels), registrations + 1);
            const std::wstring archive = service->calls(kModels).back().files.at(0);
            EXPECT_FALSE(exists(archive));
        }
        EXPECT_EQ(calls(kStart), 0u);
        EXPECT_EQ(Access::sessionTemporaryFiles(), otherFiles);
        EXPECT_EQ(Access::archivesByUpload().size(), 1u);
        EXPECT_EQ(Access::uploadedModels(), std::set<std::string>{otherModel});
        EXPECT_TRUE(exists(*otherFiles.begin()));
        // Reports add up over the loop to 1, 2 and 3, which shows that a run is reported even if
        // its upload then fails.
        ASSERT_EQ(analytics->reports().size(), c.exportFails ? 1u : (c.saveFails ? 3u : 2u));
    }
    // The report of a run without a model id and not edited in place.
    const Properties first = analytics->reports().front().properties();
    EXPECT_EQ(first.at(2), (Ks::Analytics::Report::Property{L"modelId", L""}));
    EXPECT_EQ(first.at(3), (Ks::Analytics::Report::Property{L"editInPlace", L"false"}));
    // The other job can still start on its model.
    EXPECT_TRUE(MorvaneManager::get().startJob(otherModel).first.has_value());
}

TEST_F(JobControllerTest, ARefusedStartEndsWithStartFailed)
{
    struct Case
    {
        const char* name;
        FaultRule fault;
        const char* logLine;
    };
    const Case cases[] = {
        {"error text", FaultRule::error(kStart, "no capacity"), "MorvaneManager: no capacity"},
        {"empty job id", FaultRule::emptyAnswer(kStart), "no job id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the fault of the previous case could answer in place of the one under test.
        service->clearFaults();
        service->addFault(c.fault);
        log->clear();
        auto record = newJobRecord();
        // Leftovers of an earlier run are planted here. A refused start must clear them, or the
        // record would point to a job that this run never started.
        record->jobId = "stale";
        record->solvers["stale-solver"] = initialState(3);

        JobController controller(std::move(record));
        ASSERT_EQ(finalStatus(controller), JobController::eStartFailed);
        const auto data = controller.getTaskData();
        EXPECT_FALSE(data->jobId.has_value());
        EXPECT_TRUE(data->solvers.empty());
        EXPECT_FALSE(data->startTime.has_value());
        EXPECT_TRUE(logged(Ks::eAppLogError, c.logLine));
        EXPECT_TRUE(logged(Ks::eAppLogError, "JobController: Job start failed!"));
        EXPECT_TRUE(controller.solverHandlers().empty());
    }
    // Checked after the loop, so it covers both cases: without a job there are no handlers, and
    // therefore no polls.
    EXPECT_EQ(calls(kLast), 0u);
}

TEST_F(JobControllerTest, NoSolverInformationEndsWithNoSolverInfo)
{
    // The start hands out a job without solvers; its job information cannot be had either.
    service->addFault(FaultRule::error(kInfo, "job info unavailable"));
    JobController controller(newJobRecord());
    ASSERT_EQ(finalStatus(controller), JobController::eNoSolverInfo);

    // One request is expected: a failed answer is not asked for again.
    EXPECT_EQ(calls(kInfo), 1u);
    EXPECT_TRUE(controller.solverHandlers().empty());
    // These are positions in the log, compared so that the service's own error comes before the
    // controller's warning about it.
    const int error = lineIndex(Ks::eAppLogError, "job info unavailable");
    const int failed = lineIndex(Ks::eAppLogWarning, "Morvane Download Initial Job Info - Failed to get job status response");
    ASSERT_GE(error, 0);
    EXPECT_GT(failed, error);
}

// Solvers already in the record are used as they are, with no request for job information. Only an
// empty list makes the controller ask the service, once, and take the solvers from the answer.
TEST_F(JobControllerTest, AnExistingJobIsFollowedWithoutUploadStartOrReport)
{
    const MorvaneTesting::ScopedIntervals noPause(0.0);
    scriptExistingJob("job-given", {"G1"});
    scriptExistingJob("job-asked", {"A1", "A2"});
    struct Case
    {
        const char* jobId;
        std::vector<std::string> given;
        std::vector<std::string> expected;
        std::size_t infoCalls;
    };
    const Case cases[] = {
        {"job-given", {"G1"}, {"G1"}, 0},
        {"job-asked", {}, {"A1", "A2"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jobId);
        // The count runs on across the cases, so each one is measured from its own starting value.
        const std::size_t before = calls(kInfo);
        JobController controller(existingJobRecord(c.jobId, c.given));
        ASSERT_EQ(finalStatus(controller), JobController::eFinished);
        std::vector<std::string> handlers;
        for (const auto& entry : controller.solverHandlers()) {
            handlers.push_back(entry.first);
        }
        EXPECT_EQ(handlers, c.expected);
        EXPECT_EQ(calls(kInfo) - before, c.infoCalls);
    }
    EXPECT_EQ(calls(kModels), 0u);
    EXPECT_EQ(calls(kStart), 0u);
    EXPECT_TRUE(analytics->reports().empty());
}

TEST_F(JobControllerTest, AnExistingJobWithoutJobIdAsksNothing)
{
    auto record = existingJobRecord("unused");
    // The record still says that the job exists but no longer which one, so there is nothing to
    // ask the service about and the run ends without a single call.
    record->jobId.reset();
    JobController controller(std::move(record));
    EXPECT_EQ(finalStatus(controller), JobController::eNoSolverInfo);
    EXPECT_EQ(service->totalCalls(), 0u);
    EXPECT_TRUE(logged(Ks::eAppLogError, "JobController: the job exists but the record holds no job id"));
}

class ThrowingListener : public Ku::AnalyticsListener
{
public:
    // Throwing from the report callback is the means to make the controller's task itself end with
    // an exception.
    void onTrack(const Ks::Analytics::Report&) override { throw std::runtime_error("analytics down"); }
};

TEST_F(JobControllerTest, StatusRaisesTheTaskExceptionOnceThenAnswersRunning)
{
    auto listener = std::make_shared<ThrowingListener>();
    Ku::AnalyticsMgr::get().addListener(listener);
    JobController controller(newJobRecord());
    ASSERT_TRUE(log->waitFor(
        [](const Ks::AppLogLine& line) { return line.text == "Thread JC::JobController::execute ended with exception"; },
        kHang));
    // Removed only after the task has ended, as the listener must still be there when the report
    // is sent, and before the checks, so that it is gone if one of them ends the test.
    Ku::AnalyticsMgr::get().removeListener(listener);

    bool raised = false;
    // The log line can come before the task's result is ready, so status is asked repeatedly. A
    // call that returns normally means to try again, and the one that throws ends the wait.
    ASSERT_TRUE(waitUntil([&] {
        try {
            controller.status();
        } catch (const std::runtime_error& error) {
            raised = std::string(error.what()) == "analytics down";
            return true;
        }
        return false;
    }));
    EXPECT_TRUE(raised);
    // The exception is handed out once. Later calls answer eRunning although the task has ended,
    // so a caller can't learn of the failure from them.
    EXPECT_EQ(controller.status(), JobController::eRunning);
    EXPECT_TRUE(controller.isJobRunning());
    // The report goes out before the upload, so an exception there stops the run before any model
    // is registered.
    EXPECT_EQ(calls(kModels), 0u);
}

// The update gives other values to fields of both kinds. The caller's text, value, bodies,
// component and folder must arrive, while the ids, solvers, start time and flags that belong to
// the run must stay.
TEST_F(JobControllerTest, UpdateTaskDataCopiesOnlyTheCallerSideFields)
{
    JobController controller(existingJobRecord("job-u", {}));
    service->addFault(FaultRule::error(kInfo, "none").always());
    ASSERT_EQ(finalStatus(controller), JobController::eNoSolverInfo);
    Ks::Comp::Component other(L"other");
    auto update = std::make_unique<TaskData>();
    update->modelId = "model-x";
    update->jobId = "job-x";
    update->jobExists = false;
    update->callerText = "text";
    update->callerValue = 7;
    // Kept in a local variable because the update is moved away before the comparison.
    const std::vector<Ks::ObjectPath> bodies{bodyPath({"other", "b"}, 64)};
    update->bodies = bodies;
    update->component = &other;
    update->folder = L"/elsewhere";
    update->solvers["x"] = initialState(1);
    update->editInPlace = true;
    const auto before = controller.getTaskData();
    controller.updateTaskData(std::move(update));
    // A null update must change nothing, so the checks below still expect the values of the update
    // before it.
    controller.updateTaskData(nullptr);

    const auto after = controller.getTaskData();
    EXPECT_EQ(after->callerText, "text");
    EXPECT_EQ(after->callerValue, 7);
    EXPECT_EQ(after->bodies, bodies);
    EXPECT_EQ(after->component, &other);
    EXPECT_EQ(after->folder, L"/elsewhere");
    EXPECT_EQ(after->modelId, before->modelId);
    EXPECT_EQ(after->jobId, before->jobId);
    EXPECT_EQ(after->jobExists, before->jobExists);
    // The update brought a solver of its own, so an unchanged count shows that it was not taken
    // over.
    EXPECT_EQ(after->solvers.size(), before->solvers.size());
    EXPECT_EQ(after->startTicks, before->startTicks);
    EXPECT_EQ(after->editInPlace, before->editInPlace);
}

} // namespace
