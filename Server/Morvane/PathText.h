#pragma once

#include <filesystem>
#include <string>

#include "platform/os/TextEncoding.h"

namespace Ka::Morvane {

// Wide path texts reach the file system as UTF-8, whatever the process locale.
inline std::filesystem::path toFsPath(const std::wstring& path)
{
    return std::filesystem::path(Ks::OS::wideToUtf8(path));
}

inline std::wstring fromFsPath(const std::filesystem::path& path)
{
    return Ks::OS::utf8ToWide(path.string());
}

} // namespace Ka::Morvane
