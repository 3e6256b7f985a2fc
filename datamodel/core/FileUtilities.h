#pragma once

#include <string>
#include <vector>

namespace LumarekDataModel {

// The data model's file operations. Paths are UTF-8 texts joined with backslashes; each operation
// converts its path with utf8ToWide for the operating-system layer.

// Whether a path text can name a file of the system: UTF-8 throughout, without a NUL. Any other
// text would reach the system as another path (U+FFFD in place of the bytes, or cut at the NUL), so
// every operation below refuses it as it refuses a missing file.
bool isRepresentablePath(const std::string& path);

// The folder, a backslash unless the folder is empty or ends with a backslash or slash, the name.
std::string joinPath(const std::string& folder, const std::string& name);

// Whether an entry exists for the path joined with the name (the path alone when the name is
// empty). A path ending in a separator counts only when the entry is not a regular file.
bool fileExists(const std::string& path, const std::string& name);

// Whether two folder texts name one folder by their text alone: separators of either kind match
// and trailing ones are left out. Asks the system nothing.
bool isSameFolderText(const std::string& a, const std::string& b);

// True for equal texts, or when both name one existing entry.
bool isSamePath(const std::string& a, const std::string& b);

// isSamePath of a folder and a save's target, asked of the system once per pair of texts: the
// objects of a project share a few folders, and a save asks for each of them. Made anew for each
// save.
class SamePathMemo {
public:
    bool isSamePath(const std::string& folder, const std::string& target);

private:
    std::string folder_;
    std::string target_;
    bool known_ = false;
    bool same_ = false;
};
// True when the path is one of the folder's own regular files: directly in the folder (by text),
// and a regular file itself, not a link to one. Nothing else is taken as a file of the folder.
bool isRegularFileInFolder(const std::string& path, const std::string& folder);

// Copies the source onto the target, replacing it; onto an existing folder the file keeps its
// name and extension. False when either cannot be opened or the write fails.
bool copyFile(const std::string& source, const std::string& target);
// As copyFile for a source that may be a file of the folder: when the source's folder is that
// folder (by text), it is read as one of the folder's own regular files, with no link followed
// and checked on the open file, so a file put in its place meanwhile is not copied. A source
// elsewhere is one the caller named and is copied as copyFile does.
bool copyFileOfFolder(const std::string& source, const std::string& folder, const std::string& target);

bool isDirectory(const std::string& path);

// A path's folder (up to and including the last backslash or slash, empty when there is none),
// file name without extension, and extension (from the last '.' of the file name, with the dot;
// empty when the file name has none).
struct PathParts {
    std::string folder;
    std::string name;
    std::string extension;
};
PathParts splitPath(const std::string& path);

// The full paths of the entries of a folder (the folder with a separator ensured, then the entry
// name); empty when the folder cannot be read.
std::vector<std::string> listDirectory(const std::string& folder);

// Removes one file; true on success.
bool deleteFile(const std::string& path);

} // namespace LumarekDataModel
