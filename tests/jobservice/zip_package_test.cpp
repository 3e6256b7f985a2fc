/*
 * Writes archives with ZipPackage into temporary folders and reads them back through
 * readZipEntries, libzip or the raw bytes. A package is created for a target path, takes parts
 * through its root folder and is written by a single save. Part files are needed again at save
 * time, so several tests change or remove them between adding and saving. Other tests cover part
 * sizes, header fields, permissions, refused names and files reached through links. The tests rely
 * on POSIX calls for process ids, FIFOs and links.
 */
#include "platform/os/TextEncoding.h"
#include "platform/zip/ZipPackage.h"
#include "testing/jobservice/ZipInspect.h"

#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using MorvaneTesting::readZipEntries;

// Owns a new folder and deletes it with all its contents when the scope ends, so files that a test
// needs must not outlive this object.
class TempFolder {
public:
    TempFolder()
    {
        static std::atomic<int> counter{0};
        // The process id keeps test runs going on at the same time apart, the counter keeps apart
        // the folders within one run.
        path_ = fs::temp_directory_path()
            / ("zip_package_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        fs::create_directories(path_);
    }
    ~TempFolder()
    {
        // With an error code, remove_all reports failure instead of throwing, which a destructor
        // must not do.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    std::wstring wide(const std::string& name) const { return Ks::OS::utf8ToWide((path_ / name).string()); }
    void write(const std::string& name, const std::string& bytes) const
    {
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before the caller goes on. Folders within the name must already exist, as
        // opening the stream does not create them.
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }

private:
    fs::path path_;
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes each part as a file of the folder and packs them, in order, into the folder's "out.zip".
void packParts(const TempFolder& folder, const std::vector<std::pair<std::string, std::string>>& parts)
{
    Ks::Status status;
    auto package = Ks::ZipPackage::create(folder.wide("out.zip"), status);
    // A failed ASSERT returns from this function only, and the test would carry on. Callers wrap
    // the call in ASSERT_NO_FATAL_FAILURE for that reason.
    ASSERT_TRUE(package);
    for (const auto& part : parts) {
        folder.write(part.first, part.second);
        ASSERT_NE(package->getRoot()->createPartFromFile(folder.wide(part.first), Ks::OS::utf8ToWide(part.first)),
                  nullptr);
    }
    ASSERT_TRUE(package->save(status)) << status.message();
}

TEST(ZipPackageTest, WritesFilesUnderTheirPartNames)
{
    TempFolder folder;
    // The length is given because the literal has a zero byte after "PNG"; without it the string
    // would end after 4 bytes instead of 12.
    const std::string binary("\x89PNG\0\x01\xff tail", 12);
    folder.write("data.FILE.json", "{\"a\":1}");
    folder.write("project.json", binary);
    folder.write("Größe.file.lmk", "umlaut");

    Ks::Status status;
    auto package = Ks::ZipPackage::create(folder.wide("out.zip"), status);
    ASSERT_TRUE(package);
    ASSERT_TRUE(status.isOk());
    Ks::ZipFolder* root = package->getRoot();
    ASSERT_NE(root, nullptr);
    for (const char* name : {"data.FILE.json", "project.json", "Größe.file.lmk"}) {
        EXPECT_NE(root->createPartFromFile(folder.wide(name), Ks::OS::utf8ToWide(name)), nullptr) << name;
    }
    EXPECT_TRUE(package->save(status));
    EXPECT_TRUE(status.isOk()) << status.message();

    const auto entries = readZipEntries(folder.wide("out.zip"));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    // Entries are expected in the order in which the parts were added, so they can be checked by
    // index.
    EXPECT_EQ((*entries)[0].name, "data.FILE.json");
    EXPECT_EQ((*entries)[0].bytes, "{\"a\":1}");
    EXPECT_EQ((*entries)[1].name, "project.json");
    EXPECT_EQ((*entries)[1].bytes, binary);
    EXPECT_EQ((*entries)[2].name, "Größe.file.lmk");
    EXPECT_EQ((*entries)[2].bytes, "umlaut");
}

// One compressor serves every part in turn: each part must come back whole, whatever its size
// against the compressor's buffers, and after parts of every other size.
TEST(ZipPackageTest, PartsOfEverySizeAroundTheCompressorsBuffersReadBackWhole)
{
    TempFolder folder;
    // The fixed seed gives the same bytes on each run, so a failure can be repeated. Unsigned
    // arithmetic wraps, which the generator depends on.
    std::uint32_t noise = 12345;
    const auto bytesOf = [&noise](std::size_t size, bool repetitive) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            noise = noise * 1103515245u + 12345u;
            // Noise hardly compresses while the repeating "abcdefg" shrinks to very little, so the
            // compressor's output is tried both large and small. The noise takes the top byte
            // because the low bits of such a generator repeat after short periods.
            bytes[i] = repetitive ? static_cast<char>('a' + i % 7) : static_cast<char>(noise >> 24);
        }
        return bytes;
    };
    // Sizes one below, at and one above 65536 are followed by an empty part, then by one of
    // 4194304 bytes that turns from noise to repetition, then by a tiny one. State left over from
    // one part would damage the next.
    const std::vector<std::pair<std::string, std::string>> parts = {
        {"a.empty", ""},
        {"b.one", "x"},
        {"c.below", bytesOf(65535, false)},
        {"d.exact", bytesOf(65536, true)},
        {"e.above", bytesOf(65537, false)},
        {"f.empty", ""},
        {"g.large", bytesOf(3u << 20, false) + bytesOf(1u << 20, true)},
        {"h.small", "{\"a\":1}"},
    };
    ASSERT_NO_FATAL_FAILURE(packParts(folder, parts));

    const auto entries = readZipEntries(folder.wide("out.zip"));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ((*entries)[i].name, parts[i].first);
        // Compared inside EXPECT_TRUE so that a mismatch prints the part's name and not megabytes
        // of bytes.
        EXPECT_TRUE((*entries)[i].bytes == parts[i].second) << parts[i].first;
    }
    // The checksums and methods recorded in the archive, which unzip checks.
    int code = 0;
    zip_t* archive = zip_open((folder.path() / "out.zip").c_str(), ZIP_RDONLY, &code);
    ASSERT_NE(archive, nullptr);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(archive, i, 0, &stat), 0);
        const std::string& bytes = parts[i].second;
        // The checksum is computed afresh from the source bytes, so a wrong value in the archive
        // shows even where the unpacked data is right.
        EXPECT_EQ(stat.crc, crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())))
            << parts[i].first;
        // An empty part is expected to be stored, any other to be deflated.
        EXPECT_EQ(stat.comp_method, bytes.empty() ? ZIP_CM_STORE : ZIP_CM_DEFLATE) << parts[i].first;
    }
    zip_discard(archive);
}

