/*
 * Checks the file cache against real files in a temporary directory. The usual path is to plant
 * files of a chosen age in the user's cache folder, construct a FileCache, which rescans that
 * folder, and compare the getFile answers with what is left on disk. Planting must therefore come
 * before construction; later files reach the cache through addFileWithReplace. Other tests call
 * the free functions that name, create or look up the folder, remove a file or compute its
 * checksum. An unknown key reads back as a default FileLink, and captured logs and alerts show
 * which failures are reported.
 */
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Server/Morvane/FileCache.h"
#include "platform/hostplatform/PathInfo.h"
#include "platform/os/TextEncoding.h"
#include "testing/HostControls.h"
#include "testing/LogCapture.h"

namespace {

namespace fs = std::filesystem;
using Ka::Morvane::FileCache;
using Ks::MorvaneSDK::FileLink;

std::wstring wide(const fs::path& path) { return Ks::OS::utf8ToWide(path.string()); }

void writeFile(const fs::path& path, const std::string& bytes)
{
    // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
    // caller changes the file's time or reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A temporary directory and user folder id of the test's own, with the cache folder's path.
class FileCacheTest : public ::testing::Test
{
protected:
    MorvaneTesting::ScopedTemporaryDirectory temporary;
    MorvaneTesting::ScopedUserFolderId user{L"user-7"};
    MorvaneTesting::LogCapture log;
    MorvaneTesting::BugAlertCapture alerts;
    // Initialised from `temporary`, and `cacheFolder` from this, so the declaration order of these
    // members matters.
    const fs::path root{temporary.path().string()};
    // Must match the folder name derived from the user id above. The fixture does not create the
    // folder; cacheFile does so on first use.
    const fs::path cacheFolder = root / "TC_user-7";

    fs::path cacheFile(const std::string& name, const std::string& bytes, std::chrono::minutes age)
    {
        fs::create_directories(cacheFolder);
        const fs::path path = cacheFolder / name;
        writeFile(path, bytes);
        // Set after the write, which would otherwise reset the time to now. A negative age gives a
        // time in the future.
        fs::last_write_time(path, fs::file_time_type::clock::now() - age);
        return path;
    }
};

using std::chrono::hours;
using std::chrono::minutes;

TEST_F(FileCacheTest, RescanKeepsFilesUpTo336WholeHoursOldAndDeletesOlderOnes)
{
    struct Case
    {
        const char* key;
        minutes age;
        bool kept;
    };
    // Age counts in whole hours: 336 h 59 min is still 336 and stays, 337 h goes. The 59 minutes
    // leave one minute for the test to run before that file would tip over.
    const Case cases[] = {
        {"J+S+eThumbnail+1", minutes(0), true},
        {"J+S+eThumbnail+2", hours(336), true},
        {"J+S+eThumbnail+3", hours(336) + minutes(59), true},
        {"J+S+eThumbnail+4", hours(337), false},
        {"J+S+eThumbnail+5", hours(2000), false},
        {"J+S+eThumbnail+6", -hours(5), true}, // written "in the future"
    };
    for (const Case& c : cases) {
        cacheFile(std::string(c.key) + ".png", "abc", c.age);
    }

    FileCache cache;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const fs::path path = cacheFolder / (std::string(c.key) + ".png");
        const FileLink link = cache.getFile(Ks::OS::utf8ToWide(c.key));
        EXPECT_EQ(fs::exists(path), c.kept);
        if (c.kept) {
            EXPECT_EQ(link.path, wide(path));
            // The MD5 of "abc", computed by the rescan from the file itself.
            EXPECT_EQ(link.checksum, "900150983cd24fb0d6963f7d28e17f72");
        } else {
            EXPECT_EQ(link, FileLink{});
        }
    }
    // Deleting files for their age is routine and raises no alert.
    EXPECT_TRUE(alerts.alerts().empty());
}

TEST_F(FileCacheTest, RescanRegistersEachFileUnderItsStemWithTheMd5OfItsBytes)
{
    struct Case
    {
        const char* fileName;
        const wchar_t* key;
        std::string bytes;
        const char* md5;
    };
    // The rows cover an empty file, bytes that a text-mode read could alter, a UTF-8 name that
    // becomes a wide key, and a name with two dots that loses just its last extension. The
    // explicit length 13 keeps the embedded zero byte, where a plain literal would end.
    const Case cases[] = {
        {"J+S+ePreview+7.stl", L"J+S+ePreview+7", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"J+S+eOutput+100.json", L"J+S+eOutput+100", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"J+S+eBrep+9.smt", L"J+S+eBrep+9", std::string("line\r\nnext\0\x1a\xff", 13),
         "b8aef29406cb8eaf149b26b59a5264af"},
        {"J\xc3\xb6+S+eThumbnail+1.png", L"J\u00f6+S+eThumbnail+1", "thumbnail bytes",
         "13a1308594f53033347cc8805f36e471"},
        {"dotted.name.png", L"dotted.name", "abc", "900150983cd24fb0d6963f7d28e17f72"},
    };
    for (const Case& c : cases) {
        cacheFile(c.fileName, c.bytes, minutes(1));
    }

    FileCache cache;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        const FileLink link = cache.getFile(c.key);
        EXPECT_EQ(link.path, wide(cacheFolder / c.fileName));
        EXPECT_EQ(link.checksum, c.md5);
    }
}

