// Job and solver ids and type texts, as the job service sends them, through the cache key and the
// result path: every path lies directly in the cache folder, and no two id pairs share a key.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "Server/Morvane/FileCache.h"
#include "Server/Morvane/MorvaneManager.h"
#include "platform/base/OptionMgr.h"
#include "platform/hostplatform/PathInfo.h"
#include "platform/os/TextEncoding.h"
#include "tests/fuzz/FuzzWorkspace.h"

namespace {

namespace fs = std::filesystem;
namespace SDK = Ks::MorvaneSDK;

// Four texts split at NUL bytes: job, solver, second job, second solver.
struct Texts {
    std::string parts[4];
};

Texts split(const std::uint8_t* data, std::size_t size)
{
    Texts texts;
    std::size_t part = 0;
    for (std::size_t i = 0; i < size && part < 4; ++i) {
        if (data[i] == 0) {
            ++part;
        } else {
            texts.parts[part] += static_cast<char>(data[i]);
        }
    }
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::Workspace& workspace = FuzzSupport::workspace();
    static const bool prepared = [&workspace] {
        Ks::PathInfo::setTemporaryDirectory(boost::filesystem::path(workspace.outputFolder()));
        Ks::OptionMgr::get().setUserFolderId(L"fuzz-user");
        return true;
    }();
    (void)prepared;
    const Texts texts = split(data, size);
    const SDK::EOutputFileType type = size > 0 ? static_cast<SDK::EOutputFileType>(data[0] % 4) : SDK::eOutput;
    const std::wstring first = Ka::Morvane::makeFileCacheKey(texts.parts[0], texts.parts[1], type, 1);
    const std::wstring second = Ka::Morvane::makeFileCacheKey(texts.parts[2], texts.parts[3], type, 1);
    const bool samePair = texts.parts[0] == texts.parts[2] && texts.parts[1] == texts.parts[3];
    if (!samePair && first == second) {
        FuzzSupport::fail("two id pairs share one cache key");
    }
    const fs::path folder = fs::path(workspace.outputFolder()) / "TC_fuzz-user";
    for (const std::wstring& name : {first + L".stl", Ks::OS::utf8ToWide(texts.parts[0])}) {
        const std::optional<std::wstring> path = Ka::Morvane::resultsFilePath(name);
        if (path && fs::path(Ks::OS::wideToUtf8(*path)).parent_path() != folder) {
            FuzzSupport::fail("a result path outside the cache folder");
        }
    }
    workspace.checkNothingElseChanged();
    return 0;
}
