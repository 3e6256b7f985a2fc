// The manager's result downloads: each iteration's files fetched in pairs on two tasks, written into
// the cache folder and registered in the file cache and the results cache.

#include "Server/Morvane/MorvaneManager.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include <boost/filesystem/path.hpp>

#include "Server/Morvane/PathText.h"
#include "Server/Morvane/ServiceClient.h"
#include "Server/Morvane/TaskInvoker.h"
#include "platform/MorvaneSDK/Jobs.h"
#include "platform/base/AppLogMgr.h"
#include "platform/base/MD5.h"
#include "platform/base/StringConversion.h"
#include "platform/base/Uuid.h"
#include "platform/hostplatform/PathInfo.h"
#include "platform/os/TextEncoding.h"

namespace Ka::Morvane {

namespace {

namespace fs = std::filesystem;
using Ks::MorvaneSDK::FileLink;
using FileIteration = Ks::MorvaneSDK::SolverIteration<Ks::MorvaneSDK::FileLink>;
using KeyIteration = Ks::MorvaneSDK::SolverIteration<std::wstring>;

void logError(const std::string& text) { Ks::AppLogMgr::get().appLog(Ks::eAppLogError, text); }

std::wstring fileTypeName(Ks::MorvaneSDK::EOutputFileType type)
{
    switch (type) {
    case Ks::MorvaneSDK::eOutput:
        return L"eOutput";
    case Ks::MorvaneSDK::eThumbnail:
        return L"eThumbnail";
    case Ks::MorvaneSDK::ePreview:
        return L"ePreview";
    case Ks::MorvaneSDK::eBrep:
        return L"eBrep";
    }
    return L"unknown";
}

// Job and solver ids come from the service and end up in file names: only a name that cannot leave
// the cache folder is used.
bool isPlainFileName(const std::wstring& name)
{
    if (name.empty() || name == L"." || name == L"..") {
        return false;
    }
    return name.find_first_of(std::wstring(L"/\\\0", 3)) == std::wstring::npos;
}

void logRefusedFileName()
{
    logError("Morvane: refused a result file name that does not lie directly in the cache folder");
}

// The extension of a result file, or nothing for a type that is not downloaded.
std::optional<std::wstring> resultExtension(Ks::MorvaneSDK::EOutputFileType type, const std::wstring& answeredType)
{
    switch (type) {
    case Ks::MorvaneSDK::eOutput:
        return answeredType == L".json" ? std::wstring(L".json") : std::wstring(L".stl");
    case Ks::MorvaneSDK::eThumbnail:
        return std::wstring(L".png");
    case Ks::MorvaneSDK::ePreview:
        return std::wstring(L".stl");
    case Ks::MorvaneSDK::eBrep:
        return std::wstring(L".smt");
    }
    return std::nullopt;
}

// An id as a part of a cache key. Ids are the service's, so a "+" inside one would let two jobs
// or solvers share a key, and with it their files; ids that are not UTF-8 would share one through
// the replacement character. Those bytes are written as %XX (and "%" itself, so the form stays
// one-to-one); any other id is used as it is.
std::wstring keyPart(const std::string& id)
{
    const bool utf8 = Ks::OS::wideToUtf8(Ks::OS::utf8ToWide(id)) == id;
    static const char* const hex = "0123456789ABCDEF";
    std::string part;
    part.reserve(id.size());
    for (const char c : id) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '%' || c == '+' || (!utf8 && byte >= 0x80)) {
            part += '%';
            part += hex[byte >> 4];
            part += hex[byte & 0x0F];
        } else {
            part += c;
        }
    }
    return Ks::ToIString(part);
}

// A registered file counts only while it is still on disk: the cache folder lies in the host's
// temporary directory, which may be cleared while the registrations live on.
bool isOnDisk(const FileLink& link)
{
    if (link.path.empty()) {
        return false;
    }
    std::error_code error;
    return fs::is_regular_file(toFsPath(link.path), error);
}

} // namespace

const wchar_t* const kFileCacheKeySeparator = L"+";

std::wstring makeFileCacheKey(const std::string& jobId, const std::string& solverId,
                              Ks::MorvaneSDK::EOutputFileType type, std::int32_t iteration)
{
    const std::wstring separator(kFileCacheKeySeparator);
    return keyPart(jobId) + separator + keyPart(solverId) + separator + fileTypeName(type) + separator
        + std::to_wstring(iteration);
}

