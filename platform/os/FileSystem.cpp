#include "platform/os/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/os/FileFaults.h"
#include "platform/os/TextEncoding.h"

namespace Ks::OS {

namespace {

using FileFaults::admit;
using FileFaults::Operation;

bool statPath(const std::wstring& path, struct stat& status)
{
    const std::string systemPath = toSystemPath(path);
    return !systemPath.empty() && ::stat(systemPath.c_str(), &status) == 0;
}

std::atomic<std::uint64_t> gReadSizeLimit{std::uint64_t(1) << 30};
// A copy holds nothing in memory: its bound only stops a file without end.
constexpr std::uint64_t kCopySizeLimit = std::uint64_t(1) << 30;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0) {
            // Closed on the way out of a failure: its reason stays what errno tells.
            const int saved = errno;
            ::close(fd_);
            errno = saved;
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd)
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_;
};

// Opened without blocking on a FIFO or a device; the kind is told by the open file afterwards.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Back to blocking reads: of the flags a file was opened with here, the system changes only
// O_NONBLOCK through F_SETFL, so they need not be asked for first.
bool readBlocking(int fd)
{
    return ::fcntl(fd, F_SETFL, kReadFlags & ~O_NONBLOCK) == 0;
}

// Keeps an opened file only when it is a regular file within the bound; reads from it block unless
// stillNonBlocking, for a reader that handles EAGAIN itself (readAll does).
int keepRegularForReading(int opened, std::uint64_t& size, std::uint64_t limit = gReadSizeLimit.load(),
                          bool stillNonBlocking = false)
{
    FileDescriptor fd(opened);
    if (fd.get() < 0) {
        return -1;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return -1;
    }
    size = static_cast<std::uint64_t>(status.st_size);
    if (size > limit) {
        return -1;
    }
    if (!stillNonBlocking && !readBlocking(fd.get())) {
        return -1;
    }
    return fd.release();
}

int openRegularForReading(const std::string& systemPath, std::uint64_t& size,
                          std::uint64_t limit = gReadSizeLimit.load(), bool stillNonBlocking = false)
{
    if (systemPath.empty()) {
        return -1;
    }
    return keepRegularForReading(::open(systemPath.c_str(), kReadFlags), size, limit, stillNonBlocking);
}

// Reads the whole file, opened blocking or not.
bool readAll(int fd, std::uint64_t expected, std::string& content)
{
    // Read straight into the string: a buffer on the stack would sit under the deepest level of a
    // load that follows related objects. One byte more than expected sees the end without growing.
    const std::uint64_t limit = gReadSizeLimit.load();
    std::string bytes(static_cast<std::size_t>(std::min(expected, limit)) + 1, '\0');
    std::size_t size = 0;
    for (;;) {
        if (size == bytes.size()) {
            const std::uint64_t room = limit < UINT64_MAX ? limit + 1 : limit;
            bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() * 2, room)));
        }
        const ssize_t count = ::read(fd, &bytes[size], bytes.size() - size);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            // A file system that honours O_NONBLOCK on a regular file: read it blocking.
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && readBlocking(fd)) {
                continue;
            }
            return false;
        }
        if (count == 0) {
            break;
        }
        size += static_cast<std::size_t>(count);
        // A file growing while it is read is held to the same bound.
        if (size > gReadSizeLimit.load()) {
            return false;
        }
        // Short of the room, at the size the open file had: its end, as a further read would say.
        if (size == expected && size < bytes.size()) {
            break;
        }
    }
    bytes.resize(size);
    content = std::move(bytes);
    return true;
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t count = ::write(fd, data, size);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

// A fresh name beside the target, in the form the sweep of leftovers knows: ".<name>.XXXXXX".
std::string temporaryNameBeside(const std::string& folder, const std::string& name)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string temporary = folder + "." + name + ".";
    std::uint64_t bits = random();
    for (int i = 0; i < 6; ++i) {
        temporary += kLetters[bits % (sizeof kLetters - 1)];
        bits /= sizeof kLetters - 1;
    }
    return temporary;
}