// Reads `width` bytes, at most 4, with the least significant first; the caller makes sure they lie
// within the string. For the bytes 34 12 (hex) and width 2 the loop takes 12 first, then shifts it
// and adds 34, giving 0x1234. The cast to unsigned char keeps bytes from 0x80 up from being
// sign-extended over the higher bits.
std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int width)
{
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// Each entry's header is finished after its data is written, also where the archive is megabytes
// long and the header lies well before the data's end: walked from the start, every local header
// must agree with the directory, and the parts must come from their own folders when the parts'
// folders alternate. The archive replaces a file that was there before.
TEST(ZipPackageTest, LocalHeadersAgreeWithTheDirectoryInALargeArchive)
{
    TempFolder folder;
    // The folder has to exist before packParts writes the "other/" parts, because
    // TempFolder::write does not create it.
    fs::create_directories(folder.path() / "other");
    folder.write("out.zip", "an old file in the archive's place");
    std::uint32_t noise = 777;
    const auto noiseOf = [&noise](std::size_t size) {
        std::string bytes(size, '\0');
        for (char& byte : bytes) {
            noise = noise * 1103515245u + 12345u;
            byte = static_cast<char>(noise >> 24);
        }
        return bytes;
    };
    std::vector<std::pair<std::string, std::string>> parts;
    for (int i = 0; i < 300; ++i) {
        // Every third part goes into "other/" and the name's length varies with i, so header
        // lengths differ: i = 4 gives "other/4nnnn.part".
        const std::string file = (i % 3 == 1 ? "other/" : "") + std::to_string(i) + std::string(i % 17, 'n') + ".part";
        // The size comes from the generator's state after the previous part and lies between 1 and
        // 40000, so no part is empty. For the first part, 777 >> 8 is 3 and the size is 4.
        parts.emplace_back(file, noiseOf(1 + (noise >> 8) % 40000));
    }
    ASSERT_NO_FATAL_FAILURE(packParts(folder, parts));

    const std::string archiveBytes = readFile(folder.path() / "out.zip");
    // Guards the test's own premise: the archive must really exceed 4 MiB (4194304 bytes) for the
    // headers to lie far before the end of the data.
    ASSERT_GT(archiveBytes.size(), std::size_t(4) << 20);
    int code = 0;
    // ZIP_CHECKCONS makes libzip run additional consistency checks while opening, so an archive
    // with contradictory headers may already fail here.
    zip_t* archive = zip_open((folder.path() / "out.zip").c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    ASSERT_NE(archive, nullptr) << code;
    // Offset of the current local header. The walk takes nothing from the directory but the
    // compressed size, and so works only if the entries follow each other without gaps in
    // directory order.
    std::size_t at = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(parts[i].first);
        zip_stat_t stat;
        ASSERT_EQ(zip_stat_index(archive, i, 0, &stat), 0);
        // A local header has 30 fixed bytes before the name; they must all be there before the
        // fields are read.
        ASSERT_LE(at + 30, archiveBytes.size());
        ASSERT_EQ(archiveBytes.compare(at, 4, "PK\x03\x04"), 0);
        // In the ZIP local header the checksum is at offset 14, the compressed size at 18, the
        // full size at 22, the name length at 26 and the extra field's length at 28. The first
        // three are known only after the data has been compressed, so they show whether the header
        // was completed afterwards.
        EXPECT_EQ(littleEndian(archiveBytes, at + 14, 4), stat.crc);
        EXPECT_EQ(littleEndian(archiveBytes, at + 18, 4), stat.comp_size);
        EXPECT_EQ(littleEndian(archiveBytes, at + 22, 4), stat.size);
        const std::uint32_t nameLength = littleEndian(archiveBytes, at + 26, 2);
        EXPECT_EQ(archiveBytes.substr(at + 30, nameLength), parts[i].first);
        // Steps over the header, name, extra field and data. After the first part, "0.part" with 6
        // characters, the next header is expected at 36 plus the extra field's length and the
        // compressed size.
        at += 30 + nameLength + littleEndian(archiveBytes, at + 28, 2) + stat.comp_size;
    }
    zip_discard(archive);
    const auto entries = readZipEntries(folder.wide("out.zip"));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EXPECT_TRUE((*entries)[i].bytes == parts[i].second) << parts[i].first;
    }
}

