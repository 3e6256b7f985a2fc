#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include <sys/types.h>

#include "Server/Morvane/MorvaneExport.h"
#include "platform/MorvaneSDK/Records.h"

namespace Ka::Morvane {

// The result files downloaded so far, by cache key, with their local paths and checksums. The files
// lie in the per-user cache folder and outlive the process: building the cache registers again the
// files there that are at most 336 whole hours old and deletes the older ones. Only regular files of
// the current user with a single link count: what someone else planted there before the folder was
// closed to others (a file of theirs, a link, a hard link to a file elsewhere) is alerted and left alone.
//
// Every access to the map holds the mutex: solver tasks add files while host threads read them.
class MORVANE_EXPORT FileCache
{
public:
    FileCache();
    ~FileCache();
    FileCache(const FileCache&) = delete;
    FileCache& operator=(const FileCache&) = delete;

    // Registers `link` under `key`. A different file registered under the key is deleted from disk;
    // the same path keeps its file and takes the new checksum.
    void addFileWithReplace(const std::wstring& key, const Ks::MorvaneSDK::FileLink& link);
    // A copy of the registered link, or an empty one (empty path and checksum).
    Ks::MorvaneSDK::FileLink getFile(const std::wstring& key) const;

private:
    friend class MorvaneManager;
    friend struct FileCacheTestAccess;

    // Rescans registering only the files of this owner; the public constructor's is the effective user.
    explicit FileCache(uid_t owner);

    // Forgets every file; the files stay on disk.
    void clearFiles();
    // Forgets every file and deletes the cache folder.
    void cleanCache();
    void retrieveFilesFromLocal(uid_t owner);

    std::unordered_map<std::wstring, Ks::MorvaneSDK::FileLink> files_;
    mutable std::mutex mutex_;
};

// "TC_" followed by the host's user folder id; nothing when the id is not one plain path component
// (empty, ".", "..", or holding a separator or NUL), so no cache folder is used at all.
MORVANE_EXPORT std::optional<std::wstring> cacheFolderName();
// The cache folder under the host's temporary directory, when it exists.
MORVANE_EXPORT std::optional<std::wstring> existingCacheFolder();
// The cache folder lies in a temporary directory other users may write to: it is used only when it
// is a real folder (not a link) owned by the current user; otherwise a bug alert and false. A
// missing folder is created with owner-only permissions when create is set (false when it is not).
MORVANE_EXPORT bool ensureOwnCacheFolder(const std::string& folder, bool create);
// MD5 of the file's bytes in lower-case hex; a file that cannot be opened counts as empty.
MORVANE_EXPORT std::string computeFileChecksum(const std::wstring& path);
// A result file is first written under this prefix and suffix in the cache folder, then renamed
// over its target; what a crash leaves under such a name is no cached file.
MORVANE_EXPORT extern const char* const kPartialDownloadPrefix;
MORVANE_EXPORT extern const char* const kPartialDownloadSuffix;
MORVANE_EXPORT bool isPartialDownloadName(const std::string& fileName);
// Deletes the file if it exists; a failure is logged, never thrown.
MORVANE_EXPORT void removeFile(const std::wstring& path);

} // namespace Ka::Morvane