// Creates a file of a fresh name beside the target; O_EXCL refuses a name that is taken. The
// kernel applies the umask to 0666 itself, as for any file the process creates: changing the
// process's umask to read it would let another thread create files without it meanwhile.
int createTemporaryBeside(const std::string& folder, const std::string& name, std::string& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryNameBeside(folder, name);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Keeps the reason of a failure across the clean-up after it.
class KeptErrno {
public:
    KeptErrno() : saved_(errno) {}
    ~KeptErrno() { errno = saved_; }
    KeptErrno(const KeptErrno&) = delete;
    KeptErrno& operator=(const KeptErrno&) = delete;

private:
    int saved_;
};

void unlinkKeepingErrno(const std::string& path)
{
    const KeptErrno kept;
    if (admit(Operation::eRemove, path)) {
        ::unlink(path.c_str());
    }
}

// Gives the unnamed file a fresh name beside the target; false when no name could be had.
bool linkUnderTemporaryName(const std::string& source, const std::string& folder, const std::string& name,
                            std::string& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporaryNameBeside(folder, name);
        if (!admit(Operation::eLink, temporary)) {
            return false;
        }
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

// Names an unnamed file through the process's descriptor folder, where the system has one.
bool canLinkUnnamedFiles()
{
    static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
    return usable;
}

} // namespace

template <typename Fill>
bool UnplacedFile::make(const std::string& target, Fill& fill)
{
    discard();
    if (target.empty() || target.back() == '/') {
        return false;
    }
    const std::size_t slash = target.rfind('/');
    folder_ = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    name_ = slash == std::string::npos ? target : target.substr(slash + 1);
    target_ = target;
    // One create for either way of making the file.
    if (!admit(Operation::eCreate, target)) {
        return false;
    }
    FileDescriptor unnamed(canLinkUnnamedFiles()
                               ? ::open(folder_.empty() ? "." : folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)
                               : -1);
    if (unnamed.get() >= 0) {
        if (!admit(Operation::eWrite, target) || !fill(unnamed.get())) {
            return false;
        }
        fd_ = unnamed.release();
        return true;
    }
    std::string temporary;
    FileDescriptor named(createTemporaryBeside(folder_, name_, temporary));
    if (named.get() < 0) {
        return false;
    }
    bool ok = admit(Operation::eWrite, target) && fill(named.get());
    ok = ::close(named.release()) == 0 && ok;
    if (!ok) {
        unlinkKeepingErrno(temporary);
        return false;
    }
    temporary_ = std::move(temporary);
    return true;
}

namespace {

// Writes the content into a file without a name, which appears whole under the target's name or
// not at all: a new target is linked in one step; an existing one is replaced by a rename, which
// replaces a link rather than following it and refuses to replace a folder. Where the system has
// no unnamed files, the content goes into a named file beside the target first.
template <typename Fill>
bool replaceFile(const std::string& target, Fill fill)
{
    UnplacedFile file;
    return file.make(target, fill) && file.place();
}

// The system path of a UTF-8 path text: what toSystemPath makes of its wide form. Empty for a text
// that is no UTF-8 or holds a NUL: its wide form, or the system's text, would name another file.
std::string systemPathOfUtf8(const std::string& path)
{
    if (!isUtf8(path) || path.find('\0') != std::string::npos) {
        return std::string();
    }
    std::string systemPath = path;
    std::replace(systemPath.begin(), systemPath.end(), '\\', '/');
    return systemPath;
}

} // namespace

std::uint64_t readSizeLimit() { return gReadSizeLimit.load(); }

void setReadSizeLimit(std::uint64_t bytes) { gReadSizeLimit.store(bytes); }

std::string toSystemPath(const std::wstring& path)
{
    if (!isUnicodeText(path) || path.find(L'\0') != std::wstring::npos) {
        return std::string();
    }
    std::string text = wideToUtf8(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

EntryKind entryKind(const std::wstring& path)
{
    struct stat status {};
    if (!statPath(path, status)) {
        return EntryKind::eNone;
    }
    return S_ISREG(status.st_mode) ? EntryKind::eRegularFile
                                   : S_ISDIR(status.st_mode) ? EntryKind::eDirectory : EntryKind::eOther;
}

bool pathExists(const std::wstring& path)
{
    struct stat status {};
    return statPath(path, status);
}

bool isDirectory(const std::wstring& path)
{
    struct stat status {};
    return statPath(path, status) && S_ISDIR(status.st_mode);
}

bool isRegularFile(const std::wstring& path)
{
    struct stat status {};
    return statPath(path, status) && S_ISREG(status.st_mode);
}

bool isSameFile(const std::wstring& a, const std::wstring& b)
{
    struct stat statusA {};
    struct stat statusB {};
    if (!statPath(a, statusA) || !statPath(b, statusB)) {
        return false;
    }
    return statusA.st_dev == statusB.st_dev && statusA.st_ino == statusB.st_ino;
}

std::wstring insideFolder(const std::wstring& path, const std::wstring& folder)
{
    const std::string systemPath = toSystemPath(path);
    const std::string systemFolder = toSystemPath(folder);
    if (systemPath.empty() || systemFolder.empty()) {
        return std::wstring();
    }
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(systemPath, error);
    if (error) {
        return std::wstring();
    }
    const std::filesystem::path root = std::filesystem::canonical(systemFolder, error);
    if (error || !std::filesystem::is_regular_file(file, error)) {
        return std::wstring();
    }
    const auto rootEnd = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (rootEnd.first != root.end() || file == root) {
        return std::wstring();
    }
    std::string relative;
    for (auto name = rootEnd.second; name != file.end(); ++name) {
        relative += (relative.empty() ? "" : "/") + name->string();
    }
    return utf8ToWide(relative);
}

bool isRegularFileInside(const std::wstring& path, const std::wstring& folder)
{
    return !insideFolder(path, folder).empty();
}

namespace {

// Copies the bytes of a file opened for reading onto the target, replacing it.
bool copyOpenedFile(int in, const std::string& target)
{
    return replaceFile(target, [in](int out) {
        char buffer[65536];
        std::uint64_t copied = 0;
        for (;;) {
            const ssize_t count = ::read(in, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                return count == 0;
            }
            copied += static_cast<std::uint64_t>(count);
            if (copied > kCopySizeLimit || !writeAll(out, buffer, static_cast<std::size_t>(count))) {
                return false;
            }
        }
    });
}

// Reads as much as the buffer holds, short only at the end of the file; -1 on a failure.
ssize_t readFully(int fd, char* buffer, std::size_t size)
{
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t count = ::read(fd, buffer + filled, size - filled);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return -1;
        }
        if (count == 0) {
            break;
        }
        filled += static_cast<std::size_t>(count);
    }
    return static_cast<ssize_t>(filled);
}

} // namespace

bool copyFile(const std::wstring& source, const std::wstring& target)
{
    std::uint64_t size = 0;
    FileDescriptor in(openRegularForReading(toSystemPath(source), size, kCopySizeLimit));
    return in.get() >= 0 && copyOpenedFile(in.get(), toSystemPath(target));
}

FileComparison compareFiles(const std::wstring& a, const std::wstring& b)
{
    // Only regular files are read, as the open files tell: a FIFO would block the comparison. The
    // bound is not applied: nothing is kept in memory.
    const auto open = [](const std::wstring& path) {
        const std::string systemPath = toSystemPath(path);
        return FileDescriptor(systemPath.empty() ? -1 : ::open(systemPath.c_str(), kReadFlags));
    };
    const FileDescriptor inA = open(a);
    const FileDescriptor inB = open(b);
    struct stat statusA {};
    struct stat statusB {};
    if (inA.get() < 0 || inB.get() < 0 || ::fstat(inA.get(), &statusA) != 0 || ::fstat(inB.get(), &statusB) != 0
        || !S_ISREG(statusA.st_mode) || !S_ISREG(statusB.st_mode)) {
        return FileComparison::eCannotOpen;
    }
    std::vector<char> bytesA(65536);
    std::vector<char> bytesB(bytesA.size());
    for (;;) {
        const ssize_t countA = readFully(inA.get(), bytesA.data(), bytesA.size());
        const ssize_t countB = readFully(inB.get(), bytesB.data(), bytesB.size());
        if (countA < 0 || countB < 0) {
            return FileComparison::eCannotOpen;
        }
        if (countA != countB || std::memcmp(bytesA.data(), bytesB.data(), static_cast<std::size_t>(countA)) != 0) {
            return FileComparison::eDifferent;
        }
        if (countA == 0) {
            return FileComparison::eSame;
        }
    }
}

std::vector<std::wstring> listDirectory(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    std::error_code error;
    std::filesystem::directory_iterator it(toSystemPath(folder), error);
    if (error) {
        return names;
    }
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error) {
            break;
        }
        names.push_back(utf8ToWide(it->path().filename().string()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// Hands each entry of a folder that can be read and searched (without "." and "..") to add, with
// whether the listing says it is a regular file itself; false when the folder cannot be listed.
template <typename Add>
bool forEachEntryOf(DIR* opened, Add& add)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opened, &::closedir);
    if (!dir) {
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            return errno == 0;
        }
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        add(name, entry->d_type == DT_REG);
    }
}