TEST(ZipPackageTest, EmptyPackageIsTheTwentyTwoByteEmptyArchiveEvenOverAnOldFile)
{
    TempFolder folder;
    // The old content is longer than the new archive, so writing over it without cutting it off
    // would leave a tail that the exact comparison below catches.
    folder.write("old.zip", "not a zip at all, and longer than twenty-two bytes");
    for (const char* name : {"new.zip", "old.zip"}) {
        SCOPED_TRACE(name);
        Ks::Status status;
        auto package = Ks::ZipPackage::create(folder.wide(name), status);
        ASSERT_TRUE(package);
        ASSERT_NE(package->getRoot(), nullptr);
        EXPECT_TRUE(package->save(status));
        EXPECT_TRUE(status.isOk());

        // An archive without entries is just the end-of-directory record: its 4-byte signature and
        // 18 zero bytes, as all its counts, sizes and offsets are 0.
        const std::string expected = std::string("PK\x05\x06", 4) + std::string(18, '\0');
        EXPECT_EQ(readFile(folder.path() / name), expected);
        const auto entries = readZipEntries(folder.wide(name));
        ASSERT_TRUE(entries);
        EXPECT_TRUE(entries->empty());
    }
    // Saving must leave no file of this name beside the finished archive.
    EXPECT_FALSE(fs::exists(folder.path() / "new.zip.partial"));
}

// As libzip's own archives, an archive written over a file keeps that file's permissions, with
// parts or without.
TEST(ZipPackageTest, AnArchiveWrittenOverAFileKeepsItsPermissions)
{
    TempFolder folder;
    folder.write("part.json", "{}");
    for (const bool withPart : {true, false}) {
        SCOPED_TRACE(withPart ? "with a part" : "without parts");
        const fs::path target = folder.path() / "owner-only.zip";
        folder.write("owner-only.zip", "");
        // Read and write for the owner alone is narrower than what a new file gets under the usual
        // umask, so an archive that replaced the file without taking over its permissions would be
        // noticed.
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
        Ks::Status status;
        auto package = Ks::ZipPackage::create(folder.wide("owner-only.zip"), status);
        ASSERT_TRUE(package);
        if (withPart) {
            ASSERT_NE(package->getRoot()->createPartFromFile(folder.wide("part.json"), L"part.json"), nullptr);
        }
        ASSERT_TRUE(package->save(status));
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        fs::remove(target);
    }
}

