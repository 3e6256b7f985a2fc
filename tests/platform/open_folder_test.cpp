#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>

#include "platform/os/FileSystem.h"
#include "platform/os/TextEncoding.h"
#include "platform/os/Uuid.h"

namespace fs = std::filesystem;

namespace {

class FolderOfEntries : public ::testing::Test {
protected:
    FolderOfEntries() : root_(fs::temp_directory_path() / ("open-folder-test-" + Ks::OS::createRandomUuid()))
    {
        fs::create_directories(folder() / "sub");
        write(root_ / "secret", "secret bytes");
        write(folder() / "plain", "plain bytes");
        write(folder() / "sub" / "inner", "inner bytes");
        fs::create_symlink("plain", folder() / "link-in");
        fs::create_symlink(root_ / "secret", folder() / "link-out");
        fs::create_symlink("nowhere", folder() / "dangling");
        fs::create_directory_symlink("sub", folder() / "sub-link");
        ::mkfifo((folder() / "fifo").c_str(), 0600);
    }
    ~FolderOfEntries() override
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    static void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    static std::string read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path folder() const { return root_ / "project"; }
    fs::path root_;
};

// What a folder held open answers for each kind of entry: only regular files reached with no link
// on the way are read or copied, a FIFO without blocking, and nothing above or beside the folder.
TEST_F(FolderOfEntries, ReadsAndCopiesOnlyRegularFilesReachedWithoutALink)
{
    using Entry = Ks::OS::OpenFolder::Entry;
    struct Case {
        const char* relative;
        Entry entry;
        const char* bytes; // null: refused
    };
    const Case cases[] = {
        {"plain", Entry::eRegularFile, "plain bytes"},
        {"sub/inner", Entry::eRegularFile, "inner bytes"},
        {"link-in", Entry::eOther, nullptr},
        {"link-out", Entry::eOther, nullptr},
        {"dangling", Entry::eOther, nullptr},
        {"sub-link/inner", Entry::eOther, nullptr},
        {"fifo", Entry::eOther, nullptr},
        {"sub", Entry::eOther, nullptr},
        {"plain/x", Entry::eOther, nullptr},
        {"missing", Entry::eAbsent, nullptr},
        {"../secret", Entry::eAbsent, nullptr},
        {"sub/../plain", Entry::eAbsent, nullptr},
        {"sub//inner", Entry::eAbsent, nullptr},
        {"", Entry::eAbsent, nullptr},
        {"/etc/passwd", Entry::eAbsent, nullptr},
    };
    const Ks::OS::OpenFolder opened(folder().string());
    ASSERT_TRUE(opened.isOpen());
    // With the system's call that resolves beneath a folder, and with the walk that stands in for it.
    for (const bool walked : {false, true}) {
        Ks::OS::setBeneathCallUnavailableForTesting(walked);
        for (const Case& c : cases) {
            const std::string shown = std::string(c.relative) + (walked ? " (walked)" : "");
            EXPECT_EQ(opened.entry(c.relative), c.entry) << shown;
            std::string content = "kept";
            EXPECT_EQ(opened.readFile(c.relative, content), c.bytes != nullptr) << shown;
            EXPECT_EQ(content, c.bytes != nullptr ? c.bytes : "kept") << shown;

            const fs::path target = root_ / "copy";
            write(target, "old");
            EXPECT_EQ(opened.copyFileTo(c.relative, Ks::OS::utf8ToWide(target.string())), c.bytes != nullptr) << shown;
            EXPECT_EQ(read(target), c.bytes != nullptr ? c.bytes : "old") << shown;
        }
    }
    Ks::OS::setBeneathCallUnavailableForTesting(false);
    EXPECT_EQ(read(root_ / "secret"), "secret bytes");
}

// The folder is the one opened: entries are found in it even when its path names another folder
// afterwards.
TEST_F(FolderOfEntries, KeepsReadingTheFolderItOpenedWhenItsPathIsTakenOver)
{
    const Ks::OS::OpenFolder opened(folder().string());
    fs::rename(folder(), root_ / "moved");
    fs::create_directories(folder());
    write(folder() / "plain", "other bytes");
    std::string content;
    ASSERT_TRUE(opened.readFile("plain", content));
    EXPECT_EQ(content, "plain bytes");
}

// The size a file states when opened only sizes the first read: a file of the system's own that
// states none is read to its end, and an empty file reads as empty, by path and through a folder.
TEST_F(FolderOfEntries, FilesAreReadToTheirEndWhateverSizeTheyState)
{
    write(folder() / "empty", "");
    std::string content = "kept";
    ASSERT_TRUE(Ks::OS::readFileUtf8((folder() / "empty").string(), content));
    EXPECT_EQ(content, "");
    content = "kept";
    ASSERT_TRUE(Ks::OS::OpenFolder(folder().string()).readFile("empty", content));
    EXPECT_EQ(content, "");

    struct stat facts {};
    if (::stat("/proc/self/status", &facts) != 0 || facts.st_size != 0) {
        GTEST_SKIP() << "no file here states a size of 0 while holding text";
    }
    std::string byPath;
    ASSERT_TRUE(Ks::OS::readFileUtf8("/proc/self/status", byPath));
    EXPECT_NE(byPath.find("Name:"), std::string::npos);
    EXPECT_EQ(byPath.back(), '\n');
    std::string byFolder;
    ASSERT_TRUE(Ks::OS::OpenFolder("/proc/self").readFile("status", byFolder));
    EXPECT_NE(byFolder.find("Name:"), std::string::npos);
    EXPECT_EQ(byFolder.back(), '\n');
}

// A data file larger than the read bound is not read into memory, but it is still copied: a copy
// holds nothing of it in memory, and keeps its own bound.
TEST_F(FolderOfEntries, FilesAboveTheReadBoundAreRefusedForReadingButCopied)
{
    const std::uint64_t bound = Ks::OS::readSizeLimit();
    Ks::OS::setReadSizeLimit(1 << 20);
    struct Restore {
        std::uint64_t bound;
        ~Restore() { Ks::OS::setReadSizeLimit(bound); }
    } restore{bound};
    const fs::path large = folder() / "large";
    const std::uint64_t size = Ks::OS::readSizeLimit() + 1;
    std::ofstream(large, std::ios::binary).put('x');
    fs::resize_file(large, size);
    const Ks::OS::OpenFolder opened(folder().string());
    std::string content;
    EXPECT_FALSE(opened.readFile("large", content));
    EXPECT_FALSE(Ks::OS::readFile(Ks::OS::utf8ToWide(large.string()), content));

    const fs::path byFolder = root_ / "copied-by-folder";
    const fs::path byPath = root_ / "copied-by-path";
    EXPECT_TRUE(opened.copyFileTo("large", Ks::OS::utf8ToWide(byFolder.string())));
    EXPECT_TRUE(Ks::OS::copyFile(Ks::OS::utf8ToWide(large.string()), Ks::OS::utf8ToWide(byPath.string())));
    EXPECT_EQ(fs::file_size(byFolder), size);
    EXPECT_EQ(fs::file_size(byPath), size);
}

TEST_F(FolderOfEntries, FolderTextsThatNameNoFolderOpenNone)
{
    const std::string texts[] = {(root_ / "missing").string(), (folder() / "plain").string(),
                                 folder().string() + "\xFF", std::string("pro\0ject", 8)};
    for (const std::string& text : texts) {
        const Ks::OS::OpenFolder opened(text);
        EXPECT_FALSE(opened.isOpen()) << text;
        std::string content = "kept";
        EXPECT_FALSE(opened.readFile("plain", content)) << text;
        EXPECT_EQ(opened.entry("plain"), Ks::OS::OpenFolder::Entry::eAbsent) << text;
    }
    std::string backslashed = folder().string() + "\\";
    EXPECT_TRUE(Ks::OS::OpenFolder(backslashed).isOpen());
}

} // namespace
