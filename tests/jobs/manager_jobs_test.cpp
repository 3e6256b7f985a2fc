/*
 * Checks how the job manager keeps, reuses and discards job controllers, caches and temporary
 * files, driving the manager singleton against a scripted service. The tests hand records to
 * executeJobController, then look at controller status, solver handlers, log lines and the private
 * records reached through Access. The manager outlives a single test, so each test relies on the
 * fixture's cleanAll to find it empty, and settings that cleanAll keeps have to be put back by
 * hand.
 */
#include <fstream>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "tests/jobs/support/JobsTestSupport.h"

namespace {

using namespace JobsTests;
namespace bfs = boost::filesystem;

class ManagerJobsTest : public JobsTest
{
};

TEST_F(ManagerJobsTest, ASameJobIdReusesTheControllerWithoutRestartingIt)
{
    // A zero interval lets the job poll without a pause, so finalStatus gets its answer quickly.
    const MorvaneTesting::ScopedIntervals noPause(0.0);
    scriptExistingJob("job-r", {"R1"});
    MorvaneManager& manager = MorvaneManager::get();

    JobController* first = manager.executeJobController(existingJobRecord("job-r", {"R1"}));
    ASSERT_EQ(finalStatus(*first), JobController::eFinished);
    // A null record gives a second controller that ends with eNoTaskData and becomes the active
    // one, so R1 can't be found until job-r is executed again.
    JobController* newer = manager.executeJobController(nullptr);
    ASSERT_EQ(finalStatus(*newer), JobController::eNoTaskData);
    EXPECT_FALSE(manager.getSolverHandler("R1").has_value());

    Ks::Comp::Component other(L"other");
    auto again = existingJobRecord("job-r", {"R1", "R2"});
    again->callerText = "second";
    again->component = &other;
    again->folder = L"/second";
    again->bodies = {bodyPath({"b"}, 8)};
    EXPECT_EQ(manager.executeJobController(std::move(again)), first);

    const auto data = first->getTaskData();
    EXPECT_EQ(data->callerText, "second");
    EXPECT_EQ(data->component, &other);
    EXPECT_EQ(data->folder, L"/second");
    // Text, component and folder come from the second record, but its R2 is not added: the
    // controller keeps the solver it began with.
    EXPECT_EQ(data->solvers.size(), 1u);
    EXPECT_EQ(first->status(), JobController::eFinished);
    // One start line belongs to first and one to newer; restarting job-r would make it three.
    EXPECT_EQ(linesHolding("Thread JC::JobController::execute has been started"), 2u);
    // The newest stays at the front; the reused one is active.
    EXPECT_EQ(manager.getLastActivatedJobController(), newer);
    ASSERT_TRUE(manager.getSolverHandler("R1").has_value());
    EXPECT_EQ(manager.getSolverHandler("R1")->get().jobId(), "job-r");
    EXPECT_FALSE(manager.getSolverHandler("R2").has_value());
}

TEST_F(ManagerJobsTest, RecordsWithoutJobIdGiveNewControllersAtTheFront)
{
    MorvaneManager& manager = MorvaneManager::get();
    EXPECT_EQ(manager.getLastActivatedJobController(), nullptr);
    JobController* a = manager.executeJobController(nullptr);
    JobController* b = manager.executeJobController(nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(manager.getLastActivatedJobController(), b);
    EXPECT_EQ(finalStatus(*a), JobController::eNoTaskData);
    EXPECT_EQ(finalStatus(*b), JobController::eNoTaskData);
}

TEST_F(ManagerJobsTest, CleanAllEmptiesJobsRecordsAndCachesButKeepsSettingsAndFiles)
{
    const MorvaneTesting::ScopedIntervals hourly(3600.0);
    MorvaneManager& manager = MorvaneManager::get();
    // A job that polls on for an hour unless it is stopped.
    scriptExistingJob("job-c", {"C1"}, {IterationScript::usable(10)});
    manager.executeJobController(existingJobRecord("job-c", {"C1"}));
    // Waiting for the first poll makes sure the job is running when cleanAll is called; otherwise
    // there might be no solver thread to stop.
    ASSERT_TRUE(service->waitForCalls(ServiceCall::eGetLastSolverIteration, 1, kHang));

    const bfs::path project = scratch->path() / "p";
    bfs::create_directories(project);
    std::ofstream((project / "project.json").string()) << "{}";
    const std::string model = manager.uploadLDM(wide(project));
    ASSERT_FALSE(model.empty());
    const std::wstring temporary = manager.generateTempFileName(L".tmp");
    std::ofstream(toPath(temporary).string()) << "t";
    // The cache gets only a link to this file, which is not one of the session's temporary files,
    // so cleanAll must forget the key but leave the file on disk.
    const bfs::path cached = temporaryDirectory() / "cached-file";
    std::ofstream(cached.string()) << "c";
    Access::registerFile(L"key", Ks::MorvaneSDK::FileLink{wide(cached), "sum"});
    Access::putResult("job-x", "S", initialState(5));
    manager.cachePreviewThicknessSliderPos("job-x", "S", 3);
    manager.addWorkerEnvVariable("VAR", L"value");
    manager.tabSwitchDialogDefaultChoice(1);
    manager.toggleFeatureState(Ka::Morvane::SmoothBRep);
    const std::set<std::wstring> session = Access::sessionTemporaryFiles();
    // One entry comes from the upload and one from generateTempFileName. The set was copied first
    // because cleanAll empties the manager's own.
    ASSERT_EQ(session.size(), 2u);

    manager.cleanAll();

    EXPECT_EQ(manager.getLastActivatedJobController(), nullptr);
    EXPECT_FALSE(manager.getSolverHandler("C1").has_value());
    EXPECT_EQ(linesHolding("Thread SICacheHandler::execute has been ended"), 1u);
    for (const std::wstring& file : session) {
        EXPECT_FALSE(exists(file));
    }
    EXPECT_TRUE(Access::sessionTemporaryFiles().empty());
    EXPECT_TRUE(Access::archivesByUpload().empty());
    EXPECT_TRUE(Access::modelsByUpload().empty());
    EXPECT_TRUE(Access::uploadedModels().empty());
    EXPECT_TRUE(manager.getSolverResults("job-x", "S").empty());
    EXPECT_TRUE(manager.fileCache().getFile(L"key").path.empty());
    EXPECT_TRUE(bfs::exists(cached));
    EXPECT_FALSE(manager.getPreviewThicknessSliderPos("job-x", "S").has_value());
    // The upload records are gone, so the model id from before no longer leads to a job.
    EXPECT_FALSE(manager.startJob(model).first.has_value());
    // Settings stay.
    EXPECT_EQ(manager.intervals().pollSeconds, 3600.0);
    EXPECT_EQ(manager.getWorkerEnvVariablesString().at("VAR"), L"value");
    EXPECT_EQ(manager.tabSwitchDialogDefaultChoice(), 1);
    EXPECT_FALSE(manager.featureState(Ka::Morvane::SmoothBRep));
    // cleanAll leaves these settings alone, so without this they would leak into later tests of
    // the same process.
    manager.toggleFeatureState(Ka::Morvane::SmoothBRep);
    manager.tabSwitchDialogDefaultChoice(0);
    manager.clearWorkerEnvVariables();
}

TEST_F(ManagerJobsTest, ShutdownStopsTheJobsAndCleansTheSession)
{
    const MorvaneTesting::ScopedIntervals hourly(3600.0);
    MorvaneManager& manager = MorvaneManager::get();
    scriptStartedJob("job-s", {"S1"}, {IterationScript::usable(10)});
    JobController* controller = manager.executeJobController(newJobRecord());
    ASSERT_TRUE(service->waitForCalls(ServiceCall::eGetLastSolverIteration, 1, kHang));
    (void)controller;
    const std::set<std::wstring> session = Access::sessionTemporaryFiles();
    // The upload for the new job accounts for the single file.
    ASSERT_EQ(session.size(), 1u);

    Access::shutdown();

    EXPECT_EQ(manager.getLastActivatedJobController(), nullptr);
    EXPECT_FALSE(exists(*session.begin()));
    EXPECT_TRUE(Access::uploadedModels().empty());
    // The log is read as soon as shutdown returns, without waiting, so both threads must have
    // logged their end by then.
    EXPECT_EQ(linesHolding("Thread SICacheHandler::execute has been ended"), 1u);
    EXPECT_EQ(linesHolding("Thread JC::JobController::execute has been ended"), 1u);
}

} // namespace
