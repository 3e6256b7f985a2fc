#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Ks::OS {

// File functions on wide path texts, as the host's file API takes them. Paths may use backslashes
// (the data model joins with them); toSystemPath is the one place where a path text becomes a
// path of this system.
std::string toSystemPath(const std::wstring& path);

bool pathExists(const std::wstring& path);
bool isDirectory(const std::wstring& path);
bool isRegularFile(const std::wstring& path);

// True when both paths name one existing entry (same device and inode).
bool isSameFile(const std::wstring& a, const std::wstring& b);

// True when the path, links resolved, is a regular file that lies inside the folder (links
// resolved too). Files of a project folder are used only when this holds.
bool isRegularFileInside(const std::wstring& path, const std::wstring& folder);

// Copies a regular source file onto the target, replacing it; false when the source is not a regular
// file, is larger than the read bound, or the write fails. The target is replaced as writeFile does.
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

// The largest file that readFile and copyFile take, in bytes (generous by default: 1 GiB); a larger
// file is refused as unreadable rather than read into memory.
std::uint64_t readSizeLimit();
void setReadSizeLimit(std::uint64_t bytes);

// Reads a whole regular file. A folder, a FIFO, a device or a file above the read bound gives false
// without blocking.
bool readFile(const std::wstring& path, std::string& content);
// The same for a path given as UTF-8 text, mapped as writeFileUtf8 maps one.
bool readFileUtf8(const std::string& path, std::string& content);
// Writes a temporary file beside the target and renames it over the target, so a link planted at
// the target's name is replaced, never written through, and a reader never sees half a file. On
// false, errno tells why.
bool writeFile(const std::wstring& path, const std::string& content);
// The same for a path given as UTF-8 text: the system path is what the wide form of the text gives.
bool writeFileUtf8(const std::string& path, const std::string& content);
// Flushes a file, or a folder's entries, to the disk (path as UTF-8 text, mapped as writeFileUtf8
// maps one); on false, errno tells why.
bool syncFileUtf8(const std::string& path);

// Creates the folder and its missing parents; true when the folder exists afterwards.
bool createDirectories(const std::wstring& path);

} // namespace Ks::OS
