/*
 * Answers questions about path texts and carries out file operations through Ks::OS. A text is
 * tested with isRepresentablePath before it is handed to the system, and a refused one gives the
 * same false or empty list as a failure. splitPath and isSameFolderText work on the text alone;
 * nameInFolder combines them, and its answer decides whether a file is reached through OpenFolder
 * or by its full path. Only SamePathMemo keeps state between calls.
 */
#include "datamodel/core/FileUtilities.h"

#include <algorithm>

#include "datamodel/core/ValueConversions.h"
#include "platform/os/FileSystem.h"
#include "platform/os/TextEncoding.h"

namespace LumarekDataModel {

bool isRepresentablePath(const std::string& path)
{
    return path.find('\0') == std::string::npos && Ks::OS::isUtf8(path);
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    std::string path(folder);
    ensureTrailingSeparator(path, 0);
    return path + name;
}

bool fileExists(const std::string& path, const std::string& name)
{
    // Joining an empty name would add a trailing separator, and the last test would then refuse a
    // regular file.
    std::string full = name.empty() ? path : joinPath(path, name);
    if (!isRepresentablePath(full)) {
        return false;
    }
    // With one kind of separator left, the test of the last character needs to look for a
    // backslash only.
    std::replace(full.begin(), full.end(), '/', '\\');
    // A text ending in a separator names a folder: a file there does not count.
    const Ks::OS::EntryKind kind = Ks::OS::entryKind(utf8ToWide(full));
    return kind != Ks::OS::EntryKind::eNone && (full.back() != '\\' || kind != Ks::OS::EntryKind::eRegularFile);
}

namespace {

bool isFolderSeparator(char c) { return c == '\\' || c == '/'; }

} // namespace

bool isSameFolderText(const std::string& a, const std::string& b)
{
    // The usual answer, at the cost of one comparison: the same text.
    if (a == b) {
        return !a.empty();
    }
    std::size_t lengthA = a.size();
    std::size_t lengthB = b.size();
    // Stopping at one character keeps a lone separator, so "/" and "\" still match. "a\b\" and
    // "a/b" both come down to three characters.
    while (lengthA > 1 && isFolderSeparator(a[lengthA - 1])) {
        --lengthA;
    }
    while (lengthB > 1 && isFolderSeparator(b[lengthB - 1])) {
        --lengthB;
    }
    if (lengthA != lengthB || lengthA == 0) {
        return false;
    }
    for (std::size_t i = 0; i < lengthA; ++i) {
        // Characters other than separators must be identical, so texts that differ in letter case
        // do not match.
        if (a[i] != b[i] && !(isFolderSeparator(a[i]) && isFolderSeparator(b[i]))) {
            return false;
        }
    }
    return true;
}

bool isSamePath(const std::string& a, const std::string& b)
{
    // Equal texts are the same path even when nothing exists there; the system is asked only about
    // differing ones.
    return a == b
        || (isRepresentablePath(a) && isRepresentablePath(b) && Ks::OS::isSameFile(utf8ToWide(a), utf8ToWide(b)));
}

bool SamePathMemo::isSamePath(const std::string& folder, const std::string& target)
{
    // Without known_, a first call with two empty texts would match the empty members and return
    // the initial false, though equal texts are the same path.
    if (!known_ || folder != folder_ || target != target_) {
        // The qualified name is needed: the member hides the free function, and a plain call would
        // recurse.
        same_ = LumarekDataModel::isSamePath(folder, target);
        folder_ = folder;
        target_ = target;
        known_ = true;
    }
    return same_;
}

namespace {

// The name of the path when the path stands directly in the folder (by text); false otherwise.
bool nameInFolder(const std::string& path, const std::string& folder, std::string& name)
{
    const PathParts parts = splitPath(path);
    // isSameFolderText is false for two empty texts, so a bare file name is matched with an empty
    // folder here.
    const bool sameFolder = parts.folder.empty() ? folder.empty() : isSameFolderText(parts.folder, folder);
    name = parts.name + parts.extension;
    // A path ending in a separator leaves no name and is refused.
    return sameFolder && !name.empty();
}

// The target of a copy: onto an existing folder the file keeps its name and extension.
std::string copyDestination(const std::string& source, const std::string& target)
{
    std::string destination(target);
    if (isDirectory(destination)) {
        const PathParts parts = splitPath(source);
        ensureTrailingSeparator(destination, 0);
        destination += parts.name + parts.extension;
    }
    return destination;
}

} // namespace

bool isRegularFileInFolder(const std::string& path, const std::string& folder)
{
    std::string name;
    if (!isRepresentablePath(path) || !isRepresentablePath(folder) || !nameInFolder(path, folder, name)) {
        return false;
    }
    return Ks::OS::OpenFolder(folder).entry(name) == Ks::OS::OpenFolder::Entry::eRegularFile;
}

bool copyFile(const std::string& source, const std::string& target)
{
    const std::string destination = copyDestination(source, target);
    if (!isRepresentablePath(source) || !isRepresentablePath(destination)) {
        return false;
    }
    return Ks::OS::copyFile(utf8ToWide(source), utf8ToWide(destination));
}

bool copyFileOfFolder(const std::string& source, const std::string& folder, const std::string& target)
{
    std::string name;
    // The fallback needs no check here, as copyFile makes its own.
    if (!nameInFolder(source, folder, name)) {
        return copyFile(source, target);
    }
    const std::string destination = copyDestination(source, target);
    if (!isRepresentablePath(source) || !isRepresentablePath(folder) || !isRepresentablePath(destination)) {
        return false;
    }
    return Ks::OS::OpenFolder(folder).copyFileTo(name, utf8ToWide(destination));
}

bool isDirectory(const std::string& path)
{
    if (!isRepresentablePath(path)) {
        return false;
    }
    std::string systemPath(path);
    std::replace(systemPath.begin(), systemPath.end(), '\\', '/');
    return Ks::OS::isDirectory(utf8ToWide(systemPath));
}

PathParts splitPath(const std::string& path)
{
    PathParts parts;
    const auto separator = path.find_last_of("\\/");
    const std::string fileName = separator == std::string::npos ? path : path.substr(separator + 1);
    if (separator != std::string::npos) {
        parts.folder = path.substr(0, separator + 1);
    }
    // Only the file name is searched, so a dot in a folder name starts no extension: "v1.2\data"
    // has none, "a\b.tar.gz" gives "b.tar" and ".gz", and ".json" gives an empty name.
    const auto dot = fileName.rfind('.');
    if (dot == std::string::npos) {
        parts.name = fileName;
    } else {
        parts.name = fileName.substr(0, dot);
        parts.extension = fileName.substr(dot);
    }
    return parts;
}

std::vector<std::string> listDirectory(const std::string& folder)
{
    std::string prefix(folder);
    ensureTrailingSeparator(prefix, 0);
    std::vector<std::string> paths;
    if (!isRepresentablePath(folder)) {
        return paths;
    }
    for (const std::wstring& name : Ks::OS::listDirectory(utf8ToWide(folder))) {
        paths.push_back(prefix + wideToUtf8(name));
    }
    return paths;
}

bool deleteFile(const std::string& path)
{
    return isRepresentablePath(path) && Ks::OS::deleteFile(utf8ToWide(path));
}

} // namespace LumarekDataModel
