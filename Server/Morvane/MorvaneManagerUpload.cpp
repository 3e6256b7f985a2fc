// The manager's upload and job-start operations: pack the project folder, register it as a model,
// start a job on it.

#include "Server/Morvane/MorvaneManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <locale>
#include <memory>
#include <system_error>

#include "Server/Morvane/LogTimeTraceHelper.h"
#include "Server/Morvane/ServiceClient.h"
#include "platform/MorvaneSDK/Jobs.h"
#include "platform/MorvaneSDK/Models.h"
#include "platform/base/AppLogMgr.h"
#include "platform/base/Status.h"
#include "platform/base/StringConversion.h"
#include "platform/base/TemporaryFile.h"
#include "platform/base/Uuid.h"
#include "platform/modeling/GKXInterface.h"
#include "platform/modeling/TSplineUtil.h"
#include "platform/os/FileSystem.h"
#include "platform/os/TextEncoding.h"
#include "platform/zip/ZipPackage.h"

namespace Ka::Morvane {

namespace {

void logError(const std::string& text) { Ks::AppLogMgr::get().appLog(Ks::eAppLogError, text); }

void logInfo(const std::string& text) { Ks::AppLogMgr::get().appLog(Ks::eAppLogInfo, text); }

// Picks the project's own files: data files and anything whose path names the project, in any
// case. The locale's case table is looked up once, not for every character of every path.
class UploadSelection {
public:
    UploadSelection()
        : ctype_(std::use_facet<std::ctype<wchar_t>>(locale_)), dataNeedle_(upper(L".file")),
          projectNeedle_(upper(L"project"))
    {
    }

    bool belongs(const std::wstring& path)
    {
        scratch_.assign(path);
        ctype_.toupper(&scratch_[0], &scratch_[0] + scratch_.size());
        return scratch_.find(dataNeedle_) != std::wstring::npos || scratch_.find(projectNeedle_) != std::wstring::npos;
    }

private:
    std::wstring upper(std::wstring text) const
    {
        ctype_.toupper(&text[0], &text[0] + text.size());
        return text;
    }

    const std::locale locale_;
    const std::ctype<wchar_t>& ctype_;
    const std::wstring dataNeedle_;
    const std::wstring projectNeedle_;
    std::wstring scratch_;
};

// The folder's path as the listing joins it with each entry's name.
std::string listedPrefix(const std::string& folder)
{
    std::string prefix = folder;
    if (!prefix.empty() && prefix.back() != '/') {
        prefix += '/';
    }
    return prefix;
}

// The entry's kind as the listing tells it; a look-up of its own only where the listing leaves it unsaid.
bool entryStatus(DIR* directory, const dirent& entry, mode_t& type)
{
    switch (entry.d_type) {
    case DT_REG: type = S_IFREG; return true;
    case DT_DIR: type = S_IFDIR; return true;
    case DT_LNK: type = S_IFLNK; return true;
    case DT_FIFO: type = S_IFIFO; return true;
    case DT_CHR: type = S_IFCHR; return true;
    case DT_BLK: type = S_IFBLK; return true;
    case DT_SOCK: type = S_IFSOCK; return true;
    default: break;
    }
    struct stat info {};
    if (::fstatat(::dirfd(directory), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    type = info.st_mode & S_IFMT;
    return true;
}

// Adds the folder's own files (not those of sub-folders) to the root as flat parts, in listing
// order. False when the folder cannot be listed or a part cannot be added (the reason is logged).
bool addFolderFiles(const std::wstring& folder, Ks::ZipFolder& root)
{
    const std::string listed = Ks::OS::toSystemPath(folder);
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(listed.c_str()), &::closedir);
    int error = directory == nullptr ? errno : 0;
    // The path texts are the prefix's and the name's joined: both needles lack the separator that
    // ends the prefix, so the prefix is searched once for every entry.
    const std::string prefix = listedPrefix(listed);
    const std::wstring prefixText = Ks::OS::utf8ToWide(prefix);
    UploadSelection selection;
    const bool prefixBelongs = selection.belongs(prefixText);
    while (error == 0) {
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (entry == nullptr) {
            error = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        mode_t type = 0;
        if (!entryStatus(directory.get(), *entry, type) || S_ISDIR(type)) {
            continue;
        }
        const std::string path = prefix + entry->d_name;
        const std::wstring name = Ks::OS::utf8ToWide(entry->d_name);
        const std::wstring pathText = prefixText + name;
        // A link leading out of the folder is reported and left out; one leading to a file of the
        // folder packs that file, read at the place it leads to with no link followed. A FIFO or a
        // device fails the upload below, as the zip takes regular files only.
        std::wstring packed = name;
        if (S_ISLNK(type)) {
            packed = Ks::OS::insideFolder(pathText, folder);
            if (packed.empty()) {
                struct stat target {};
                if (::stat(path.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) {
                    logError("MorvaneManager: not packing " + Ks::ToHString(pathText)
                             + ": not a regular file inside the project folder");
                }
                continue;
            }
        }
        if (!prefixBelongs && !selection.belongs(name)) {
            continue;
        }
        // The file is opened only when the archive is written: there, too, no link is followed.
        if (root.createPartFromFolderFile(folder, packed, name) == nullptr) {
            logError("MorvaneManager: failed to add " + Ks::ToHString(pathText));
            return false;
        }
    }
    if (error != 0) {
        logError("MorvaneManager: failed to list " + Ks::ToHString(folder) + ": "
                 + std::system_category().message(error));
        return false;
    }
    return true;
}

// The user's design: readable by the owner alone. The zip library keeps the mode of the file it
// writes the archive over.
bool createOwnerOnlyFile(const std::wstring& path)
{
    const int descriptor =
        ::open(Ks::OS::toSystemPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return false;
    }
    return ::close(descriptor) == 0;
}

bool writeArchive(const std::wstring& folder, const std::wstring& archivePath)
{
    Ks::Status status;
    std::unique_ptr<Ks::ZipPackage> package = Ks::ZipPackage::create(archivePath, status);
    if (package == nullptr || !status.isOk()) {
        logError("MorvaneManager: failed to create zip for upload");
        return false;
    }
    Ks::ZipFolder* root = package->getRoot();
    if (root == nullptr) {
        logError("MorvaneManager: failed to get zip root");
        return false;
    }
    if (!addFolderFiles(folder, *root)) {
        return false;
    }
    if (!package->save(status) || !status.isOk()) {
        logError("MorvaneManager: unable to save zip file");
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
    // Recorded as a session file only once written: a cleanAll meanwhile waits for the job and then
    // finds the archive, instead of deleting a name that is written after it looked.
    archivePath = Ks::TemporaryFile::generate(L".zip");
    if (!createOwnerOnlyFile(archivePath)) {
        logError("MorvaneManager: failed to create zip for upload");
        return {};
    }
    if (!writeArchive(folder, archivePath)) {
        removeFile(archivePath);
        return {};
    }
    recordSessionFile(archivePath);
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