std::optional<std::wstring> resultsFilePath(const std::wstring& fileName)
{
    if (!isPlainFileName(fileName)) {
        logRefusedFileName();
        return std::nullopt;
    }
    const boost::filesystem::path temporary = Ks::PathInfo::temporaryDirectory(true);
    if (temporary.empty()) {
        logError("Morvane: no temporary dir defined when downloading results");
        return std::nullopt;
    }
    // No usable user folder id means no cache folder, as for the file cache itself.
    const std::optional<std::wstring> folderName = cacheFolderName();
    const fs::path folder = folderName ? fs::path(temporary.string()) / toFsPath(*folderName) : fs::path();
    if (folder.empty() || !ensureOwnCacheFolder(folder.string(), true)) {
        logError("Morvane: cannot create temporary folder when downloading results");
        return std::nullopt;
    }
    const fs::path path = folder / toFsPath(fileName);
    if (path.parent_path() != folder || path.filename() != toFsPath(fileName)) {
        logRefusedFileName();
        return std::nullopt;
    }
    return Ks::ToIString(Ks::PathInfo::addUnicodeToUserPathIfEnabled(boost::filesystem::path(path.string())).string());
}

std::optional<std::wstring> writeResultFile(const std::string& bytes, const std::wstring& fileName)
{
    const std::optional<std::wstring> path = resultsFilePath(fileName);
    if (!path) {
        return std::nullopt;
    }
    // Written beside the target and renamed over it, so a registered file is never half written.
    const fs::path target = toFsPath(*path);
    const fs::path partial =
        target.parent_path()
        / (kPartialDownloadPrefix + Ks::HStringfromUuid(Ks::UuidGenerator::generateRandomUuid())
           + kPartialDownloadSuffix);
    std::error_code error;
    try {
        {
            std::ofstream out(partial, std::ios::out | std::ios::binary | std::ios::trunc);
            if (out) {
                out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                out.close();
            }
            if (!out) {
                fs::remove(partial, error);
                return std::nullopt;
            }
        }
        fs::rename(partial, target, error);
        if (error) {
            fs::remove(partial, error);
            return std::nullopt;
        }
    } catch (...) {
        fs::remove(partial, error);
        return std::nullopt;
    }
    return path;
}

FileLink MorvaneManager::downloadResultFile(const std::wstring& url, const std::string& jobId,
                                            const std::string& solverId, std::int32_t iteration,
                                            Ks::MorvaneSDK::EOutputFileType type)
{
    if (url.empty()) {
        return {};
    }
    const std::wstring key = makeFileCacheKey(jobId, solverId, type, iteration);
    // Checked before the request: a name that would leave the cache folder is never fetched.
    if (!isPlainFileName(key)) {
        logRefusedFileName();
        return {};
    }

    Ks::MorvaneSDK::Jobs client(serviceClientSettings());
    useCustomHost(client, customHost());
    const Ks::MorvaneSDK::FileStream answer = client.getFile(url);
    if (!answer.error.empty() || answer.data.empty()) {
        logError("Morvane: failed to get download results response. " + answer.error);
        return {};
    }

    const std::optional<std::wstring> extension = resultExtension(type, answer.type);
    if (!extension) {
        return {};
    }
    const std::optional<std::wstring> path = writeResultFile(answer.data, key + *extension);
    if (!path) {
        return {};
    }
    Ks::MD5 md5;
    md5.update(answer.data);
    md5.finalize();
    return FileLink{*path, md5.hexdigest()};
}

std::future<FileLink> MorvaneManager::runFileDownloadAsync(const std::wstring& url, const std::string& jobId,
                                                           const std::string& solverId, std::int32_t iteration,
                                                           Ks::MorvaneSDK::EOutputFileType type)
{
    return Ks::TaskInvoker(
        "SI::runFileDownloadAsync", std::launch::async | std::launch::deferred,
        [this, url, jobId, solverId, iteration, type]() {
            return downloadResultFile(url, jobId, solverId, iteration, type);
        });
}

