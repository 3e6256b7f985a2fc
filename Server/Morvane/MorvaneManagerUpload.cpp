// The manager's upload and job-start operations: pack the project folder, register it as a model,
// start a job on it.

#include "Server/Morvane/MorvaneManager.h"

#include <memory>

#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include "Server/Morvane/LogTimeTraceHelper.h"
#include "Server/Morvane/ServiceClient.h"
#include "platform/MorvaneSDK/Jobs.h"
#include "platform/MorvaneSDK/Models.h"
#include "platform/base/AppLogMgr.h"
#include "platform/base/Status.h"
#include "platform/base/StringConversion.h"
#include "platform/base/Uuid.h"
#include "platform/modeling/GKXInterface.h"
#include "platform/modeling/TSplineUtil.h"
#include "platform/os/FileSystem.h"
#include "platform/os/TextEncoding.h"
#include "platform/zip/ZipPackage.h"

namespace Ka::Morvane {

namespace {

namespace bfs = boost::filesystem;

void logError(const std::string& text) { Ks::AppLogMgr::get().appLog(Ks::eAppLogError, text); }

void logInfo(const std::string& text) { Ks::AppLogMgr::get().appLog(Ks::eAppLogInfo, text); }

// The project's own files: data files and anything whose path names the project.
bool belongsToUpload(const std::wstring& path)
{
    const std::locale locale;
    return boost::algorithm::icontains(path, L".file", locale) || boost::algorithm::icontains(path, L"project", locale);
}

// Adds the folder's own files (not those of sub-folders) to the root as flat parts. False when the
// folder cannot be listed or a part cannot be added (the reason is logged).
bool addFolderFiles(const std::wstring& folder, Ks::ZipFolder& root)
{
    const bfs::path listed(Ks::OS::toSystemPath(folder));
    boost::system::error_code error;
    // A folder that cannot be listed fails the upload instead of ending the caller's task.
    bfs::directory_iterator entry(listed, error);
    for (; !error && entry != bfs::directory_iterator(); entry.increment(error)) {
        const bfs::path& path = entry->path();
        boost::system::error_code statusError;
        // The listing's own entry type: no look-up of the path per file.
        const bfs::file_status status = entry->symlink_status(statusError);
        if (statusError || bfs::is_directory(status)) {
            continue;
        }
        const std::wstring pathText = Ks::OS::utf8ToWide(path.string());
        // A link leading out of the folder is reported and left out; a FIFO or a device fails the
        // upload below, as the zip takes regular files only.
        if (bfs::is_symlink(status) && !Ks::OS::isRegularFileInside(pathText, folder)) {
            if (!bfs::is_directory(bfs::status(path, statusError))) {
                logError("MorvaneManager: not packing " + Ks::ToHString(pathText)
                         + ": not a regular file inside the project folder");
            }
            continue;
        }
        if (!belongsToUpload(pathText)) {
            continue;
        }
        if (root.createPartFromFile(Ks::OS::utf8ToWide(path.generic_string()),
                                    Ks::OS::utf8ToWide(path.filename().generic_string()))
            == nullptr) {
            logError("MorvaneManager: failed to add " + Ks::ToHString(pathText));
            return false;
        }
    }
    if (error) {
        logError("MorvaneManager: failed to list " + Ks::ToHString(folder) + ": " + error.message());
        return false;
    }
    return true;
}

} // namespace

std::wstring MorvaneManager::zipLDM(const std::wstring& folder)
{
    std::wstring archivePath;
    return zipLDM(folder, archivePath);
}

std::wstring MorvaneManager::zipLDM(const std::wstring& folder, std::wstring& archivePath)
{
    LogTimeTraceHelper trace(L"zipLDM");
    archivePath = generateTempFileName(L".zip");

    Ks::Status status;
    std::unique_ptr<Ks::ZipPackage> package = Ks::ZipPackage::create(archivePath, status);
    if (package == nullptr || !status.isOk()) {
        logError("MorvaneManager: failed to create zip for upload");
        return {};
    }
    Ks::ZipFolder* root = package->getRoot();
    if (root == nullptr) {
        logError("MorvaneManager: failed to get zip root");
        return {};
    }
    if (!addFolderFiles(folder, *root)) {
        return {};
    }
    if (!package->save(status) || !status.isOk()) {
        logError("MorvaneManager: unable to save zip file");
        return {};
    }
    return archivePath;
}

std::string MorvaneManager::uploadLDM(const std::wstring& folder)
{
    UploadTrace upload;
    return uploadLDM(folder, upload);
}

std::string MorvaneManager::uploadLDM(const std::wstring& folder, UploadTrace& upload)
{
    LogTimeTraceHelper trace(L"uploadLDM");
    const std::wstring archivePath = zipLDM(folder, upload.archivePath);
    if (archivePath.empty()) {
        logError("MorvaneManager: Error during uploadLDM: Couldn't zip LDM file");
        return {};
    }

    const std::string uploadId = Ks::HStringfromUuid(Ks::UuidGenerator::generateRandomUuid());
    upload.uploadId = uploadId;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        archivesByUpload_[uploadId] = archivePath;
    }