template <typename Add>
bool forEachListedEntry(const std::string& systemPath, Add add)
{
    if (systemPath.empty() || ::faccessat(AT_FDCWD, systemPath.c_str(), X_OK, AT_EACCESS) != 0) {
        return false;
    }
    return forEachEntryOf(::opendir(systemPath.c_str()), add);
}

} // namespace

bool listDirectoryEntries(const std::wstring& folder, std::vector<DirectoryEntry>& entries)
{
    entries.clear();
    return forEachListedEntry(toSystemPath(folder), [&entries](const char* name, bool isPlainRegularFile) {
        entries.push_back(DirectoryEntry{utf8ToWide(name), isPlainRegularFile});
    });
}

bool listDirectoryEntriesUtf8(const std::string& folder, std::vector<DirectoryEntryUtf8>& entries)
{
    entries.clear();
    return forEachListedEntry(systemPathOfUtf8(folder), [&entries](const char* name, bool isPlainRegularFile) {
        entries.push_back(DirectoryEntryUtf8{utf8ThroughWide(name), isPlainRegularFile});
    });
}

bool deleteFile(const std::wstring& path)
{
    if (isDirectory(path)) {
        return false;
    }
    const std::string systemPath = toSystemPath(path);
    return !systemPath.empty() && admit(Operation::eRemove, systemPath) && std::remove(systemPath.c_str()) == 0;
}

