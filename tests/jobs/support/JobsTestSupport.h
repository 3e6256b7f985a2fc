#pragma once

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include "Server/Morvane/JobController.h"
#include "Server/Morvane/MorvaneManager.h"
#include "testing/AnalyticsCapture.h"
#include "testing/HostControls.h"
#include "testing/LogCapture.h"
#include "testing/ManagerEnvironment.h"
#include "testing/jobservice/ScriptedJobService.h"
#include "testing/jobservice/ServiceBinding.h"

namespace Ka::Morvane {

// Reaches the manager's records and its shutdown for the tests.
struct MorvaneManagerTestAccess
{
    static void shutdown() { MorvaneManager::get().shutdown(); }
    static std::map<std::string, std::wstring> archivesByUpload()
    {
        std::lock_guard<std::mutex> lock(MorvaneManager::get().stateMutex_);
        return MorvaneManager::get().archivesByUpload_;
    }
    static std::map<std::string, std::string> modelsByUpload()
    {
        std::lock_guard<std::mutex> lock(MorvaneManager::get().stateMutex_);
        return MorvaneManager::get().modelsByUpload_;
    }
    static std::set<std::string> uploadedModels()
    {
        std::lock_guard<std::mutex> lock(MorvaneManager::get().stateMutex_);
        return MorvaneManager::get().uploadedModels_;
    }
    static std::set<std::wstring> sessionTemporaryFiles()
    {
        std::lock_guard<std::mutex> lock(MorvaneManager::get().stateMutex_);
        return MorvaneManager::get().sessionTemporaryFiles_;
    }
    static void putResult(const std::string& jobId, const std::string& solverId,
                          const Ks::MorvaneSDK::SolverIteration<std::wstring>& entry)
    {
        std::lock_guard<std::mutex> lock(MorvaneManager::get().resultsMutex_);
        MorvaneManager::get().resultsCache_[jobId][solverId][entry.iteration] = entry;
    }
    static void registerFile(const std::wstring& key, const Ks::MorvaneSDK::FileLink& link)
    {
        MorvaneManager::get().fileCache_.addFileWithReplace(key, link);
    }
};

} // namespace Ka::Morvane

namespace JobsTests {

// A path of plain entities named as given, the last of the client type (8 solid, 64 mesh).
Ks::ObjectPath bodyPath(const std::vector<std::string>& names, std::uint32_t leafClientType);

using Access = Ka::Morvane::MorvaneManagerTestAccess;
using Ka::Morvane::JobController;
using Ka::Morvane::MorvaneManager;
using Ka::Morvane::TaskData;
using MorvaneTesting::FaultRule;
using MorvaneTesting::IterationScript;
using MorvaneTesting::ServiceCall;
using TextIteration = Ks::MorvaneSDK::SolverIteration<std::wstring>;

// Bounds that only catch a hang.
constexpr std::chrono::milliseconds kHang{30000};

boost::filesystem::path temporaryDirectory();
std::wstring wide(const boost::filesystem::path& path);
boost::filesystem::path toPath(const std::wstring& path);
bool exists(const std::wstring& path);
// True once `condition` holds; false when the bound passes first.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = kHang);
// The controller's status once its task has ended (eRunning when the bound passes first).
JobController::EStatus finalStatus(JobController& controller, std::chrono::milliseconds bound = kHang);
TextIteration initialState(std::int32_t iteration);

// A scripted service bound to the default host, the secret installed, the log and the analytics
// captured, and every job and cache of the manager discarded afterwards.
class JobsTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A job the next start hands out; each solver reports `timeline` and lists `all`.
    void scriptStartedJob(const std::string& jobId, const std::vector<std::string>& solvers,
                          const std::vector<IterationScript>& timeline = {IterationScript::usable(100)},
                          const std::vector<IterationScript>& all = {IterationScript::usable(100)});
    // A job on the service already (start never hands it out).
    void scriptExistingJob(const std::string& jobId, const std::vector<std::string>& solvers,
                           const std::vector<IterationScript>& timeline = {IterationScript::usable(100)},
                           const std::vector<IterationScript>& all = {IterationScript::usable(100)});
    // A record for a new job whose design goes into a fresh folder.
    std::unique_ptr<TaskData> newJobRecord(const std::string& modelId = "model-before");
    std::unique_ptr<TaskData> existingJobRecord(const std::string& jobId,
                                                const std::vector<std::string>& solvers = {});
    std::size_t calls(ServiceCall call) const { return service->callCount(call); }
    bool logged(int level, const std::string& text) const;
    // Index of the first line at `level` holding `text`, or -1.
    int lineIndex(int level, const std::string& text) const;
    std::size_t linesHolding(const std::string& text) const;

    std::shared_ptr<MorvaneTesting::ScriptedJobService> service = std::make_shared<MorvaneTesting::ScriptedJobService>();
    std::unique_ptr<MorvaneTesting::ServiceBinding> binding;
    std::unique_ptr<MorvaneTesting::LogCapture> log;
    std::unique_ptr<MorvaneTesting::AnalyticsCapture> analytics;
    std::unique_ptr<MorvaneTesting::ScratchFolder> scratch;
    Ks::Comp::Component design{L"design"};
};

} // namespace JobsTests