    Ks::MorvaneSDK::Models client(serviceClientSettings());
    useCustomHost(client, customHost());
    const Ks::MorvaneSDK::Models::CreateModelsResponse response = client.createModels("ldm", {archivePath});
    if (response.error) {
        logError("MorvaneManager: Error during uploadLDM: " + *response.error);
        return {};
    }

    logInfo("MorvaneManager: Model " + response.modelId + " uploaded successfuly");
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        uploadedModels_.insert(response.modelId);
        modelsByUpload_[uploadId] = response.modelId;
    }
    upload.modelId = response.modelId;
    return response.modelId;
}

void MorvaneManager::discardUpload(const UploadTrace& upload)
{
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        if (!upload.archivePath.empty()) {
            sessionTemporaryFiles_.erase(upload.archivePath);
        }
        if (!upload.uploadId.empty()) {
            archivesByUpload_.erase(upload.uploadId);
            modelsByUpload_.erase(upload.uploadId);
        }
        if (!upload.modelId.empty()) {
            uploadedModels_.erase(upload.modelId);
        }
    }
    if (!upload.archivePath.empty()) {
        removeFile(upload.archivePath);
    }
}

Ks::MorvaneSDK::JobStartData MorvaneManager::createStartJobData(const std::string& modelId) const
{
    Ks::MorvaneSDK::JobStartData data;
    data.surfaceBehaviorVersion = KaTSpline::TSplineUtil::getCurrentBehaviorVersion();
    data.kernelVersion = Ks::GKXInterface::defaultGKXVersion();
    data.modelId = modelId;
    std::lock_guard<std::mutex> lock(stateMutex_);
    data.yAxisTop = yAxisTop_;
    data.configFiles = configFiles_;
    data.workerEnvVariables = workerEnvVariables_;
    return data;
}

std::pair<std::optional<std::string>, std::unordered_map<std::string, Ks::MorvaneSDK::SolverIteration<std::wstring>>>
MorvaneManager::startJob(const std::string& modelId)
{
    LogTimeTraceHelper trace(L"startJob, modelId=" + Ks::ToIString(modelId));
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        known = uploadedModels_.count(modelId) != 0;
    }
    if (!known) {
        logError("MorvaneManager: unknown model requested when posting job");
        return {};
    }

    Ks::MorvaneSDK::Jobs client(serviceClientSettings());
    useCustomHost(client, customHost());
    Ks::MorvaneSDK::StartJobResult result = client.startJob(createStartJobData(modelId));
    if (!result.error.empty()) {
        logError("MorvaneManager: " + result.error);
        return {};
    }
    // No error but no job either: nothing was started that could be followed.
    if (result.jobId.empty()) {
        logError("MorvaneManager: job service answered no job id when posting job");
        return {};
    }

    logInfo("MorvaneManager: Job " + result.jobId + " started successfuly");
    if (!result.gcpRequestId.empty()) {
        logInfo("MorvaneManager: gcpRequestId " + result.gcpRequestId);
    }
    return {result.jobId, std::move(result.solvers)};
}

} // namespace Ka::Morvane
