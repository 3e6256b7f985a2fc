#pragma once

#include <boost/filesystem/path.hpp>

namespace Ks {

// Folders the host hands to its modules. Callable from any thread.
class PathInfo
{
public:
    // The host's temporary directory (by default the system's). With `create` a missing folder is
    // created; an empty path means the host has none to give.
    static boost::filesystem::path temporaryDirectory(bool create);
    // The folder above the host's add-in trees (by default the folder of the module that holds this
    // code). With `trailingSeparator` it ends in '/', so a relative path can be appended directly.
    static boost::filesystem::path coreAddInDirectory(bool trailingSeparator);
    // Windows long-path prefixing where the host enables it; Linux paths need nothing and pass unchanged.
    static boost::filesystem::path addUnicodeToUserPathIfEnabled(const boost::filesystem::path& path);

    // Set by the host at start-up. An empty path restores the default.
    static void setTemporaryDirectory(const boost::filesystem::path& folder);
    static void setCoreAddInDirectory(const boost::filesystem::path& folder);
    // As a host configured with a folder text it hands out unchanged, with or without a trailing
    // separator whatever the caller asks.
    static void setCoreAddInDirectoryAsGiven(const boost::filesystem::path& folder);
};

} // namespace Ks
