// The upload archive (zipLDM) of a project folder, set against `zip -q -r` of the same files at the
// same compression level (deflate, level 9: libzip compresses at its best level unless told otherwise).

#include <boost/filesystem/operations.hpp>

#include "Server/Morvane/MorvaneManager.h"
#include "bench/support/BenchSupport.h"
#include "platform/os/TextEncoding.h"
#include "testing/HostControls.h"

using namespace Bench;

namespace {

void measure(int n)
{
    const int repeats = repeatsFor(n);
    // The folder's name holds "project", so every object file goes into the archive.
    Scratch parent("zip");
    const fs::path folder = parent.path() / "project";
    fs::create_directories(folder);
    const std::unique_ptr<ApplicationData> root = makeApplicationData(n);
    check(saveProject(*root, folder.string(), eFilePerObject) == 0, "save");

    auto& manager = Ka::Morvane::MorvaneManager::get();
    std::wstring archive;
    const fs::path reference = parent.path() / "reference.zip";
    const std::string command = "cd '" + folder.string() + "' && zip -q -r -9 '" + reference.string() + "' .";
    const Medians times = sideBySide(repeats,
                                     {[&] {
                                          if (!archive.empty()) {
                                              fs::remove(Ks::OS::wideToUtf8(archive));
                                          }
                                      },
                                      [&] {
                                          archive = manager.zipLDM(Ks::OS::utf8ToWide(folder.string()));
                                          check(!archive.empty(), "zipLDM");
                                      }},
                                     {[&] { fs::remove(reference); },
                                      [&] { check(std::system(command.c_str()) == 0, "zip"); }});
    printRow("zipLDM of a project folder", n + 1, times.ours, times.reference, "zip -q -r -9 of the same files");
}

} // namespace

int main(int argc, char** argv)
{
    MorvaneTesting::ScopedTemporaryDirectory temporary;
    MorvaneTesting::ScopedUserFolderId user(L"bench");
    printHeader();
    for (int n : sizesFromArgs(argc, argv, {10000, 100000})) {
        measure(n);
    }
    return 0;
}
