#include "Server/Morvane/FileCache.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include <boost/format.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "Server/Morvane/PathText.h"
#include "platform/base/AppLogMgr.h"
#include "platform/base/BugAlert.h"
#include "platform/base/MD5.h"
#include "platform/base/OptionMgr.h"
#include "platform/base/StringConversion.h"
#include "platform/hostplatform/PathInfo.h"

namespace Ka::Morvane {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSourceFile = "Server/Morvane/FileCache.cpp";
constexpr std::int32_t kMaxAgeHours = 336;

std::string describe(const std::exception& error) { return error.what(); }

constexpr const char* kUnknownError = "unknown error";

bool isPlainPathComponent(const std::wstring& text)
{
    if (text.empty() || text == L"." || text == L"..") {
        return false;
    }
    return text.find_first_of(std::wstring(L"/\\\0", 3)) == std::wstring::npos;
}

} // namespace

const char* const kPartialDownloadPrefix = "~download-";
const char* const kPartialDownloadSuffix = ".part";

bool isPartialDownloadName(const std::string& fileName)
{
    const std::string prefix(kPartialDownloadPrefix);
    const std::string suffix(kPartialDownloadSuffix);
    return fileName.size() >= prefix.size() + suffix.size() && fileName.compare(0, prefix.size(), prefix) == 0
        && fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::optional<std::wstring> cacheFolderName()
{
    const std::wstring id = Ks::OptionMgr::get().userFolderId();
    if (!isPlainPathComponent(id)) {
        return std::nullopt;
    }
    return L"TC_" + id;
}

std::optional<std::wstring> existingCacheFolder()
{
    const boost::filesystem::path temporary = Ks::PathInfo::temporaryDirectory(true);
    if (temporary.empty()) {
        Ks::AppLogMgr::get().appLog(Ks::eAppLogError, std::string("MorvaneManager: no temporary dir available."));
        return std::nullopt;
    }
    const std::optional<std::wstring> name = cacheFolderName();
    if (!name) {
        return std::nullopt;
    }
    const boost::filesystem::path folder = temporary / Ks::ToHString(*name);
    try {
        if (!fs::exists(fs::status(fs::path(folder.string())))) {
            return std::nullopt;
        }
    } catch (const std::exception& error) {
        // A status that cannot be read counts as no cache folder; the rescan and the clean-up then
        // leave the disk alone instead of failing the manager's construction.
        Ks::bugAlertInternal(
            (boost::format("MorvaneManager: Failed to read the cache folder status, error: %1%.") % describe(error))
                .str(),
            "Ka::Morvane::existingCacheFolder", kSourceFile, __LINE__);
        return std::nullopt;
    }
    return Ks::ToIString(Ks::PathInfo::addUnicodeToUserPathIfEnabled(folder).string());
}

std::string computeFileChecksum(const std::wstring& path)
{
    // Hashed in fixed-size chunks as read: no copy of the file is held. Only a regular file is
    // read (opened without blocking, so a FIFO cannot hold the caller); anything that cannot be
    // read whole hashes as no bytes.
    Ks::MD5 whole;
    Ks::MD5 empty;
    const int descriptor = ::open(toFsPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    bool complete = descriptor >= 0 && ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    if (complete) {
        std::vector<char> chunk(256 * 1024);
        for (;;) {
            const ssize_t got = ::read(descriptor, chunk.data(), chunk.size());
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                complete = got == 0;
                break;
            }
            whole.update(chunk.data(), static_cast<std::size_t>(got));
        }
    }
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    Ks::MD5& result = complete ? whole : empty;
    result.finalize();
    return result.hexdigest();
}

void removeFile(const std::wstring& path)
{
    try {
        const fs::path target = toFsPath(path);
        if (fs::exists(target)) {
            fs::remove(target);
        }
    } catch (const std::exception& error) {
        Ks::AppLogMgr::get().appLog(
            Ks::eAppLogError,
            (boost::wformat(L"MorvaneManager: Failed to remove file: %1%, error: %2%") % path
             % Ks::ToIString(describe(error)))
                .str());
    }
}

FileCache::FileCache() { retrieveFilesFromLocal(); }

FileCache::~FileCache() = default;

void FileCache::addFileWithReplace(const std::wstring& key, const Ks::MorvaneSDK::FileLink& link)
{
    std::optional<std::wstring> replacedPath;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = files_.find(key);
        if (it == files_.end()) {
            files_.emplace(key, link);
            return;
        }
        if (it->second.path != link.path) {
            replacedPath = it->second.path;
        }
        // Also for the same path: the file was written again, so its checksum is the new one.
        it->second = link;
    }
    // The disk is touched outside the lock.
    if (replacedPath) {
        removeFile(*replacedPath);
    }
}

