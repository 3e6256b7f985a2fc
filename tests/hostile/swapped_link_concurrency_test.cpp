// A file of the project folder swapped for a link to a file elsewhere, and back, while loads run:
// whatever moment the swap meets, no load yields the other file's data.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "datamodel/core/LoadContext.h"
#include "datamodel/core/ResultCodes.h"
#include "ldm/ProjectLoading.h"
#include "platform/os/Uuid.h"

namespace HostileTests {
namespace {

using namespace LumarekDataModel;
namespace fs = std::filesystem;

const char* const kRoot = "0b1e0c7a-5d1f-4a52-9c8e-00000000000b";
constexpr int kLoads = 2000;
// Only ends a run on a slow machine early; the loads done by then are checked all the same.
constexpr auto kRunBound = std::chrono::seconds(10);

std::string objectText(const std::string& name)
{
    return R"({"id": ")" + std::string(kRoot) + R"(", "type": "MeshField", "attributes": {"Name": ")" + name + R"("}})";
}

struct SwapCase {
    const char* name;
    EStorageMode mode;
    std::string file;    // the name swapped in the project folder
    std::string inside;  // its content as a file of the folder
    std::string outside; // the content of the file the link leads to
};

// The swapped name is replaced in one step each time (a rename over it), by a link or by a plain
// file, so a load finds either one or the other.
class Swapper {
public:
    Swapper(const fs::path& folder, const SwapCase& c, const fs::path& secret)
        : link_(folder / ".swap-link"), plain_(folder / ".swap-plain"), target_(folder / c.file), secret_(secret),
          inside_(c.inside), thread_([this] { run(); })
    {
    }
    ~Swapper()
    {
        stop_ = true;
        thread_.join();
    }
    Swapper(const Swapper&) = delete;
    Swapper& operator=(const Swapper&) = delete;
    int swaps() const { return swaps_.load(); }

private:
    void run()
    {
        while (!stop_) {
            std::error_code ignored;
            fs::create_symlink(secret_, link_, ignored);
            std::rename(link_.c_str(), target_.c_str());
            std::ofstream(plain_, std::ios::binary) << inside_;
            std::rename(plain_.c_str(), target_.c_str());
            ++swaps_;
        }
    }

    const fs::path link_;
    const fs::path plain_;
    const fs::path target_;
    const fs::path secret_;
    const std::string inside_;
    std::atomic<bool> stop_{false};
    std::atomic<int> swaps_{0};
    std::thread thread_;
};

TEST(SwappedLink, NoLoadReadsTheFileALinkSwappedInLeadsTo)
{
    const SwapCase cases[] = {
        {"ObjectFile", eFilePerObject, std::string(kRoot) + ".json", R"({"data": [)" + objectText("inside") + "]}",
         R"({"data": [)" + objectText("secret") + "]}"},
        {"ProjectFile", eSingleFile, "project.json", R"({"data": [)" + objectText("inside") + "]}",
         R"({"data": [)" + objectText("secret") + "]}"},
        {"RelationshipsFile", eFilePerObject, std::string(kRoot) + ".relationships.json",
         R"({"relationships": {}})",
         R"({"relationships": {"encoding": {"data": {"id": "secret", "type": "MeshEncodingBase"}}}})"},
    };
    for (const SwapCase& c : cases) {
        const fs::path root = fs::temp_directory_path() / ("swapped-link-" + Ks::OS::createRandomUuid());
        const fs::path folder = root / "project";
        fs::create_directories(folder);
        const fs::path secret = root / "secret.json";
        std::ofstream(secret, std::ios::binary) << c.outside;
        if (c.file != "project.json" && c.file != std::string(kRoot) + ".json") {
            std::ofstream(folder / (std::string(kRoot) + ".json"), std::ios::binary)
                << R"({"data": [)" + objectText("inside") + "]}";
        }
        std::ofstream(folder / c.file, std::ios::binary) << c.inside;

        int loads = 0;
        int loaded = 0;
        int secrets = 0;
        {
            Swapper swapper(folder, c, secret);
            LumarekUniqueId id = LumarekUniqueId::Undefined();
            id.assign(kRoot);
            const auto end = std::chrono::steady_clock::now() + kRunBound;
            for (; loads < kLoads && std::chrono::steady_clock::now() < end; ++loads) {
                // The object's JSON as the load has it: its file and its relationships file read.
                LoadContext context;
                const Json::Value* stored = nullptr;
                if (Ka::Ldm::createLoadContext(folder.string(), c.mode, context) != eOk
                    || context.findObjectJson(id, stored) != eOk) {
                    continue;
                }
                ++loaded;
                if (stored->toStyledString().find("secret") != std::string::npos) {
                    ++secrets;
                }
            }
            EXPECT_GT(swapper.swaps(), 0) << c.name;
        }
        EXPECT_EQ(secrets, 0) << c.name << ": " << secrets << " of " << loads << " loads read the file outside";
        EXPECT_GT(loaded, 0) << c.name << ": no load met the plain file";
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
}

} // namespace
} // namespace HostileTests
