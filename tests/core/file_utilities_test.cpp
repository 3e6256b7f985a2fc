/*
 * Pins down the path helpers and file operations of the data model, and the system layer beneath
 * them that takes wide or UTF-8 paths. The path tests work on texts alone, while the file tests
 * act on real entries in a fresh TempFolder. Many paths are built with backslashes although the
 * system separates with slashes, so these tests also show that the separators are translated on
 * the way down. Effects are mostly checked through std::filesystem or TempFolder's own reader,
 * which keeps a fault in one helper from hiding in another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "datamodel/core/FileUtilities.h"
#include "platform/os/FileSystem.h"
#include "platform/os/TextEncoding.h"
#include "platform/os/Uuid.h"
#include "tests/core/TempFolder.h"

namespace {

using namespace LumarekDataModel;

// A separator is added when the folder ends in neither kind of slash, and what is added is a
// backslash even where the folder itself uses slashes. An empty folder gets none, since the name
// would otherwise become a path from the root.
TEST(Paths, JoinPath)
{
    struct Case { const char* folder; const char* name; const char* path; };
    const Case cases[] = {
        {"C:\\project", "a.json", "C:\\project\\a.json"},
        {"C:\\project\\", "a.json", "C:\\project\\a.json"},
        {"/tmp/project/", "a.json", "/tmp/project/a.json"},
        {"/tmp/project", "a.json", "/tmp/project\\a.json"},
        {"", "a.json", "a.json"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(joinPath(c.folder, c.name), c.path) << c.folder;
    }
}

// The folder keeps its final separator and the extension its dot, so the three parts put together
// give the path back. The last dot after the last separator decides: file.tar.gz splits into
// file.tar and .gz, while the dot in a.b\c belongs to the folder and leaves the extension empty.
TEST(Paths, SplitPath)
{
    struct Case { const char* path; const char* folder; const char* name; const char* extension; };
    const Case cases[] = {
        {"C:\\dir\\model.step", "C:\\dir\\", "model", ".step"},
        {"dir/sub/file.tar.gz", "dir/sub/", "file.tar", ".gz"},
        {"C:\\mixed/sub\\file.txt", "C:\\mixed/sub\\", "file", ".txt"},
        {"noext", "", "noext", ""},
        {"dir\\", "dir\\", "", ""},
        {"a.b\\c", "a.b\\", "c", ""},
        {".hidden", "", "", ".hidden"},
        {"name.", "", "name", "."},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        const PathParts parts = splitPath(c.path);
        EXPECT_EQ(parts.folder, c.folder) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
        EXPECT_EQ(parts.extension, c.extension) << c.path;
    }
}

TEST(Files, FileExistsFollowsTheSeparatorRule)
{
    TempFolder folder;
    folder.write("a.json", "{}");
    std::filesystem::create_directory(folder.file("sub"));
    EXPECT_TRUE(fileExists(folder.path(), "a.json"));
    // With an empty name the first argument is taken as the whole path, without a separator put
    // after it.
    EXPECT_TRUE(fileExists(folder.path() + "\\a.json", ""));
    EXPECT_TRUE(fileExists(folder.path() + "/", "a.json"));
    EXPECT_FALSE(fileExists(folder.path(), "b.json"));
    // Folders count as existing too, with or without a final separator.
    EXPECT_TRUE(fileExists(folder.path(), ""));
    EXPECT_TRUE(fileExists(folder.path() + "\\", ""));
    EXPECT_TRUE(fileExists(folder.path(), "sub\\"));
    // A file named with a final separator does not count.
    EXPECT_FALSE(fileExists(folder.path() + "\\a.json\\", ""));
}

TEST(Files, IsSamePathComparesTextsThenEntries)
{
    TempFolder folder;
    // The two files have equal content, so the check on a and b below shows that entries are
    // compared and not what they hold.
    const std::string a = folder.write("a.txt", "same");
    const std::string b = folder.write("b.txt", "same");
    // Equal texts are enough, even where no such entry exists.
    EXPECT_TRUE(isSamePath("C:\\nowhere\\x", "C:\\nowhere\\x"));
    EXPECT_TRUE(isSamePath(a, folder.path() + "\\.\\a.txt"));
    EXPECT_TRUE(isSamePath(folder.path(), folder.path() + "\\"));
    EXPECT_FALSE(isSamePath(a, b));
    // Texts that differ need an entry behind both, so a path to nothing matches no other spelling.
    EXPECT_FALSE(isSamePath(a, folder.file("missing.txt")));
}

// The memo gives isSamePath's answer for each pair it is asked in turn, a pair differing in either
// text asked anew.
TEST(Files, TheSamePathMemoAnswersEachPairAsIsSamePath)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.file("old"));
    std::filesystem::create_directory(folder.file("new"));
    const std::string old = folder.file("old");
    const std::string other = folder.file("new");
    // The order of the rows matters. The second repeats the first, the fourth returns to that pair
    // after another target was asked, and the sixth keeps the target of the fifth but changes the
    // folder, which turns the answer from true to false. The last row differs in text and names
    // nothing that exists.
    const struct {
        std::string folder;
        std::string target;
        bool same;
    } asked[] = {
        {old, other, false},
        {old, other, false},
        {old, folder.path() + "/./old", true},
        {old, other, false},
        {other, folder.path() + "/./new", true},
        {old, folder.path() + "/./new", false},
        {folder.file("missing"), folder.file("missing/"), false},
    };
    // One memo serves all the rows, because an outdated answer can only show up when an earlier
    // pair is still remembered.
    SamePathMemo memo;
    for (const auto& pair : asked) {
        EXPECT_EQ(memo.isSamePath(pair.folder, pair.target), pair.same) << pair.folder << " | " << pair.target;
        // The plain function is held to the same table, so the memo is measured against it and not
        // just against the expected values.
        EXPECT_EQ(isSamePath(pair.folder, pair.target), pair.same) << pair.folder << " | " << pair.target;
    }
}

TEST(Files, CopyFileReplacesTargetsAndKeepsTheNameInAFolder)
{
    TempFolder folder;
    // The length is given because the text holds a zero byte, at which a plain literal would end;
    // a copy that treats content as a C string would lose the last four letters.
    const std::string source = folder.write("model.step", std::string("solid\0data", 10));
    // Longer than the ten bytes that replace it, so a copy that did not cut the old content off
    // would leave a tail.
    const std::string target = folder.write("copy.step", "old content that is longer");
    std::filesystem::create_directory(folder.file("into"));

    EXPECT_TRUE(copyFile(source, target));
    EXPECT_EQ(folder.read("copy.step"), std::string("solid\0data", 10));

    // A target that is a folder receives the file under the source's own name.
    EXPECT_TRUE(copyFile(source, folder.path() + "\\into"));
    EXPECT_EQ(folder.read("into/model.step"), std::string("solid\0data", 10));

    // An empty source must still produce a file, which is why existence is checked apart from the
    // content.
    const std::string empty = folder.write("empty.dat", "");
    EXPECT_TRUE(copyFile(empty, folder.path() + "\\empty-copy.dat"));
    EXPECT_TRUE(folder.exists("empty-copy.dat"));
    EXPECT_EQ(folder.read("empty-copy.dat"), "");

    EXPECT_FALSE(copyFile(folder.file("missing"), folder.path() + "\\never"));
    // A copy without a source must fail before it creates the target.
    EXPECT_FALSE(folder.exists("never"));
    // The parent of the target is not created on demand.
    EXPECT_FALSE(copyFile(source, folder.path() + "\\no-such-folder\\x"));
}

TEST(Files, IsDirectory)
{
    TempFolder folder;
    const std::string file = folder.write("f", "x");
    std::filesystem::create_directories(folder.file("a/b"));
    EXPECT_TRUE(isDirectory(folder.path()));
    EXPECT_TRUE(isDirectory(folder.path() + "\\a\\b"));
    EXPECT_FALSE(isDirectory(file));
    EXPECT_FALSE(isDirectory(folder.path() + "\\missing"));
}

TEST(Files, ListDirectoryGivesFullPathsWithTheFolderSeparatorEnsured)
{
    TempFolder folder;
    folder.write("x.relationships.json", "{}");
    folder.write("x.json", "{}");
    std::vector<std::string> listed = listDirectory(folder.path());
    std::sort(listed.begin(), listed.end());
    // The folder text ends without a separator here, so a backslash is put between it and the
    // name.
    const std::vector<std::string> expected = {folder.path() + "\\x.json", folder.path() + "\\x.relationships.json"};
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(listDirectory(folder.path() + "/").front().substr(folder.path().size()), "/x.json");
    // A folder that does not exist gives an empty list, so a caller cannot tell it from the list
    // alone.
    EXPECT_TRUE(listDirectory(folder.path() + "\\missing").empty());
    // Listed paths reach the files they name.
    EXPECT_TRUE(deleteFile(expected[0]));
    EXPECT_FALSE(folder.exists("x.json"));
}

TEST(Files, DeleteFile)
{
    TempFolder folder;
    const std::string file = folder.write("gone.json", "{}");
    std::filesystem::create_directory(folder.file("sub"));
    EXPECT_TRUE(deleteFile(file));
    EXPECT_FALSE(folder.exists("gone.json"));
    // The second call finds nothing to remove and says so, which means false does not imply that
    // the file is still there.
    EXPECT_FALSE(deleteFile(file));
    // A folder is refused even when it is empty.
    EXPECT_FALSE(deleteFile(folder.path() + "\\sub"));
    EXPECT_TRUE(folder.exists("sub"));
}

TEST(OperatingSystem, BackslashesBecomeSlashesWhereAPathReachesTheSystem)
{
    EXPECT_EQ(Ks::OS::toSystemPath(L"C:\\project\\a.json"), "C:/project/a.json");
    // Besides the separator, the wide character U+00E9 changes form: it becomes the two UTF-8
    // bytes C3 A9.
    EXPECT_EQ(Ks::OS::toSystemPath(L"/tmp/p\\x\u00e9"), "/tmp/p/x\xC3\xA9");
}

TEST(OperatingSystem, ReadWriteAndCreateDirectories)
{
    TempFolder folder;
    const std::wstring nested = Ks::OS::utf8ToWide(folder.path()) + L"\\one\\two";
    ASSERT_TRUE(Ks::OS::createDirectories(nested));
    EXPECT_TRUE(Ks::OS::isDirectory(nested));
    // Success means that the folders exist afterwards, not that this call made them.
    EXPECT_TRUE(Ks::OS::createDirectories(nested)); // already there

    const std::wstring file = nested + L"\\data.bin";
    // Holds a zero byte, a byte that is not UTF-8 and a line feed, so text conversion or a stop at
    // the zero would show in the comparison.
    const std::string bytes("a\0\xFF\n", 4);
    ASSERT_TRUE(Ks::OS::writeFile(file, bytes));
    std::string read;
    ASSERT_TRUE(Ks::OS::readFile(file, read));
    EXPECT_EQ(read, bytes);
    EXPECT_TRUE(Ks::OS::isRegularFile(file));
    EXPECT_FALSE(Ks::OS::readFile(nested + L"\\missing", read));
    // Unlike createDirectories, a write does not make the parent folder.
    EXPECT_FALSE(Ks::OS::writeFile(nested + L"\\missing\\x", bytes));

    const std::vector<std::wstring> names = Ks::OS::listDirectory(Ks::OS::utf8ToWide(folder.path()) + L"\\one");
    // This layer lists bare names, whereas the data model's listDirectory gives full paths.
    EXPECT_EQ(names, std::vector<std::wstring>{L"two"});
}

// What a write finds at the target: nothing, a file, a link, a dangling link, a folder. The target
// is replaced whole or left as it was, a link's destination is never written through, the new
// file has the usual mode under the umask, and nothing else is left in the folder.
TEST(OperatingSystem, WriteReplacesWhatItFindsWholeOrNotAtAll)
{
    namespace fs = std::filesystem;
    enum class Before { eNothing, eFile, eLink, eDanglingLink, eFolder };
    struct Case { const char* name; Before before; bool written; };
    const Case cases[] = {
        {"new", Before::eNothing, true},
        {"file", Before::eFile, true},
        {"link", Before::eLink, true},
        {"dangling", Before::eDanglingLink, true},
        {"folder", Before::eFolder, false},
    };
    // The umask can be read only by setting it, so it is put back at once; the value belongs to
    // the whole process.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const Case& c : cases) {
        TempFolder folder;
        // Present in every case, so that a write which follows the link is caught by the changed
        // content.
        const std::string destination = folder.write("destination", "kept");
        const fs::path target = fs::path(folder.path()) / "target";
        switch (c.before) {
        case Before::eNothing: break;
        case Before::eFile: folder.write("target", "old content that is longer"); break;
        case Before::eLink: fs::create_symlink(destination, target); break;
        // Writing through this link would create the file nowhere, which the list of names below
        // would then show.
        case Before::eDanglingLink: fs::create_symlink(folder.file("nowhere"), target); break;
        case Before::eFolder: fs::create_directory(target); break;
        }
        EXPECT_EQ(Ks::OS::writeFile(Ks::OS::utf8ToWide(target.string()), "new"), c.written) << c.name;
        EXPECT_EQ(folder.read("destination"), "kept") << c.name;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        // Exactly these two names may remain, so a temporary file left behind by the write fails
        // the case, also when the write itself was refused.
        EXPECT_EQ(names, (std::vector<std::string>{"destination", "target"})) << c.name;
        if (!c.written) {
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(target))) << c.name;
            continue;
        }
        // symlink_status looks at the entry itself; status would follow a link that is still in
        // place and report the file behind it.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << c.name;
        EXPECT_EQ(folder.read("target"), "new") << c.name;
        const auto permissions = static_cast<mode_t>(fs::status(target).permissions());
        // With a umask of 022, for example, 0666 becomes 0644. A file first made with a private
        // mode and then moved into place would keep the narrower mode.
        EXPECT_EQ(permissions, static_cast<mode_t>(0666 & ~mask)) << c.name;
    }
}

// A path given as UTF-8 names the file its wide form names: backslashes and non-ASCII names alike;
// bytes that are no UTF-8 are refused, as their wide form names another file; a link at the target
// is replaced, not written through.
TEST(OperatingSystem, Utf8WriteNamesTheFileOfTheWideForm)
{
    namespace fs = std::filesystem;
    // The last name contains the encoded replacement character U+FFFD. It is valid UTF-8 and must
    // be accepted, although a conversion that mends bad bytes produces the same character.
    const char* const names[] = {"plain.json", "x\xC3\xA9.json", "mended\xEF\xBF\xBD.json"};
    for (const char* name : names) {
        TempFolder folder;
        const std::string path = folder.path() + "\\" + name;
        ASSERT_TRUE(Ks::OS::writeFileUtf8(path, "new")) << name;
        // The expected location is worked out through the wide form, so both routes must agree on
        // the file.
        const std::string expected = Ks::OS::toSystemPath(Ks::OS::utf8ToWide(path));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(expected))) << name;
        std::string read;
        ASSERT_TRUE(Ks::OS::readFile(Ks::OS::utf8ToWide(path), read)) << name;
        EXPECT_EQ(read, "new") << name;
    }
    // Three ways to be invalid: stray bytes, a slash encoded in two bytes where one is enough, and
    // a UTF-16 surrogate encoded as if it were a character.
    for (const char* name : {"bad\xFF\xC3.json", "overlong\xC0\xAF.json", "surrogate\xED\xA0\x80.json"}) {
        TempFolder folder;
        EXPECT_FALSE(Ks::OS::writeFileUtf8(folder.path() + "\\" + name, "new")) << name;
        // Filled beforehand to show that a refused read leaves the caller's text alone.
        std::string read = "kept";
        EXPECT_FALSE(Ks::OS::readFileUtf8(folder.path() + "\\" + name, read)) << name;
        EXPECT_EQ(read, "kept") << name;
        // An empty folder shows that nothing was written under a mended name either.
        EXPECT_TRUE(fs::is_empty(folder.path())) << name;
    }
    TempFolder folder;
    const std::string destination = folder.write("destination", "kept");
    fs::create_symlink(destination, fs::path(folder.path()) / "target");
    ASSERT_TRUE(Ks::OS::writeFileUtf8(folder.path() + "\\target", "new"));
    EXPECT_EQ(folder.read("destination"), "kept");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(fs::path(folder.path()) / "target")));
    EXPECT_FALSE(Ks::OS::writeFileUtf8(folder.path() + "\\missing\\x", "new"));
}

TEST(OperatingSystem, RandomUuidsAndTheirFailureControl)
{
    const std::string a = Ks::OS::createRandomUuid();
    const std::string b = Ks::OS::createRandomUuid();
    ASSERT_EQ(a.size(), 36u);
    EXPECT_NE(a, b);
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The dashes stand between groups of 8, 4, 4, 4 and 12 digits, which places them at 8, 13,
        // 18 and 23.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            EXPECT_EQ(a[i], '-') << a;
        } else {
            // The casts are needed because these functions are undefined for negative values,
            // which a plain char can have.
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(a[i])) && !std::isupper(static_cast<unsigned char>(a[i]))) << a;
        }
    }
    // Index 14 is the first digit of the third group, where a UUID states its version.
    EXPECT_EQ(a[14], '4') << "a random (version 4) UUID: " << a;

    Ks::OS::setUuidCreationFailsForTesting(true);
    const std::string failed = Ks::OS::createRandomUuid();
    // Switched off before anything is checked: TempFolder takes its names from the same function,
    // and an empty answer would give later folders one shared name.
    Ks::OS::setUuidCreationFailsForTesting(false);
    EXPECT_EQ(failed, "");
    // Shows that the failure ends with the switch and creation works again.
    EXPECT_EQ(Ks::OS::createRandomUuid().size(), 36u);
}

} // namespace