std::pair<FileLink, FileLink> MorvaneManager::downloadFilePair(const std::string& jobId, const std::string& solverId,
                                                               std::int32_t iteration, const std::wstring& firstUrl,
                                                               Ks::MorvaneSDK::EOutputFileType firstType,
                                                               const std::wstring& secondUrl,
                                                               Ks::MorvaneSDK::EOutputFileType secondType)
{
    // Started in this order and run side by side; the caller blocks until both have ended.
    std::future<FileLink> first = runFileDownloadAsync(firstUrl, jobId, solverId, iteration, firstType);
    std::future<FileLink> second = runFileDownloadAsync(secondUrl, jobId, solverId, iteration, secondType);
    first.wait();
    second.wait();
    FileLink firstLink = first.get();
    return {std::move(firstLink), second.get()};
}

std::pair<FileLink, FileLink> MorvaneManager::downloadPreviewFiles(const std::string& jobId,
                                                                   const std::string& solverId,
                                                                   const FileIteration& it)
{
    return downloadFilePair(jobId, solverId, it.iteration, it.thumbnail.path, Ks::MorvaneSDK::eThumbnail,
                            it.preview.path, Ks::MorvaneSDK::ePreview);
}

std::pair<FileLink, FileLink> MorvaneManager::downloadOutputFiles(const std::string& jobId,
                                                                  const std::string& solverId,
                                                                  const FileIteration& it)
{
    return downloadFilePair(jobId, solverId, it.iteration, it.output.path, Ks::MorvaneSDK::eOutput, it.brep.path,
                            Ks::MorvaneSDK::eBrep);
}

bool MorvaneManager::downloadAndCacheFilesForPreview(const std::string& jobId, const std::string& solverId,
                                                     const FileIteration& it)
{
    const std::wstring previewKey = makeFileCacheKey(jobId, solverId, Ks::MorvaneSDK::ePreview, it.iteration);
    const std::wstring thumbnailKey = makeFileCacheKey(jobId, solverId, Ks::MorvaneSDK::eThumbnail, it.iteration);

    if (!isOnDisk(fileCache_.getFile(previewKey)) || !isOnDisk(fileCache_.getFile(thumbnailKey))) {
        const auto [thumbnail, preview] = downloadPreviewFiles(jobId, solverId, it);
        if (thumbnail.path.empty() || preview.path.empty()) {
            return false;
        }
        fileCache_.addFileWithReplace(previewKey, preview);
        fileCache_.addFileWithReplace(thumbnailKey, thumbnail);
    }

    KeyIteration entry;
    entry.jobStatus = it.jobStatus;
    entry.iterationState = it.iterationState;
    entry.iteration = it.iteration;
    entry.extraState = it.extraState;
    entry.thumbnail = thumbnailKey;
    entry.preview = previewKey;

    std::lock_guard<std::mutex> lock(resultsMutex_);
    // An entry already there keeps whatever keys it holds.
    resultsCache_[jobId][solverId].emplace(it.iteration, std::move(entry));
    return true;
}

void MorvaneManager::downloadAndCacheFilesForOutput(const std::string& jobId, const std::string& solverId,
                                                    const FileIteration& it)
{
    const std::wstring outputKey = makeFileCacheKey(jobId, solverId, Ks::MorvaneSDK::eOutput, it.iteration);
    const std::wstring brepKey = makeFileCacheKey(jobId, solverId, Ks::MorvaneSDK::eBrep, it.iteration);

    if (!isOnDisk(fileCache_.getFile(outputKey)) || !isOnDisk(fileCache_.getFile(brepKey))) {
        const auto [output, brep] = downloadOutputFiles(jobId, solverId, it);
        // A failed download registers an empty path, so the key counts as missing next time; but a
        // good file already registered under the key stays (an empty link would delete it).
        for (const auto& [key, link] : {std::make_pair(outputKey, output), std::make_pair(brepKey, brep)}) {
            if (link.path.empty() && isOnDisk(fileCache_.getFile(key))) {
                continue;
            }
            fileCache_.addFileWithReplace(key, link);
        }
    }

    std::lock_guard<std::mutex> lock(resultsMutex_);
    KeyIteration& entry = resultsCache_[jobId][solverId][it.iteration];
    entry.output = outputKey;
    entry.brep = brepKey;
}

} // namespace Ka::Morvane
