// The file cache's rescan of the cache folder at start-up (every file registered with its MD5), set
// against `md5sum` of the same files.

#include <random>

#include "Server/Morvane/FileCache.h"
#include "bench/support/BenchSupport.h"
#include "testing/HostControls.h"

using namespace Bench;

namespace {

// Fills a temporary folder with files of random bytes, then times the construction of a FileCache
// in turn with a shell pipeline that hashes the same folder. The cache is handed no path, so the
// temporary directory, the user id and the files must all be in place before it is constructed.
// Each requested file count gets a fresh folder and one table row.
constexpr size_t kFileSize = 64 * 1024;

void measure(int files)
{
    MorvaneTesting::ScopedTemporaryDirectory temporary;
    MorvaneTesting::ScopedUserFolderId user(L"bench");
    const fs::path folder = fs::path(temporary.path().string()) / "TC_bench";
    fs::create_directories(folder);
    std::mt19937 random(7);
    std::string bytes(kFileSize, '\0');
    for (int i = 0; i < files; ++i) {
        for (char& c : bytes) {
            c = static_cast<char>(random());
        }
        // The unnamed stream is closed at the end of this statement, so each file is complete
        // before the timing starts.
        std::ofstream(folder / ("job+solver+eThumbnail+" + std::to_string(i)), std::ios::binary) << bytes;
    }

    const int repeats = 5;
    const std::string command = "cd '" + folder.string() + "' && find . -type f -print0 | xargs -0 md5sum > /dev/null";
    const Medians times = sideBySide(repeats,
                                     {[] {},
                                      [&] {
                                          Ka::Morvane::FileCache cache;
                                          // File 0 exists for every count, as sizesFromArgs passes
                                          // on positive numbers alone.
                                          check(!cache.getFile(L"job+solver+eThumbnail+0").checksum.empty(),
                                                "rescan registered the files");
                                      }},
                                     {[] {}, [&] { check(std::system(command.c_str()) == 0, "md5sum"); }});
    printRow("file-cache rescan, 64 KiB files", files, times.ours, times.reference, "md5sum of the same files");
}

} // namespace

int main(int argc, char** argv)
{
    printHeader();
    for (int files : sizesFromArgs(argc, argv, {10000})) {
        measure(files);
    }
    return 0;
}
