#pragma once

#include <optional>
#include <string>
#include <vector>

namespace MorvaneTesting {

struct ZipEntry
{
    std::string name;
    std::string bytes;
};

// Reads a zip archive back with libzip, entries in archive order; none when it is not a
// readable archive.
std::optional<std::vector<ZipEntry>> readZipEntries(const std::wstring& path);

} // namespace MorvaneTesting
