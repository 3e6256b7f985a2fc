/*
 * Checks that the UTF-8 folder listing, file reading and text conversion of Ks::OS agree with
 * their wide forms, using real files. Each test gets its own randomly named temporary folder,
 * which goes when the test ends, so no test sees the files of another. The cases centre on names
 * that are not valid UTF-8, paths written with backslashes, and what happens to the output
 * argument when a call fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "datamodel/core/LoadContext.h"
#include "platform/os/FileSystem.h"
#include "platform/os/TextEncoding.h"
#include "platform/os/Uuid.h"

namespace fs = std::filesystem;

namespace {

class ListingFolder : public ::testing::Test {
protected:
    ListingFolder() : path_(fs::temp_directory_path() / ("listing-test-" + Ks::OS::createRandomUuid()))
    {
        fs::create_directories(path_);
    }
    ~ListingFolder() override
    {
        // With an error code, remove_all reports a failed removal there; the other overload would
        // throw, and an exception leaving a destructor ends the program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // The stream is a temporary, so it is flushed and closed at the end of the statement: the two
    // bytes are in the file before any test lists or reads it.
    void file(const std::string& name) { std::ofstream(path_ / name, std::ios::binary) << "{}"; }
    std::string text() const { return path_.string(); }

    fs::path path_;
};

using Listing = std::vector<std::pair<std::string, bool>>;

Listing utf8Listing(const std::string& folder)
{
    std::vector<Ks::OS::DirectoryEntryUtf8> entries;
    EXPECT_TRUE(Ks::OS::listDirectoryEntriesUtf8(folder, entries));
    Listing names;
    for (const auto& entry : entries) {
        names.emplace_back(entry.name, entry.isPlainRegularFile);
    }
    // The file system promises no order of entries, so two listings can only be compared once
    // sorted; pairs sort by name first.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(ListingFolder, Utf8ListingNamesEveryEntryAsTheWideListingDoes)
{
    // Names the system gives as bytes that are no UTF-8 read as their wide form does: U+FFFD.
    const std::string names[] = {"plain.json", "\xC3\xA9t\xC3\xA9.json", "a\xFF.json", "\xC3.json",
                                 "\xED\xA0\x80.json", "\xF0\x9F\x98\x80", ".hidden"};
    for (const std::string& name : names) {
        file(name);
    }
    fs::create_directory(path_ / "sub");
    // The link points at a regular file, which tells apart a listing that follows links from one
    // that does not: its entry must not count as a plain file.
    fs::create_symlink(path_ / "plain.json", path_ / "link.json");

    std::vector<Ks::OS::DirectoryEntry> wide;
    ASSERT_TRUE(Ks::OS::listDirectoryEntries(Ks::OS::utf8ToWide(text()), wide));
    Listing expected;
    for (const auto& entry : wide) {
        expected.emplace_back(Ks::OS::wideToUtf8(entry.name), entry.isPlainRegularFile);
    }
    std::sort(expected.begin(), expected.end());

    const Listing listed = utf8Listing(text());
    // Equality alone would also pass if both listings were wrong in the same way, so the checks
    // below pin the count and some names outright.
    EXPECT_EQ(listed, expected);
    // Seven files, the folder and the link make nine.
    EXPECT_EQ(listed.size(), 9u);
    const auto find = [&listed](const std::string& name) {
        return std::find_if(listed.begin(), listed.end(), [&name](const auto& entry) { return entry.first == name; });
    };
    ASSERT_NE(find("a\xEF\xBF\xBD.json"), listed.end());
    ASSERT_NE(find("\xC3\xA9t\xC3\xA9.json"), listed.end());
    EXPECT_TRUE(find("plain.json")->second);
    EXPECT_FALSE(find("link.json")->second);
    EXPECT_FALSE(find("sub")->second);
}

TEST_F(ListingFolder, Utf8ListingTakesBackslashedFoldersAndRefusesMissingOnes)
{
    file("one.json");
    std::string backslashed = text();
    // On a system with forward slashes, /tmp/x becomes \tmp\x, which the listing has to read as
    // the same folder.
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    EXPECT_EQ(utf8Listing(backslashed), (Listing{{"one.json", true}}));

    // Starts with an entry in it, so the check for empty shows that a failed listing clears what
    // the caller passed in.
    std::vector<Ks::OS::DirectoryEntryUtf8> entries{{"stale", true}};
    EXPECT_FALSE(Ks::OS::listDirectoryEntriesUtf8(text() + "/missing", entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(Ks::OS::listDirectoryEntriesUtf8("", entries));
}

TEST_F(ListingFolder, LoadContextListsNamesAsTheSystemGivesThem)
{
    file("a\xFF.json");
    file("b.json");
    LumarekDataModel::LoadContext context(text(), LumarekDataModel::eFilePerObject);
    const auto* listing = context.folderListing();
    ASSERT_NE(listing, nullptr);
    EXPECT_EQ(listing->size(), 2u);
    // The lookup goes by the mended name, with U+FFFD in place of the byte FF, not by the bytes
    // the file was created with.
    EXPECT_TRUE(listing->find("a\xEF\xBF\xBD.json"));
    EXPECT_EQ(context.findInListing("b.json"), LumarekDataModel::LoadContext::Listed::ePlainFile);
    EXPECT_EQ(context.findInListing("c.json"), LumarekDataModel::LoadContext::Listed::eAbsent);
}

TEST_F(ListingFolder, Utf8ReadTakesBackslashedPathsAndRefusesWhatIsNoRegularFile)
{
    file("\xC3\xA9.json");
    fs::create_directory(path_ / "sub");
    std::string backslashed = text() + "\\\xC3\xA9.json";
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    std::string content;
    ASSERT_TRUE(Ks::OS::readFileUtf8(backslashed, content));
    EXPECT_EQ(content, "{}");
    for (const std::string& refused : {text() + "/sub", text() + "/missing.json", std::string()}) {
        // Set anew for each path: unlike the failed listing, which clears its output, a failed
        // read must leave the caller's text as it was.
        content = "kept";
        EXPECT_FALSE(Ks::OS::readFileUtf8(refused, content)) << refused;
        EXPECT_EQ(content, "kept");
    }
}

TEST(TextEncodingThroughWide, GivesUtf8BackAsItIsAndMendsTheRest)
{
    // In the last case two bytes of an unfinished three-byte sequence give one U+FFFD, not two. A
    // hex escape takes in every hex digit after it, so a letter from a to f directly behind one
    // would change the byte.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"a\xFFz", "a\xEF\xBF\xBDz"},
        {"\xE2\x82z", "\xEF\xBF\xBDz"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ks::OS::utf8ThroughWide(c.first), c.second) << c.first;
    }
}

} // namespace
