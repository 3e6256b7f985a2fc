/*
 * Builds a path from a temporary folder, a random UUID and the caller's extension.
 */
#include "platform/base/TemporaryFile.h"

#include <boost/filesystem/operations.hpp>

#include "platform/base/Uuid.h"
#include "platform/hostplatform/PathInfo.h"
#include "platform/os/TextEncoding.h"

namespace Ks {

std::wstring TemporaryFile::generate(const std::wstring& extension)
{
    boost::filesystem::path folder = PathInfo::temporaryDirectory(true);
    // An empty answer from PathInfo falls back to the system's temporary directory.
    if (folder.empty()) {
        folder = boost::filesystem::temp_directory_path();
    }
    // The extension is appended as given, so it must bring its own dot.
    const std::string name = "Ks" + HStringfromUuid(UuidGenerator::generateRandomUuid()) + OS::wideToUtf8(extension);
    return OS::utf8ToWide((folder / name).string());
}

} // namespace Ks