TEST(ZipPackageTest, CreateFailsWhereNoArchiveCanBeWritten)
{
    TempFolder folder;
    fs::create_directories(folder.path() / "sub");
    // In turn: a path in a folder that does not exist, a path that is itself a folder, and an
    // empty path. The failure has to come from create, before any part is added.
    for (const std::wstring& path : {folder.wide("missing/out.zip"), folder.wide("sub"), std::wstring()}) {
        Ks::Status status;
        EXPECT_FALSE(Ks::ZipPackage::create(path, status));
        EXPECT_FALSE(status.isOk());
        EXPECT_FALSE(status.message().empty());
    }
}

TEST(ZipPackageTest, RefusedPartsLeaveTheOthersIntact)
{
    TempFolder folder;
    folder.write("good.file", "good");
    fs::create_directories(folder.path() / "dir.file");
    Ks::Status status;
    auto package = Ks::ZipPackage::create(folder.wide("out.zip"), status);
    ASSERT_TRUE(package);
    Ks::ZipFolder* root = package->getRoot();
    ASSERT_NE(root->createPartFromFile(folder.wide("good.file"), L"good.file"), nullptr);

    struct Case
    {
        std::wstring file;
        std::wstring name;
    };
    // In the last three cases the file itself is fine and only the part name is refused: empty,
    // leading out of the archive with "..", or absolute.
    const Case refused[] = {
        {folder.wide("absent.file"), L"absent.file"}, // no such file
        {folder.wide("dir.file"), L"dir.file"},       // a folder
        {folder.wide("good.file"), L"good.file"},     // name taken
        {folder.wide("good.file"), L""},
        {folder.wide("good.file"), L"../good.file"},
        {folder.wide("good.file"), L"/good.file"},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(root->createPartFromFile(c.file, c.name), nullptr) << Ks::OS::wideToUtf8(c.name);
    }
    // A refused part must not spoil the package: the save succeeds with the one part accepted
    // before the refusals.
    EXPECT_TRUE(package->save(status));
    const auto entries = readZipEntries(folder.wide("out.zip"));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].name, "good.file");
}

TEST(ZipPackageTest, SavesOnceAndAnUnsavedPackageWritesNothing)
{
    TempFolder folder;
    folder.write("a.file", "a");
    {
        // The inner scope destroys the package with a part added but no save, and no archive may
        // appear.
        Ks::Status status;
        auto package = Ks::ZipPackage::create(folder.wide("discarded.zip"), status);
        ASSERT_TRUE(package);
        package->getRoot()->createPartFromFile(folder.wide("a.file"), L"a.file");
    }
    EXPECT_FALSE(fs::exists(folder.path() / "discarded.zip"));

    Ks::Status status;
    auto package = Ks::ZipPackage::create(folder.wide("once.zip"), status);
    ASSERT_TRUE(package->save(status));
    // The first save ends the package's use: a second one fails and sets the status, and further
    // parts are refused with a null pointer.
    EXPECT_FALSE(package->save(status));
    EXPECT_FALSE(status.isOk());
    EXPECT_EQ(package->getRoot()->createPartFromFile(folder.wide("a.file"), L"a.file"), nullptr);
}

TEST(ZipPackageTest, SaveFailsWhenAPartsFileVanished)
{
    TempFolder folder;
    folder.write("a.file", "a");
    Ks::Status status;
    auto package = Ks::ZipPackage::create(folder.wide("out.zip"), status);
    ASSERT_NE(package->getRoot()->createPartFromFile(folder.wide("a.file"), L"a.file"), nullptr);
    // The part was accepted while its file existed; removing the file now means the failure can
    // only surface in save, which must then leave no archive behind.
    fs::remove(folder.path() / "a.file");
    EXPECT_FALSE(package->save(status));
    EXPECT_FALSE(status.isOk());
    EXPECT_FALSE(fs::exists(folder.path() / "out.zip"));
}