bool readFile(const std::wstring& path, std::string& content)
{
    std::uint64_t size = 0;
    FileDescriptor fd(openRegularForReading(toSystemPath(path), size, gReadSizeLimit.load(), true));
    return fd.get() >= 0 && readAll(fd.get(), size, content);
}

bool readFileUtf8(const std::string& path, std::string& content)
{
    std::uint64_t size = 0;
    FileDescriptor fd(openRegularForReading(systemPathOfUtf8(path), size, gReadSizeLimit.load(), true));
    return fd.get() >= 0 && readAll(fd.get(), size, content);
}

namespace {

// Set once the system refuses openat2: paths of several names are then walked folder by folder.
std::atomic<bool> gBeneathCallUnavailable{false};

// True when the text names an entry beneath a folder: names joined with '/', none empty or "..".
bool isRelativeBeneath(const std::string& relative)
{
    if (relative.empty() || relative.find('\0') != std::string::npos) {
        return false;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = relative.find('/', start);
        const std::size_t end = slash == std::string::npos ? relative.size() : slash;
        if (end == start || relative.compare(start, end - start, "..") == 0) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
        start = slash + 1;
    }
}

// The folder that holds the relative path's last name, reached from the folder without following
// a link; the last name is left in name. The folder itself when the path is one name (owned is
// then -1); -1 when a folder on the way is missing, a link or no folder.
int folderOfLastName(int folder, const std::string& relative, std::string& name, FileDescriptor& owned)
{
    std::size_t start = 0;
    int current = folder;
    for (;;) {
        const std::size_t slash = relative.find('/', start);
        if (slash == std::string::npos) {
            name.assign(relative, start, std::string::npos);
            return current;
        }
        const std::string step(relative, start, slash - start);
        const int next = ::openat(current, step.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        owned.reset(next);
        if (next < 0) {
            errno = error;
            return -1;
        }
        current = next;
        start = slash + 1;
    }
}

} // namespace

bool statBeneath(int folder, const std::string& relative, struct stat& status)
{
    if (folder < 0 || !isRelativeBeneath(relative)) {
        errno = ENOENT;
        return false;
    }
    std::string name;
    FileDescriptor owned(-1);
    const int holder = folderOfLastName(folder, relative, name, owned);
    return holder >= 0 && ::fstatat(holder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

namespace {

int openRegularBeneathWithin(int folder, const std::string& relative, std::uint64_t& size, std::uint64_t limit,
                             bool stillNonBlocking = false)
{
    if (folder < 0 || !isRelativeBeneath(relative)) {
        return -1;
    }
    // One name: the file is an entry of the folder itself, and O_NOFOLLOW refuses a link there.
    if (relative.find('/') == std::string::npos) {
        return keepRegularForReading(::openat(folder, relative.c_str(), kReadFlags | O_NOFOLLOW), size, limit,
                                     stillNonBlocking);
    }
#ifdef SYS_openat2
    if (!gBeneathCallUnavailable.load(std::memory_order_relaxed)) {
        struct open_how how {};
        how.flags = static_cast<std::uint64_t>(kReadFlags | O_NOFOLLOW);
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        const long opened = ::syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how);
        if (opened >= 0 || (errno != ENOSYS && errno != EPERM)) {
            return keepRegularForReading(static_cast<int>(opened), size, limit, stillNonBlocking);
        }
        // A kernel without the call, or a filter that forbids it: the folders are walked instead.
        gBeneathCallUnavailable.store(true, std::memory_order_relaxed);
    }
#endif
    std::string name;
    FileDescriptor owned(-1);
    const int holder = folderOfLastName(folder, relative, name, owned);
    if (holder < 0) {
        return -1;
    }
    return keepRegularForReading(::openat(holder, name.c_str(), kReadFlags | O_NOFOLLOW), size, limit,
                                 stillNonBlocking);
}

} // namespace

int openRegularBeneath(int folder, const std::string& relative, std::uint64_t& size)
{
    return openRegularBeneathWithin(folder, relative, size, gReadSizeLimit.load());
}

void setBeneathCallUnavailableForTesting(bool unavailable) { gBeneathCallUnavailable.store(unavailable); }

OpenFolder::OpenFolder(const std::string& folder)
{
    const std::string systemPath = folder.empty() ? std::string(".") : systemPathOfUtf8(folder);
    if (!systemPath.empty()) {
        fd_ = ::open(systemPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
}

OpenFolder::~OpenFolder()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool OpenFolder::listEntriesUtf8(std::vector<DirectoryEntryUtf8>& entries) const
{
    entries.clear();
    return listEntriesUtf8([&entries](std::string_view name, bool isPlainRegularFile) {
        entries.push_back(DirectoryEntryUtf8{std::string(name), isPlainRegularFile});
    });
}

bool OpenFolder::listEntriesUtf8(const std::function<void(std::string_view, bool)>& add) const
{
    if (fd_ < 0 || ::faccessat(fd_, ".", X_OK, AT_EACCESS) != 0) {
        return false;
    }
    const int listed = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (dir == nullptr && listed >= 0) {
        ::close(listed);
    }
    auto each = [&add](const char* name, bool isPlainRegularFile) {
        const std::string_view text(name);
        // A name of ASCII alone reads the same through the wide form: no copy is made of it.
        const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii) {
            add(text, isPlainRegularFile);
        } else {
            add(utf8ThroughWide(std::string(text)), isPlainRegularFile);
        }
    };
    return forEachEntryOf(dir, each);
}

OpenFolder::Entry OpenFolder::entry(const std::string& relative) const
{
    struct stat status {};
    if (!statBeneath(fd_, relative, status)) {
        return errno == ENOENT ? Entry::eAbsent : Entry::eOther;
    }
    return S_ISREG(status.st_mode) ? Entry::eRegularFile : Entry::eOther;
}

bool OpenFolder::readFile(const std::string& relative, std::string& content) const
{
    std::uint64_t size = 0;
    FileDescriptor fd(openRegularBeneathWithin(fd_, relative, size, gReadSizeLimit.load(), true));
    return fd.get() >= 0 && readAll(fd.get(), size, content);
}

bool OpenFolder::copyFileTo(const std::string& relative, const std::wstring& target) const
{
    std::uint64_t size = 0;
    FileDescriptor in(openRegularBeneathWithin(fd_, relative, size, kCopySizeLimit));
    return in.get() >= 0 && copyOpenedFile(in.get(), toSystemPath(target));
}

bool writeFile(const std::wstring& path, const std::string& content)
{
    return replaceFile(toSystemPath(path), [&content](int fd) { return writeAll(fd, content.data(), content.size()); });
}

bool writeFileUtf8(const std::string& path, const std::string& content)
{
    return replaceFile(systemPathOfUtf8(path), [&content](int fd) { return writeAll(fd, content.data(), content.size()); });
}

bool UnplacedFile::write(const std::string& path, const std::string& content)
{
    auto fill = [&content](int fd) { return writeAll(fd, content.data(), content.size()); };
    return make(systemPathOfUtf8(path), fill);
}

bool UnplacedFile::place()
{
    if (!temporary_.empty()) {
        const std::string temporary = std::move(temporary_);
        temporary_.clear();
        if (admit(Operation::eRename, target_) && ::rename(temporary.c_str(), target_.c_str()) == 0) {
            return true;
        }
        unlinkKeepingErrno(temporary);
        return false;
    }
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    FileDescriptor unnamed(std::exchange(fd_, -1));
    const std::string source = "/proc/self/fd/" + std::to_string(unnamed.get());
    if (!admit(Operation::eLink, target_)) {
        return false;
    }
    if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        if (::close(unnamed.release()) == 0) {
            return true;
        }
        unlinkKeepingErrno(target_);
        return false;
    }
    std::string temporary;
    if (errno != EEXIST || !linkUnderTemporaryName(source, folder_, name_, temporary)) {
        return false;
    }
    if (::close(unnamed.release()) == 0 && admit(Operation::eRename, target_) &&
        ::rename(temporary.c_str(), target_.c_str()) == 0) {
        return true;
    }
    unlinkKeepingErrno(temporary);
    return false;
}

void UnplacedFile::discard()
{
    const KeptErrno kept;
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
    }
    if (!temporary_.empty()) {
        unlinkKeepingErrno(temporary_);
        temporary_.clear();
    }
}

bool statEntryUtf8(const std::string& path, struct stat& status)
{
    const std::string systemPath = systemPathOfUtf8(path);
    return !systemPath.empty() && ::lstat(systemPath.c_str(), &status) == 0;
}

bool syncFileUtf8(const std::string& path)
{
    const std::string systemPath = systemPathOfUtf8(path);
    if (systemPath.empty() || !admit(Operation::eSync, systemPath)) {
        return false;
    }
    FileDescriptor fd(::open(systemPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    return fd.get() >= 0 && ::fsync(fd.get()) == 0;
}

bool createDirectories(const std::wstring& path)
{
    const std::string systemPath = toSystemPath(path);
    if (systemPath.empty() || !admit(Operation::eMkdir, systemPath)) {
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(systemPath, error);
    return isDirectory(path);
}

} // namespace Ks::OS
