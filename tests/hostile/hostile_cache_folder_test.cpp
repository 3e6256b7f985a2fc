// What someone else may have left in our cache folder before it was closed to others: files of
// theirs, links, hard links to files elsewhere, FIFOs. The rescan registers none of them, follows
// none, deletes none, and alerts each.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "Server/Morvane/FileCache.h"
#include "platform/os/TextEncoding.h"
#include "testing/HostControls.h"
#include "testing/LogCapture.h"

namespace Ka::Morvane {

// Calls the constructor that takes the expected owner. The plain new keeps that call inside this
// struct, whereas std::make_unique would make it from the library's code, without any access
// granted to this struct.
struct FileCacheTestAccess
{
    // A rescan that takes `owner` for the current user, so that any user can see how the files of
    // another one are treated.
    static std::unique_ptr<FileCache> rescanExpecting(uid_t owner)
    {
        return std::unique_ptr<FileCache>(new FileCache(owner));
    }
};

} // namespace Ka::Morvane

namespace {

namespace fs = std::filesystem;
using Ka::Morvane::FileCache;
using Ks::MorvaneSDK::FileLink;

// The MD5 of the three bytes "abc" that SetUp writes; the two must be changed together.
constexpr const char* kAbcMd5 = "900150983cd24fb0d6963f7d28e17f72";
constexpr const char* kOwnFile = "J+S+eThumbnail+1.png";

std::string readAll(const fs::path& path)
{
    // A file that cannot be opened reads as an empty text, so a comparison with expected bytes
    // fails without an exception.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets up a cache folder with one proper file of ours and a file outside it. The order of the
// members matters: root is built from temporary, and cacheFolder and outside from root.
class PlantedCacheFiles : public ::testing::Test
{
protected:
    MorvaneTesting::ScopedTemporaryDirectory temporary;
    MorvaneTesting::ScopedUserFolderId user{L"planted-user"};
    MorvaneTesting::BugAlertCapture alerts;
    const fs::path root{temporary.path().string()};
    // The folder's name ends in the user id set above, and the two have to agree.
    const fs::path cacheFolder = root / "TC_planted-user";
    const fs::path outside = root / "outside.secret";

    void SetUp() override
    {
        fs::create_directories(cacheFolder);
        fs::permissions(cacheFolder, fs::perms::owner_all);
        // The stream is a temporary and closes at the end of the statement, so the bytes are in
        // the file before any cache scans the folder.
        std::ofstream(outside, std::ios::binary) << "secret bytes";
        std::ofstream(cacheFolder / kOwnFile, std::ios::binary) << "abc";
    }

    // The alerts whose message names the entry and holds the reason.
    std::size_t alertsFor(const std::string& name, const std::string& reason) const
    {
        // Counts over everything captured since the fixture was made, not just the latest scan.
        const auto raised = alerts.alerts();
        const std::string path = (cacheFolder / name).string();
        return static_cast<std::size_t>(std::count_if(raised.begin(), raised.end(), [&](const Ks::BugAlert& alert) {
            return alert.message.find(path) != std::string::npos && alert.message.find(reason) != std::string::npos;
        }));
    }

    // The key is the file name without its last extension: "J+S+eThumbnail+1.png" gives
    // "J+S+eThumbnail+1".
    static std::wstring key(const std::string& name) { return Ks::OS::utf8ToWide(fs::path(name).stem().string()); }
};

struct Row
{
    const char* name;
    std::function<void(const fs::path& folder, const fs::path& outside)> plant;
    // Each name listed here must raise an alert of its own, so the row with two names of one file
    // expects two.
    std::vector<std::string> planted; // entries of the cache folder
    const char* reason;
};

// Each row plants its entries, lets a new cache scan the folder, and checks that our own file is
// still registered beside them. A new row needs file names that no other row uses, because
// alertsFor also counts the alerts of earlier rows.
TEST_F(PlantedCacheFiles, EachIsAlertedAndNeitherRegisteredFollowedNorDeleted)
{
    const Row rows[] = {
        {"a hard link to a file outside the folder",
         [](const fs::path& folder, const fs::path& out) { fs::create_hard_link(out, folder / "J+S+eOutput+1.json"); },
         {"J+S+eOutput+1.json"}, "it has more than one link"},
        {"an old hard link, which ages out no file of ours",
         [](const fs::path& folder, const fs::path& out) {
             fs::create_hard_link(out, folder / "J+S+eOutput+2.json");
             fs::last_write_time(out, fs::file_time_type::clock::now() - std::chrono::hours(400));
         },
         {"J+S+eOutput+2.json"}, "it has more than one link"},
        {"two names of one file in the folder",
         [](const fs::path& folder, const fs::path&) {
             std::ofstream(folder / "J+S+eBrep+1.x_b") << "abc";
             fs::create_hard_link(folder / "J+S+eBrep+1.x_b", folder / "J+S+eBrep+2.x_b");
         },
         {"J+S+eBrep+1.x_b", "J+S+eBrep+2.x_b"}, "it has more than one link"},
        {"a symbolic link to a file outside the folder",
         [](const fs::path& folder, const fs::path& out) { fs::create_symlink(out, folder / "J+S+ePreview+1.stl"); },
         {"J+S+ePreview+1.stl"}, "it is a symbolic link"},
        {"a FIFO, which would hold the checksum's read",
         [](const fs::path& folder, const fs::path&) {
             ASSERT_EQ(::mkfifo((folder / "J+S+ePreview+2.stl").c_str(), 0600), 0);
         },
         {"J+S+ePreview+2.stl"}, "it is not a regular file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removing the folder drops the links but not the file they lead to, so "outside" has a
        // single link again. SetUp then rewrites it, which also undoes the old time stamp that one
        // row gives it.
        fs::remove_all(cacheFolder);
        SetUp();
        row.plant(cacheFolder, outside);
        const auto alertsBefore = alerts.alerts().size();

        // The scan runs in the constructor, so everything must be planted before this.
        FileCache cache;

        const FileLink own{Ks::OS::utf8ToWide((cacheFolder / kOwnFile).string()), kAbcMd5};
        EXPECT_EQ(cache.getFile(key(kOwnFile)), own);
        for (const std::string& name : row.planted) {
            SCOPED_TRACE(name);
            EXPECT_EQ(cache.getFile(key(name)), FileLink{});
            // symlink_status looks at the entry itself; following the link would only tell whether
            // its target exists.
            EXPECT_TRUE(fs::exists(fs::symlink_status(cacheFolder / name)));
            EXPECT_EQ(alertsFor(name, row.reason), 1u);
        }
        EXPECT_EQ(alerts.alerts().size() - alertsBefore, row.planted.size());
        // Neither the scan nor a link in the folder may have changed the file outside.
        EXPECT_EQ(readAll(outside), "secret bytes");
    }
}

TEST_F(PlantedCacheFiles, FilesOfAnotherUserAreAlertedAndLeftAlone)
{
    {
        SCOPED_TRACE("the rescan takes another user for the current one");
        // One more than our own user id, so the file that SetUp wrote counts as another user's,
        // without any special rights.
        const std::unique_ptr<FileCache> cache = Ka::Morvane::FileCacheTestAccess::rescanExpecting(::geteuid() + 1);
        EXPECT_EQ(cache->getFile(key(kOwnFile)), FileLink{});
        EXPECT_TRUE(fs::exists(cacheFolder / kOwnFile));
        EXPECT_EQ(alertsFor(kOwnFile, "it belongs to another user"), 1u);
        EXPECT_EQ(alerts.alerts().size(), 1u);
    }
    // Only root can give a file away; other users have seen the same rule above.
    if (::geteuid() == 0) {
        SCOPED_TRACE("a file really given to another user, beside one of ours");
        const fs::path theirs = cacheFolder / "J+S+ePreview+1.stl";
        std::ofstream(theirs) << "planted";
        // Any id but root's own 0 would do, as the test runs as root in this branch.
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);

        FileCache cache;

        EXPECT_EQ(cache.getFile(key("J+S+ePreview+1.stl")), FileLink{});
        EXPECT_EQ(cache.getFile(key(kOwnFile)).checksum, kAbcMd5);
        EXPECT_TRUE(fs::exists(theirs));
        // Another name than in the block above, so the alert raised there is not counted here.
        EXPECT_EQ(alertsFor("J+S+ePreview+1.stl", "it belongs to another user"), 1u);
    }
}

} // namespace
