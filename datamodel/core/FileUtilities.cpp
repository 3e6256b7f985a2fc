#include "datamodel/core/FileUtilities.h"

#include <algorithm>

#include "datamodel/core/ValueConversions.h"
#include "platform/os/FileSystem.h"

namespace LumarekDataModel {

std::string joinPath(const std::string& folder, const std::string& name)
{
    std::string path(folder);
    ensureTrailingSeparator(path, 0);
    return path + name;
}

bool fileExists(const std::string& path, const std::string& name)
{
    std::string full = name.empty() ? path : joinPath(path, name);
    std::replace(full.begin(), full.end(), '/', '\\');
    const std::wstring wide = utf8ToWide(full);
    if (!Ks::OS::pathExists(wide)) {
        return false;
    }
    return full.empty() || full.back() != '\\' || !Ks::OS::isRegularFile(wide);
}

namespace {

bool isFolderSeparator(char c) { return c == '\\' || c == '/'; }

} // namespace

bool isSameFolderText(const std::string& a, const std::string& b)
{
    std::size_t lengthA = a.size();
    std::size_t lengthB = b.size();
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
        if (a[i] != b[i] && !(isFolderSeparator(a[i]) && isFolderSeparator(b[i]))) {
            return false;
        }
    }
    return true;
}

bool isSamePath(const std::string& a, const std::string& b)
{
    return a == b || Ks::OS::isSameFile(utf8ToWide(a), utf8ToWide(b));
}

bool isRegularFileInFolder(const std::string& path, const std::string& folder)
{
    return Ks::OS::isRegularFileInside(utf8ToWide(path), utf8ToWide(folder.empty() ? std::string(".") : folder));
}

bool copyFile(const std::string& source, const std::string& target)
{
    std::string destination(target);
    if (isDirectory(destination)) {
        const PathParts parts = splitPath(source);
        ensureTrailingSeparator(destination, 0);
        destination += parts.name + parts.extension;
    }
    return Ks::OS::copyFile(utf8ToWide(source), utf8ToWide(destination));
}

bool isDirectory(const std::string& path)
{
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
    for (const std::wstring& name : Ks::OS::listDirectory(utf8ToWide(folder))) {
        paths.push_back(prefix + wideToUtf8(name));
    }
    return paths;
}

bool deleteFile(const std::string& path)
{
    return Ks::OS::deleteFile(utf8ToWide(path));
}

} // namespace LumarekDataModel
