/*
 * Answers folder queries from one mutex-guarded record that the setters fill, falling back to the
 * system's temporary folder or this module's own while an entry is empty. Getters copy what they
 * need under the lock and touch the file system only after releasing it, so a slow disk blocks no
 * other caller. File-system errors come back as empty paths.
 */
#include "platform/hostplatform/PathInfo.h"

#include <dlfcn.h>

#include <mutex>

#include <boost/filesystem/operations.hpp>
#include <boost/system/error_code.hpp>

namespace Ks {

namespace {

struct Folders
{
    std::mutex mutex;
    boost::filesystem::path temporary;
    boost::filesystem::path coreAddIn;
    // False only while a non-empty folder set as given is in force; coreAddInDirectory then
    // ignores its argument.
    bool separatorOnRequest = true;
};

Folders& folders()
{
    // Never destroyed: whatever runs at exit (the manager, test fixtures) may still use it.
    static Folders* const instance = new Folders();
    return *instance;
}

boost::filesystem::path moduleFolder()
{
    Dl_info info{};
    // Looks up this function's own address, so code linked into a shared library finds that
    // library's folder, not the executable's.
    if (dladdr(reinterpret_cast<const void*>(&moduleFolder), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    boost::system::error_code error;
    boost::filesystem::path module = boost::filesystem::absolute(info.dli_fname, error);
    return error ? boost::filesystem::path() : module.parent_path();
}

} // namespace

boost::filesystem::path PathInfo::temporaryDirectory(bool create)
{
    boost::filesystem::path folder;
    {
        Folders& f = folders();
        std::lock_guard<std::mutex> lock(f.mutex);
        folder = f.temporary;
    }
    boost::system::error_code error;
    if (folder.empty()) {
        folder = boost::filesystem::temp_directory_path(error);
        if (error) {
            return {};
        }
    }
    if (create && !boost::filesystem::exists(folder, error)) {
        boost::filesystem::create_directories(folder, error);
        // The error is tested, not the return value, which is also false when another thread has
        // just made the folder.
        if (error) {
            return {};
        }
    }
    return folder;
}

boost::filesystem::path PathInfo::coreAddInDirectory(bool trailingSeparator)
{
    boost::filesystem::path folder;
    bool separatorOnRequest = true;
    {
        Folders& f = folders();
        std::lock_guard<std::mutex> lock(f.mutex);
        folder = f.coreAddIn;
        separatorOnRequest = f.separatorOnRequest;
    }
    if (folder.empty()) {
        folder = moduleFolder();
    }
    std::string text = folder.string();
    // "/opt/app" becomes "/opt/app/", but empty text stays empty, since a lone "/" would name the
    // root.
    if (trailingSeparator && separatorOnRequest && !text.empty() && text.back() != '/') {
        text += '/';
    }
    return boost::filesystem::path(text);
}

boost::filesystem::path PathInfo::addUnicodeToUserPathIfEnabled(const boost::filesystem::path& path)
{
    return path;
}

void PathInfo::setTemporaryDirectory(const boost::filesystem::path& folder)
{
    Folders& f = folders();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.temporary = folder;
}

void PathInfo::setCoreAddInDirectory(const boost::filesystem::path& folder)
{
    Folders& f = folders();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.coreAddIn = folder;
    f.separatorOnRequest = true;
}

void PathInfo::setCoreAddInDirectoryAsGiven(const boost::filesystem::path& folder)
{
    Folders& f = folders();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.coreAddIn = folder;
    // An empty folder brings back the default, where separators on request must work again.
    f.separatorOnRequest = folder.empty();
}

} // namespace Ks