TEST_F(FileCacheTest, RescanSkipsFoldersAndWritesCutShort)
{
    // A recent partial download may still be in progress, so it stays on disk but is not
    // registered. The one aged 400 hours is past the limit and is deleted.
    const fs::path partial = cacheFile("~download-1234.part", "half", minutes(1));
    const fs::path oldPartial = cacheFile("~download-5678.part", "half", hours(400));
    fs::create_directories(cacheFolder / "J+S+ePreview+1");
    cacheFile("J+S+ePreview+2.stl", "abc", minutes(1));

    FileCache cache;

    EXPECT_EQ(cache.getFile(L"~download-1234"), FileLink{});
    EXPECT_TRUE(fs::exists(partial));
    EXPECT_FALSE(fs::exists(oldPartial));
    EXPECT_EQ(cache.getFile(L"J+S+ePreview+1"), FileLink{});
    EXPECT_TRUE(fs::is_directory(cacheFolder / "J+S+ePreview+1"));
    EXPECT_EQ(cache.getFile(L"J+S+ePreview+2").checksum, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_TRUE(alerts.alerts().empty());
}

TEST_F(FileCacheTest, SameStemTwiceKeepsOneFileOnDiskAndInTheMap)
{
    cacheFile("K.stl", "v1", minutes(1));
    cacheFile("K.png", "v2", minutes(1));

    FileCache cache;

    const bool stlKept = fs::exists(cacheFolder / "K.stl");
    const bool pngKept = fs::exists(cacheFolder / "K.png");
    // Directory order is unspecified, so either file may win, but exactly one must remain. The two
    // contents differ, so the checksum below also proves that the entry describes the survivor.
    ASSERT_NE(stlKept, pngKept);
    const FileLink link = cache.getFile(L"K");
    if (stlKept) {
        EXPECT_EQ(link, (FileLink{wide(cacheFolder / "K.stl"), "6654c734ccab8f440ff0825eb443dc7f"}));
    } else {
        EXPECT_EQ(link, (FileLink{wide(cacheFolder / "K.png"), "1b267619c4812cc46ee281747884ca50"}));
    }
}

TEST_F(FileCacheTest, AnotherUsersFolderIsNeitherRescannedNorDeleted)
{
    const fs::path other = root / "TC_previous-user";
    fs::create_directories(other);
    writeFile(other / "J+S+eThumbnail+1.png", "abc");
    writeFile(other / "J+S+eThumbnail+2.png", "abc");
    // Old enough to be deleted if the rescan ever reached this folder.
    fs::last_write_time(other / "J+S+eThumbnail+2.png", fs::file_time_type::clock::now() - hours(400));

    FileCache cache;

    EXPECT_EQ(cache.getFile(L"J+S+eThumbnail+1"), FileLink{});
    EXPECT_TRUE(fs::exists(other / "J+S+eThumbnail+1.png"));
    EXPECT_TRUE(fs::exists(other / "J+S+eThumbnail+2.png"));
}

TEST_F(FileCacheTest, LinksAndSpecialFilesInTheCacheFolderAreNeitherRegisteredNorFollowed)
{
    // Also creates the cache folder, which the links and the FIFO below need.
    cacheFile("J+S+eThumbnail+1.png", "abc", minutes(1));
    const fs::path outside = root / "outside.stl";
    std::ofstream(outside) << "not ours";
    fs::create_symlink(root / "missing-target", cacheFolder / "J+S+ePreview+1.stl");
    fs::create_symlink(outside, cacheFolder / "J+S+eOutput+1.stl");
    // A FIFO would block the rescan's checksum read, and the manager's construction with it.
    ASSERT_EQ(::mkfifo((cacheFolder / "J+S+eBrep+1.x_b").c_str(), 0600), 0);
    // Ages the link's target past the limit: a rescan that followed the link to judge age would
    // treat it as expired.
    fs::last_write_time(outside, fs::file_time_type::clock::now() - std::chrono::hours(400));

    FileCache cache;

    EXPECT_FALSE(cache.getFile(L"J+S+eThumbnail+1").path.empty());
    EXPECT_EQ(cache.getFile(L"J+S+ePreview+1"), FileLink{});
    EXPECT_EQ(cache.getFile(L"J+S+eOutput+1"), FileLink{});
    EXPECT_EQ(cache.getFile(L"J+S+eBrep+1"), FileLink{});
    EXPECT_TRUE(fs::exists(outside));
    // Each was planted by someone else: said once, naming it.
    const auto raised = alerts.alerts();
    // Three alerts in total and one for each name below leave none for the regular thumbnail.
    ASSERT_EQ(raised.size(), 3u);
    for (const char* name : {"J+S+ePreview+1.stl", "J+S+eOutput+1.stl", "J+S+eBrep+1.x_b"}) {
        EXPECT_EQ(std::count_if(raised.begin(), raised.end(),
                                [&](const Ks::BugAlert& alert) {
                                    return alert.message.find((cacheFolder / name).string()) != std::string::npos;
                                }),
                  1)
            << name;
    }
}

TEST_F(FileCacheTest, ACacheFolderCreatedForDownloadsIsTheOwnersAlone)
{
    fs::remove_all(cacheFolder);
    // With true the missing folder is created; the call with false below works on one that already
    // exists.
    ASSERT_TRUE(Ka::Morvane::ensureOwnCacheFolder(cacheFolder.string(), true));
    // The mask keeps the nine permission bits, so the folder must be exactly 0700.
    EXPECT_EQ(fs::status(cacheFolder).permissions() & fs::perms::all, fs::perms::owner_all);
    // A folder left open to others by an older run is closed.
    fs::permissions(cacheFolder, fs::perms::all);
    ASSERT_TRUE(Ka::Morvane::ensureOwnCacheFolder(cacheFolder.string(), false));
    EXPECT_EQ(fs::status(cacheFolder).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(FileCacheTest, ACacheFolderThatIsALinkIsAlertedAndMeansNoCacheFolder)
{
    // A cache folder that is a link (here to itself) may have been planted by another user.
    fs::create_symlink(cacheFolder.filename(), cacheFolder);

    // The optional lets construction happen inside the macro while the cache outlives it.
    // Resolving a link to itself is a filesystem error, which must not escape the constructor.
    std::optional<FileCache> cache;
    ASSERT_NO_THROW(cache.emplace());

    EXPECT_EQ(cache->getFile(L"anything"), FileLink{});
    EXPECT_FALSE(Ka::Morvane::existingCacheFolder().has_value());
    const auto raised = alerts.alerts();
    ASSERT_EQ(raised.size(), 2u); // the rescan's look-up and the one above
    // rfind with position 0 tests for a prefix; the rest of the message holds the path and the
    // reason.
    EXPECT_EQ(raised[0].message.rfind("MorvaneManager: Refusing the cache folder ", 0), 0u) << raised[0].message;
    EXPECT_NE(raised[0].message.find("it is a symbolic link"), std::string::npos) << raised[0].message;
}

TEST_F(FileCacheTest, NoTemporaryDirectoryIsLogged)
{
    // A regular file where the temporary directory should be cannot be created as a folder.
    writeFile(root / "not-a-folder", "x");
    Ks::PathInfo::setTemporaryDirectory((root / "not-a-folder" / "tmp").string());

    EXPECT_FALSE(Ka::Morvane::existingCacheFolder().has_value());
    EXPECT_EQ(log.texts(Ks::eAppLogError), std::vector<std::string>{"MorvaneManager: no temporary dir available."});
}

TEST_F(FileCacheTest, CacheFolderNameAcceptsOnlyOnePlainPathComponent)
{
    struct Case
    {
        std::wstring id;
        std::optional<std::wstring> name;
    };
    // The id itself is checked, not just the finished name: "." is refused although "TC_." would
    // be an ordinary name, while "..." has no special meaning and passes. The length 3 keeps the
    // zero character inside the last id.
    const Case cases[] = {
        {L"user-7", L"TC_user-7"},
        {L"0f3a9c", L"TC_0f3a9c"},
        {L"\u00e9l\u00e8ve", L"TC_\u00e9l\u00e8ve"},
        {L"a.b", L"TC_a.b"},
        {L"...", L"TC_..."},
        {L"", std::nullopt},
        {L".", std::nullopt},
        {L"..", std::nullopt},
        {L"a/b", std::nullopt},
        {L"/abs", std::nullopt},
        {L"a\\b", std::nullopt},
        {L"x/../../victim", std::nullopt},
        {std::wstring(L"a\0b", 3), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Ks::OS::wideToUtf8(c.id));
        // Overrides the fixture's id for this one case.
        MorvaneTesting::ScopedUserFolderId id(c.id);
        EXPECT_EQ(Ka::Morvane::cacheFolderName(), c.name);
    }
}

TEST_F(FileCacheTest, UserFolderIdThatLeavesTheTemporaryDirectoryDeletesNothing)
{
    // "TC_x/../../victim" would reach a folder beside the temporary directory.
    const fs::path victim = root.parent_path() / (root.filename().string() + "-victim");
    fs::create_directories(victim);
    writeFile(victim / "old.png", "abc");
    fs::last_write_time(victim / "old.png", fs::file_time_type::clock::now() - hours(400));
    // On POSIX the ".." after TC_x resolves only if TC_x exists. Without this folder the path
    // would lead nowhere and the test would pass without proving anything.
    fs::create_directories(root / "TC_x");
    MorvaneTesting::ScopedUserFolderId id(L"x/../../" + wide(victim.filename()));

    {
        FileCache cache;
        EXPECT_EQ(cache.getFile(L"old"), FileLink{});
    }

    EXPECT_TRUE(fs::exists(victim / "old.png"));
    // The folder lies outside the temporary directory, so it is removed by hand.
    fs::remove_all(victim);
}

TEST_F(FileCacheTest, AddFileWithReplaceRegistersReplacesAndRefreshesChecksums)
{
    // Built while the cache folder does not exist yet, so the rescan finds nothing and the map
    // starts empty.
    FileCache cache;
    fs::create_directories(cacheFolder);
    const fs::path first = cacheFolder / "K.stl";
    const fs::path second = cacheFolder / "K.json";
    writeFile(first, "v1");
    writeFile(second, "v2");

    // The checksum is stored as given and not recomputed: "checksum-1" is not the MD5 of "v1".
    cache.addFileWithReplace(L"K", FileLink{wide(first), "checksum-1"});
    EXPECT_EQ(cache.getFile(L"K"), (FileLink{wide(first), "checksum-1"}));

    // The same file written again: it stays, and its checksum is the new one.
    cache.addFileWithReplace(L"K", FileLink{wide(first), "checksum-2"});
    EXPECT_EQ(cache.getFile(L"K"), (FileLink{wide(first), "checksum-2"}));
    // Deleting the old path here would destroy the file that was just written again.
    EXPECT_TRUE(fs::exists(first));

    // A different file under the key: the old one is deleted.
    cache.addFileWithReplace(L"K", FileLink{wide(second), "checksum-3"});
    EXPECT_EQ(cache.getFile(L"K"), (FileLink{wide(second), "checksum-3"}));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));

    EXPECT_EQ(cache.getFile(L"other"), FileLink{});
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(FileCacheTest, ReplacementWhoseOldFileCannotBeDeletedLogsAndTakesTheNewPath)
{
    FileCache cache;
    // A folder with content cannot be removed as a file.
    const fs::path stubborn = root / "stubborn";
    fs::create_directories(stubborn);
    writeFile(stubborn / "inside", "x");
    // Never written to disk: registering a link does not require the file to exist.
    const fs::path fresh = root / "fresh.png";

    cache.addFileWithReplace(L"K", FileLink{wide(stubborn), "old"});
    // This second call tries to delete the old path, and fails. The new link must still be stored,
    // or the key would stay stuck on the old path.
    cache.addFileWithReplace(L"K", FileLink{wide(fresh), "new"});

    EXPECT_EQ(cache.getFile(L"K"), (FileLink{wide(fresh), "new"}));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, Ks::eAppLogError);
    EXPECT_TRUE(lines[0].wide);
    const std::string prefix = "MorvaneManager: Failed to remove file: " + stubborn.string() + ", error: ";
    EXPECT_EQ(lines[0].text.rfind(prefix, 0), 0u) << lines[0].text;
    // The system's error text varies, so the test just requires that some text follows the prefix.
    EXPECT_GT(lines[0].text.size(), prefix.size());
}

TEST_F(FileCacheTest, RemoveFileIgnoresMissingFiles)
{
    // A file that is already gone counts as removed, so nothing is logged.
    Ka::Morvane::removeFile(wide(root / "never-written"));
    const fs::path file = root / "written";
    writeFile(file, "x");
    Ka::Morvane::removeFile(wide(file));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(FileCacheTest, ChecksumOfAFileThatCannotBeOpenedIsThatOfNoBytes)
{
    // The MD5 of zero bytes, so the checksum alone cannot tell a missing file from an empty one.
    EXPECT_EQ(Ka::Morvane::computeFileChecksum(wide(root / "absent")), "d41d8cd98f00b204e9800998ecf8427e");
}

} // namespace
