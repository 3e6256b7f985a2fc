#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace Ks::OS {

// File functions on wide path texts, as the host's file API takes them. Paths may use backslashes
// (the data model joins with them); toSystemPath is the one place where a path text becomes a
// path of this system. A text it cannot represent (a surrogate, a character above U+10FFFF, a NUL)
// gives an empty path, which every function here refuses, so that no other file is used instead.
std::string toSystemPath(const std::wstring& path);

bool pathExists(const std::wstring& path);
bool isDirectory(const std::wstring& path);
bool isRegularFile(const std::wstring& path);
// What the path names, links followed: one look at the system for all three questions above.
enum class EntryKind { eNone, eRegularFile, eDirectory, eOther };
EntryKind entryKind(const std::wstring& path);

// True when both paths name one existing entry (same device and inode).
bool isSameFile(const std::wstring& a, const std::wstring& b);

// True when the path, links resolved, is a regular file that lies inside the folder (links
// resolved too). What a link leads to is decided here; the file is then read through
// OpenFolder or openRegularBeneath at the relative path insideFolder gives, no link followed.
bool isRegularFileInside(const std::wstring& path, const std::wstring& folder);
// The path of the file that isRegularFileInside finds, relative to the folder (names joined with
// '/'); empty when it finds none.
std::wstring insideFolder(const std::wstring& path, const std::wstring& folder);

// Copies a regular source file onto the target, replacing it; false when the source is not a regular
// file, is larger than 1 GiB, or the write fails. The target is replaced as writeFile does.
bool copyFile(const std::wstring& source, const std::wstring& target);

enum class FileComparison { eSame, eDifferent, eCannotOpen };
FileComparison compareFiles(const std::wstring& a, const std::wstring& b);

// The names of the entries of a folder (files and folders, without "." and ".."), sorted; empty
// when the folder cannot be read.
std::vector<std::wstring> listDirectory(const std::wstring& folder);

// One entry of a folder as its listing tells it, without a call to the system per entry: whether it
// is a regular file itself (not a link to one, not of a kind the listing leaves unsaid).
struct DirectoryEntry {
    std::wstring name;
    bool isPlainRegularFile = false;
};
// The entries of a folder that can be read and searched (without "." and ".."), unsorted; false
// when it cannot.
bool listDirectoryEntries(const std::wstring& folder, std::vector<DirectoryEntry>& entries);

// As listDirectoryEntries for a folder given as UTF-8 text (mapped to a system path as writeFileUtf8
// maps one), with each name as UTF-8 text: the name as the system gives it when it is UTF-8
// already, else the UTF-8 form of its wide text (each byte that is no part of a UTF-8 sequence
// becoming U+FFFD), so that a name reads as it does through listDirectoryEntries. No name is
// converted that needs no conversion: a listing of many files costs about what the system's does.
struct DirectoryEntryUtf8 {
    std::string name;
    bool isPlainRegularFile = false;
};
bool listDirectoryEntriesUtf8(const std::string& folder, std::vector<DirectoryEntryUtf8>& entries);

// Removes one file (not a folder); true on success.
bool deleteFile(const std::wstring& path);

// The largest file that readFile takes, in bytes (1 GiB by default); a larger file is refused as
// unreadable rather than read into memory. Copies, which hold nothing in memory, take up to 1 GiB.
std::uint64_t readSizeLimit();
void setReadSizeLimit(std::uint64_t bytes);