// Parts of a folder others may write: only regular files reached beneath the folder with no link
// on the way are taken, and the open file is checked again when the archive is written.
TEST(ZipPackageTest, FolderFilesArePackedOnlyAsRegularFilesReachedWithoutALink)
{
    TempFolder outside;
    outside.write("secret", "secret bytes");
    TempFolder folder;
    folder.write("plain.file", "plain");
    fs::create_directories(folder.path() / "sub");
    folder.write("sub/inner.file", "inner");
    // This link points to a file that is itself accepted below, so it must be refused for being a
    // link and not for where it leads.
    fs::create_symlink("plain.file", folder.path() / "link-in.file");
    fs::create_symlink(outside.path() / "secret", folder.path() / "link-out.file");
    // Reaches the same inner.file that is accepted as "sub/inner.file", so links have to be
    // noticed in the folders along the path as well as at its end.
    fs::create_directory_symlink("sub", folder.path() / "sub-link");
    // An ordinary open of a FIFO for reading waits for a writer, so code that opened this one
    // carelessly would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((folder.path() / "fifo.file").c_str(), 0600), 0);
    const std::wstring root = Ks::OS::utf8ToWide(folder.path().string());

    Ks::Status status;
    auto package = Ks::ZipPackage::create(outside.wide("out.zip"), status);
    ASSERT_TRUE(package);
    Ks::ZipFolder* zipRoot = package->getRoot();
    ASSERT_NE(zipRoot->createPartFromFolderFile(root, L"plain.file", L"plain.file"), nullptr);
    ASSERT_NE(zipRoot->createPartFromFolderFile(root, L"sub/inner.file", L"inner.file"), nullptr);
    // "sub/../plain.file" would resolve to an accepted file and is still refused, so ".." is not
    // allowed anywhere in the path, even when the result stays inside the folder.
    const wchar_t* const refused[] = {L"link-in.file", L"link-out.file", L"sub-link/inner.file", L"fifo.file",
                                      L"sub", L"missing.file", L"../secret", L"sub/../plain.file", L"", L"/etc/passwd"};
    for (const wchar_t* relative : refused) {
        // No part ever gets the name "refused.file", so a null result cannot come from a name
        // already taken.
        EXPECT_EQ(zipRoot->createPartFromFolderFile(root, relative, L"refused.file"), nullptr)
            << Ks::OS::wideToUtf8(relative);
    }
    ASSERT_TRUE(package->save(status));
    const auto entries = readZipEntries(outside.wide("out.zip"));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].name, "plain.file");
    EXPECT_EQ((*entries)[0].bytes, "plain");
    EXPECT_EQ((*entries)[1].name, "inner.file");
    EXPECT_EQ((*entries)[1].bytes, "inner");
}

TEST(ZipPackageTest, AFolderFileSwappedForALinkBeforeTheSaveFailsTheSave)
{
    TempFolder outside;
    outside.write("secret", "secret bytes");
    struct Case {
        const char* relative;
        const char* swapped; // the entry replaced by a link to the secret, or by a link to its folder
        bool folderLink;
    };
    // The cases swap a file at the top, a file in a subfolder, and the subfolder itself. In the
    // third the part's own name stays the same and only the folder above it becomes a link.
    const Case cases[] = {
        {"a.file", "a.file", false},
        {"sub/a.file", "sub/a.file", false},
        {"sub/a.file", "sub", true},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        fs::create_directories(folder.path() / "sub");
        folder.write(c.relative, "inside");
        Ks::Status status;
        auto package = Ks::ZipPackage::create(outside.wide("out.zip"), status);
        // The part is added while everything is still a regular file, so it must be accepted; the
        // swap comes between this check and the save.
        ASSERT_NE(package->getRoot()->createPartFromFolderFile(Ks::OS::utf8ToWide(folder.path().string()),
                                                               Ks::OS::utf8ToWide(c.relative), L"a.file"),
                  nullptr)
            << c.relative;
        fs::remove_all(folder.path() / c.swapped);
        if (c.folderLink) {
            // Puts a regular file of the same name behind the folder link, so "sub/a.file" still
            // opens. The save therefore cannot fail merely because the file is missing.
            outside.write("a.file", "secret bytes");
            fs::create_directory_symlink(outside.path(), folder.path() / c.swapped);
        } else {
            fs::create_symlink(outside.path() / "secret", folder.path() / c.swapped);
        }
        EXPECT_FALSE(package->save(status)) << c.swapped;
        // The archive would go to the folder shared by all cases, so its absence here also means
        // that the next case starts without one.
        EXPECT_FALSE(fs::exists(outside.path() / "out.zip")) << c.swapped;
    }
}

} // namespace
