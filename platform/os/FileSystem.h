#pragma once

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

// Streams the source into the target, replacing it; false when either cannot be opened or the
// write fails.
bool copyFile(const std::wstring& source, const std::wstring& target);

enum class FileComparison { eSame, eDifferent, eCannotOpen };
FileComparison compareFiles(const std::wstring& a, const std::wstring& b);

// The names of the entries of a folder (files and folders, without "." and ".."), sorted; empty
// when the folder cannot be read.
std::vector<std::wstring> listDirectory(const std::wstring& folder);

// Removes one file (not a folder); true on success.
bool deleteFile(const std::wstring& path);

bool readFile(const std::wstring& path, std::string& content);
bool writeFile(const std::wstring& path, const std::string& content);

// Creates the folder and its missing parents; true when the folder exists afterwards.
bool createDirectories(const std::wstring& path);

} // namespace Ks::OS
