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
#include "platform/os/FileSystem.h"
#include "platform/os/TextEncoding.h"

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
    // Ids that are not valid Unicode would share one folder name through the replacement character.
    if (text.find(L'\uFFFD') != std::wstring::npos || Ks::OS::utf8ToWide(Ks::OS::wideToUtf8(text)) != text) {
        return false;
    }
    return text.find_first_of(std::wstring(L"/\\\0", 3)) == std::wstring::npos;
}

void alertRefusedFolder(const std::string& folder, const char* why)
{
    Ks::bugAlertInternal((boost::format("MorvaneManager: Refusing the cache folder %1%: %2%.") % folder % why).str(),
                         "Ka::Morvane::ensureOwnCacheFolder", kSourceFile, __LINE__);
}

void alertPlantedFile(const fs::path& path, const char* why)
{
    Ks::bugAlertInternal(
        (boost::format("MorvaneManager: Not registering the cached file %1%: %2%.") % path.string() % why).str(),
        "Ka::Morvane::FileCache::retrieveFilesFromLocal", kSourceFile, __LINE__);
}

// Why an entry of the cache folder is no file of ours to register, or null when it is one.
const char* plantedReason(const struct stat& status, uid_t owner)
{
    if (S_ISLNK(status.st_mode)) {
        return "it is a symbolic link";
    }
    if (!S_ISREG(status.st_mode)) {
        return "it is not a regular file";
    }
    if (status.st_uid != owner) {
        return "it belongs to another user";
    }
    if (status.st_nlink != 1) {
        return "it has more than one link";
    }
    return nullptr;
}

// MD5 of what is left to read from the descriptor, in fixed-size chunks as read: no copy of the
// file is held. No descriptor (-1), or one that cannot be read whole, hashes as no bytes.
std::string checksumOfOpenFile(int descriptor)
{
    Ks::MD5 whole;
    Ks::MD5 empty;
    bool complete = descriptor >= 0;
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
    Ks::MD5& result = complete ? whole : empty;
    result.finalize();
    return result.hexdigest();
}

// The checksum of the very file whose status was checked, read without following a link; nothing
// when another file took its name since. One that cannot be opened hashes as no bytes.
std::optional<std::string> checksumOfCheckedFile(const fs::path& path, const struct stat& checked)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        // A link in its place is another file.
        return errno == ELOOP ? std::nullopt : std::optional<std::string>(checksumOfOpenFile(-1));
    }
    struct stat opened {};
    std::optional<std::string> checksum;
    if (::fstat(descriptor, &opened) == 0 && opened.st_dev == checked.st_dev && opened.st_ino == checked.st_ino
        && S_ISREG(opened.st_mode) && opened.st_nlink == 1) {
        checksum = checksumOfOpenFile(descriptor);
    }
    ::close(descriptor);
    return checksum;
}

// Whole hours from the file's last write to `now`, truncated toward zero; a time in the future
// gives a negative age.
std::int32_t ageInWholeHours(const struct stat& status, std::chrono::system_clock::time_point now)
{
    const std::chrono::nanoseconds sinceEpoch =
        std::chrono::seconds(status.st_mtim.tv_sec) + std::chrono::nanoseconds(status.st_mtim.tv_nsec);
    const auto written = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceEpoch));
    return static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::hours>(now - written).count());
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

bool ensureOwnCacheFolder(const std::string& folder, bool create)
{
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        if (errno != ENOENT || !create) {
            return false;
        }
        std::error_code error;
        const fs::path parent = fs::path(folder).parent_path();
        if (!parent.empty()) {
            fs::create_directories(parent, error);
        }
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (::lstat(folder.c_str(), &status) != 0) {
            return false;
        }
    }
    if (S_ISLNK(status.st_mode)) {
        alertRefusedFolder(folder, "it is a symbolic link");
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        alertRefusedFolder(folder, "it is not a folder");
        return false;
    }
    if (status.st_uid != ::geteuid()) {
        alertRefusedFolder(folder, "it belongs to another user");
        return false;
    }
    // Our own folder, perhaps made by an older version: nobody else reads or writes in it.
    if ((status.st_mode & 077) != 0) {
        ::chmod(folder.c_str(), status.st_mode & 0700);
    }
    return true;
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
        if (!fs::exists(fs::symlink_status(fs::path(folder.string())))) {
            return std::nullopt;
        }
        if (!ensureOwnCacheFolder(folder.string(), false)) {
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
    // Only a regular file is read (opened without blocking, so a FIFO cannot hold the caller).
    const int descriptor = ::open(toFsPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat status {};
    const bool regular = descriptor >= 0 && ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
    std::string checksum = checksumOfOpenFile(regular ? descriptor : -1);
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    return checksum;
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

FileCache::FileCache() : FileCache(::geteuid()) {}

FileCache::FileCache(uid_t owner) { retrieveFilesFromLocal(owner); }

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

void FileCache::retrieveFilesFromLocal(uid_t owner)
{
    const std::optional<std::wstring> folder = existingCacheFolder();
    if (!folder) {
        return;
    }
    // The file times are kept on the system's wall clock.
    const std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    try {
        for (const fs::directory_entry& entry : fs::directory_iterator(toFsPath(*folder))) {
            const fs::path& path = entry.path();
            struct stat status {};
            if (::lstat(path.c_str(), &status) != 0) {
                throw fs::filesystem_error("cannot read the file status", path,
                                           std::error_code(errno, std::generic_category()));
            }
            // A folder is not ours to touch.
            if (S_ISDIR(status.st_mode)) {
                continue;
            }
            // The folder was perhaps open to others before it was closed: what they left there is
            // neither followed, registered nor deleted.
            if (const char* why = plantedReason(status, owner)) {
                alertPlantedFile(path, why);
                continue;
            }
            const std::wstring widePath = fromFsPath(path);
            if (ageInWholeHours(status, now) > kMaxAgeHours) {
                removeFile(widePath);
                continue;
            }
            if (isPartialDownloadName(path.filename().string())) {
                continue; // a write cut short; it ages out like any other file
            }
            const std::optional<std::string> checksum = checksumOfCheckedFile(path, status);
            if (!checksum) {
                alertPlantedFile(path, "it was replaced while it was read");
                continue;
            }
            addFileWithReplace(fromFsPath(path.stem()), Ks::MorvaneSDK::FileLink{widePath, *checksum});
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