Ks::MorvaneSDK::FileLink FileCache::getFile(const std::wstring& key) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files_.find(key);
    return it == files_.end() ? Ks::MorvaneSDK::FileLink{} : it->second;
}

void FileCache::clearFiles()
{
    std::lock_guard<std::mutex> lock(mutex_);
    files_.clear();
}

void FileCache::cleanCache()
{
    clearFiles();
    const std::optional<std::wstring> folder = existingCacheFolder();
    if (!folder) {
        return;
    }
    try {
        fs::remove_all(toFsPath(*folder));
    } catch (const std::exception& error) {
        Ks::bugAlertInternal(
            (boost::format("MorvaneManager: Cleaning FileCache encountered an error: %1%.") % describe(error)).str(),
            "Ka::Morvane::FileCache::cleanCache", kSourceFile, __LINE__);
    } catch (...) {
        Ks::bugAlertInternal(
            (boost::format("MorvaneManager: Cleaning FileCache encountered an error: %1%.") % kUnknownError).str(),
            "Ka::Morvane::FileCache::cleanCache", kSourceFile, __LINE__);
    }
}

void FileCache::retrieveFilesFromLocal()
{
    const std::optional<std::wstring> folder = existingCacheFolder();
    if (!folder) {
        return;
    }
    // Ages are measured on the file system's own clock, the one the file times are kept in.
    const fs::file_time_type now = fs::file_time_type::clock::now();
    try {
        for (const fs::directory_entry& entry : fs::directory_iterator(toFsPath(*folder))) {
            const fs::path& path = entry.path();
            // Only files are cached results; a folder in the cache folder is not ours to touch.
            if (entry.is_directory()) {
                continue;
            }
            const fs::file_time_type written = fs::last_write_time(path);
            // Whole hours, truncated toward zero; a time in the future gives a negative age.
            const auto ageHours =
                static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::hours>(now - written).count());
            const std::wstring widePath = fromFsPath(path);
            if (ageHours <= kMaxAgeHours) {
                if (isPartialDownloadName(path.filename().string())) {
                    continue; // a write cut short; it ages out like any other file
                }
                addFileWithReplace(fromFsPath(path.stem()),
                                   Ks::MorvaneSDK::FileLink{widePath, computeFileChecksum(widePath)});
            } else {
                removeFile(widePath);
            }
        }
    } catch (const std::exception& error) {
        Ks::bugAlertInternal((boost::format("MorvaneManager: Failed to retrieve local files, error: %1%. Cleaning "
                                            "temporary directory.")
                              % describe(error))
                                 .str(),
                             "Ka::Morvane::FileCache::retrieveFilesFromLocal", kSourceFile, __LINE__);
        cleanCache();
    } catch (...) {
        Ks::bugAlertInternal((boost::format("MorvaneManager: Failed to retrieve local files, error: %1%. Cleaning "
                                            "temporary directory.")
                              % kUnknownError)
                                 .str(),
                             "Ka::Morvane::FileCache::retrieveFilesFromLocal", kSourceFile, __LINE__);
        cleanCache();
    }
}

} // namespace Ka::Morvane
