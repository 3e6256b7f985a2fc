#include "platform/os/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

#include "platform/os/TextEncoding.h"

namespace Ks::OS {

namespace {

bool statPath(const std::wstring& path, struct stat& status)
{
    const std::string systemPath = toSystemPath(path);
    return !systemPath.empty() && ::stat(systemPath.c_str(), &status) == 0;
}

} // namespace

std::string toSystemPath(const std::wstring& path)
{
    std::string text = wideToUtf8(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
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

bool copyFile(const std::wstring& source, const std::wstring& target)
{
    std::ifstream in(toSystemPath(source), std::ios::binary);
    if (!in) {
        return false;
    }
    std::ofstream out(toSystemPath(target), std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    // An empty source leaves nothing to stream; operator<< would flag that as a failure.
    if (in.peek() != std::ifstream::traits_type::eof()) {
        out << in.rdbuf();
    }
    out.flush();
    return !out.bad() && !out.fail();
}

FileComparison compareFiles(const std::wstring& a, const std::wstring& b)
{
    std::ifstream inA(toSystemPath(a), std::ios::binary);
    std::ifstream inB(toSystemPath(b), std::ios::binary);
    if (!inA || !inB) {
        return FileComparison::eCannotOpen;
    }
    const bool same = std::equal(std::istreambuf_iterator<char>(inA), std::istreambuf_iterator<char>(),
                                 std::istreambuf_iterator<char>(inB), std::istreambuf_iterator<char>());
    return same ? FileComparison::eSame : FileComparison::eDifferent;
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

bool deleteFile(const std::wstring& path)
{
    if (isDirectory(path)) {
        return false;
    }
    const std::string systemPath = toSystemPath(path);
    return !systemPath.empty() && std::remove(systemPath.c_str()) == 0;
}

bool readFile(const std::wstring& path, std::string& content)
{
    std::ifstream in(toSystemPath(path), std::ios::binary);
    if (!in) {
        return false;
    }
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeFile(const std::wstring& path, const std::string& content)
{
    std::ofstream out(toSystemPath(path), std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.flush();
    return !out.fail();
}

bool createDirectories(const std::wstring& path)
{
    const std::string systemPath = toSystemPath(path);
    if (systemPath.empty()) {
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(systemPath, error);
    return isDirectory(path);
}

} // namespace Ks::OS