// Reads a whole regular file. A folder, a FIFO, a device or a file above the read bound gives false
// without blocking.
bool readFile(const std::wstring& path, std::string& content);
// The same for a path given as UTF-8 text, mapped as writeFileUtf8 maps one.
// readFile and readFileUtf8 follow links: files of a folder others may write are read through
// OpenFolder.
bool readFileUtf8(const std::string& path, std::string& content);
// A folder held open so that its files are read relative to it: no link is followed on the way to a
// file, and the open file itself is checked (a regular file within the read bound), so an entry
// swapped for a link or a FIFO after the folder was listed or checked is not read through. One per
// load, shared by all its files: a file costs what a read by path does. The folder itself is
// reached as its path says, links included: the caller named it.
class OpenFolder {
public:
    // The folder as UTF-8 text, mapped as readFileUtf8 maps a path (refused when it is no UTF-8);
    // an empty text is the working folder.
    explicit OpenFolder(const std::string& folder);
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }

    // As listDirectoryEntriesUtf8, of the folder held open.
    bool listEntriesUtf8(std::vector<DirectoryEntryUtf8>& entries) const;
    // The same, each entry handed to add(name, isPlainRegularFile) as it is read; the name's text
    // lasts for the call only.
    bool listEntriesUtf8(const std::function<void(std::string_view, bool)>& add) const;

    // What the folder holds under a relative path (a name, or names joined with '/', none of them
    // "..", no link followed): nothing, a regular file itself, or an entry of another kind.
    enum class Entry { eAbsent, eRegularFile, eOther };
    Entry entry(const std::string& relative) const;

    // Reads the regular file at the relative path as readFile does; false for anything else.
    bool readFile(const std::string& relative, std::string& content) const;
    // Copies the regular file at the relative path onto the target as copyFile does.
    bool copyFileTo(const std::string& relative, const std::wstring& target) const;

private:
    int fd_ = -1;
};

// The status of the entry at a relative path beneath the folder descriptor, as openRegularBeneath
// reaches it: no link followed, the last one's own status when it is a link. False when there is
// no such entry or the way to it is not made of folders.
bool statBeneath(int folder, const std::string& relative, struct stat& status);

// Opens the regular file at a relative path beneath the folder descriptor for reading, following
// no link and leaving no component ".."; -1 for any other entry, one above the read bound, or a
// FIFO or device (never blocking on one). size: the file's size when opened.
int openRegularBeneath(int folder, const std::string& relative, std::uint64_t& size);
// For tests: as on a system without openat2, the folders on the way are opened one by one.
void setBeneathCallUnavailableForTesting(bool unavailable);

// Writes a temporary file beside the target and renames it over the target, so a link planted at
// the target's name is replaced, never written through, and a reader never sees half a file. On
// false, errno tells why.
bool writeFile(const std::wstring& path, const std::string& content);
// The same for a path given as UTF-8 text: the system path is what the wide form of the text gives.
// A text that is no UTF-8, or holds a NUL, is refused: its wide form names another file.
bool writeFileUtf8(const std::string& path, const std::string& content);
// writeFileUtf8 in two steps, for a writer that puts files in place in an order of its own: write
// makes the file with its whole content where no name reaches it (where the system has no unnamed
// files, under a temporary name beside the target), place puts it under the target's name as
// writeFileUtf8 does. A file never placed goes with the object. On false, errno tells why.
class UnplacedFile {
public:
    UnplacedFile() = default;
    ~UnplacedFile() { discard(); }
    UnplacedFile(const UnplacedFile&) = delete;
    UnplacedFile& operator=(const UnplacedFile&) = delete;

    bool write(const std::string& path, const std::string& content);
    bool place();
    void discard();

    // write for a system path, its content made by fill(descriptor).
    template <typename Fill>
    bool make(const std::string& target, Fill& fill);

private:
    std::string target_;
    std::string folder_;
    std::string name_;
    // The unnamed file, or the temporary beside the target where there is none.
    int fd_ = -1;
    std::string temporary_;
};

// Flushes a file, or a folder's entries, to the disk (path as UTF-8 text, mapped as writeFileUtf8
// maps one); on false, errno tells why.
bool syncFileUtf8(const std::string& path);

// The status of the entry at the path (UTF-8 text, mapped as writeFileUtf8 maps one), a link's
// own when it is one; false when there is none.
bool statEntryUtf8(const std::string& path, struct stat& status);

// Creates the folder and its missing parents; true when the folder exists afterwards.
bool createDirectories(const std::wstring& path);

} // namespace Ks::OS
