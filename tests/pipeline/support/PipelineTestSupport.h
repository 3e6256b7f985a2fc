#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include "Server/Morvane/MorvaneManager.h"
#include "testing/LogCapture.h"
#include "testing/jobservice/ScriptedJobService.h"
#include "testing/jobservice/ServiceBinding.h"

namespace Ka::Morvane {

// Reaches the manager's private download steps and records for the tests.
struct MorvaneManagerTestAccess
{
    using FileIteration = Ks::MorvaneSDK::SolverIteration<Ks::MorvaneSDK::FileLink>;
    using KeyIteration = Ks::MorvaneSDK::SolverIteration<std::wstring>;

    static bool downloadPreview(const std::string& jobId, const std::string& solverId, const FileIteration& it)
    {
        return MorvaneManager::get().downloadAndCacheFilesForPreview(jobId, solverId, it);
    }
    static void downloadOutput(const std::string& jobId, const std::string& solverId, const FileIteration& it)
    {
        MorvaneManager::get().downloadAndCacheFilesForOutput(jobId, solverId, it);
    }
    static Ks::MorvaneSDK::FileLink downloadResultFile(const std::wstring& url, const std::string& jobId,
                                                       const std::string& solverId, std::int32_t iteration,
                                                       Ks::MorvaneSDK::EOutputFileType type)
    {
        return MorvaneManager::get().downloadResultFile(url, jobId, solverId, iteration, type);
    }
    static Ks::MorvaneSDK::JobStartData createStartJobData(const std::string& modelId)
    {
        return MorvaneManager::get().createStartJobData(modelId);
    }
    static std::optional<KeyIteration> cachedEntry(const std::string& jobId, const std::string& solverId,
                                                   std::int32_t iteration)
    {
        MorvaneManager& manager = MorvaneManager::get();
        std::lock_guard<std::mutex> lock(manager.resultsMutex_);
        auto job = manager.resultsCache_.find(jobId);
        if (job == manager.resultsCache_.end()) {
            return std::nullopt;
        }
        auto solver = job->second.find(solverId);
        if (solver == job->second.end()) {
            return std::nullopt;
        }
        auto entry = solver->second.find(iteration);
        if (entry == solver->second.end()) {
            return std::nullopt;
        }
        return entry->second;
    }
    static void putEntry(const std::string& jobId, const std::string& solverId, const KeyIteration& entry)
    {
        MorvaneManager& manager = MorvaneManager::get();
        std::lock_guard<std::mutex> lock(manager.resultsMutex_);
        manager.resultsCache_[jobId][solverId][entry.iteration] = entry;
    }
    static void registerFile(const std::wstring& key, const Ks::MorvaneSDK::FileLink& link)
    {
        MorvaneManager::get().fileCache_.addFileWithReplace(key, link);
    }
    static std::map<std::string, std::wstring> archivesByUpload()
    {
        MorvaneManager& manager = MorvaneManager::get();
        std::lock_guard<std::mutex> lock(manager.stateMutex_);
        return manager.archivesByUpload_;
    }
    static std::map<std::string, std::string> modelsByUpload()
    {
        MorvaneManager& manager = MorvaneManager::get();
        std::lock_guard<std::mutex> lock(manager.stateMutex_);
        return manager.modelsByUpload_;
    }
    static std::set<std::string> uploadedModels()
    {
        MorvaneManager& manager = MorvaneManager::get();
        std::lock_guard<std::mutex> lock(manager.stateMutex_);
        return manager.uploadedModels_;
    }
    static std::set<std::wstring> sessionTemporaryFiles()
    {
        MorvaneManager& manager = MorvaneManager::get();
        std::lock_guard<std::mutex> lock(manager.stateMutex_);
        return manager.sessionTemporaryFiles_;
    }
};

} // namespace Ka::Morvane

namespace PipelineTests {

namespace SDK = Ks::MorvaneSDK;
using Access = Ka::Morvane::MorvaneManagerTestAccess;
using FileIteration = Access::FileIteration;
using KeyIteration = Access::KeyIteration;
using Ka::Morvane::MorvaneManager;
using Ka::Morvane::makeFileCacheKey;
using MorvaneTesting::IterationScript;
using MorvaneTesting::ServiceCall;

// Before any test runs, the host's temporary directory is a fresh folder and the user folder id is
// kUserFolderId, so the manager's cache folder is temporaryDirectory()/"TC_pipeline-user".
constexpr const wchar_t* kUserFolderId = L"pipeline-user";
// The cloud-browser text installed for every test; the service answers only clients built from it.
constexpr const char* kClientSecret = "cb-settings:token=Qx7-s3cr3t-Vn2";

boost::filesystem::path temporaryDirectory();
boost::filesystem::path cacheFolder();
// Every regular file below the folder, as paths relative to it (generic form).
std::set<std::string> filesBelow(const boost::filesystem::path& folder);
std::string readBytes(const boost::filesystem::path& file);
void writeBytes(const boost::filesystem::path& file, const std::string& bytes);
boost::filesystem::path toPath(const std::wstring& path);
// The manager's file-cache entry under the key (empty when none).
SDK::FileLink registered(const std::wstring& key);
// The wide path of `fileName` directly in the cache folder.
std::wstring inCache(const std::string& fileName);

// A scripted service bound to the default host, the secret installed, the manager's job settings
// cleared, and the log captured. Each test uses ids of its own: the manager lives for the whole run.
class PipelineTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A job on the service whose solvers each list the given iterations, so their files are served.
    void addJob(const std::string& jobId, const std::vector<std::string>& solvers,
                const std::vector<MorvaneTesting::IterationScript>& iterations);
    // A usable, final iteration as the service announces it: its four download links with the
    // checksums the service serves them with.
    FileIteration iterationOf(const std::string& jobId, const std::string& solverId, std::int32_t iteration) const;
    // The file registered under the key lies in the cache folder under `fileName`, holds the bytes
    // the service served at `link`, and is registered with the checksum the service announced.
    void expectCachedFile(const std::wstring& key, const std::string& fileName, const SDK::FileLink& link) const;
    std::vector<std::string> errorLines() const;
    // Level-3 lines of the manager's own (not the task runner's).
    std::vector<std::string> managerInfoLines() const;
    bool anyLineContains(const std::string& text) const;

    std::shared_ptr<MorvaneTesting::ScriptedJobService> service = std::make_shared<MorvaneTesting::ScriptedJobService>();
    std::unique_ptr<MorvaneTesting::ServiceBinding> binding;
    std::unique_ptr<MorvaneTesting::LogCapture> log;
};

} // namespace PipelineTests
