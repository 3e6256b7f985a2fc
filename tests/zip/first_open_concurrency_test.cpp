// The first archives a process writes, created on several threads at once. Alone in its program:
// what it shows happens only before the process has opened any archive.

#include <zip.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include "platform/os/TextEncoding.h"
#include "platform/zip/ZipPackage.h"
#include "testing/HostControls.h"
#include "testing/jobservice/ZipInspect.h"

namespace {

// Holds, once and when armed, the thread that makes libzip build its list of the commands a
// source must answer to be written. libzip builds that list only on its first zip_open_from_source,
// after it has set the list for reading and before it sets this one.
class WriteCommandsHold
{
public:
    void arm() { armed_.store(true); }

    // The held thread's side: waits for release (bounded, so a failed test cannot hang).
    void holdOnce()
    {
        if (!armed_.exchange(false)) {
            return;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        held_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, kBound, [this] { return released_; });
    }

    // True once a thread is held; false when `done` came first.
    bool waitUntilHeldOr(const std::atomic<bool>& done)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, kBound, [&] { return held_ || done.load(); });
        return held_;
    }

    void notify()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        changed_.notify_all();
    }

    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    static constexpr std::chrono::seconds kBound{60};

    std::atomic<bool> armed_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool released_ = false;
};

// Constant-initialised, so libzip may already call through here while the libraries load.
std::atomic<WriteCommandsHold*> gHold{nullptr};

bool isLibzipWriteList(const std::vector<int>& commands)
{
    static const std::vector<int> kWriteList = {ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                                ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                                ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE};
    return commands == kWriteList;
}

} // namespace

// Stands in front of libzip's own definition for every caller in the process, libzip included,
// and answers as it does: the bits of the commands listed up to the first negative one.
extern "C" zip_int64_t zip_source_make_command_bitmap(zip_source_cmd_t first, ...)
{
    std::vector<int> commands;
    va_list rest;
    va_start(rest, first);
    for (int command = first; command >= 0; command = va_arg(rest, int)) {
        commands.push_back(command);
    }
    va_end(rest);
    zip_int64_t bitmap = 0;
    for (int command : commands) {
        bitmap |= ZIP_SOURCE_MAKE_COMMAND_BITMASK(command);
    }
    if (WriteCommandsHold* hold = gHold.load(); hold != nullptr && isLibzipWriteList(commands)) {
        hold->holdOnce();
    }
    return bitmap;
}

namespace {

namespace bfs = boost::filesystem;

// Packs the one file into a new archive at `archive`; the status's message, empty on success.
std::string packOneFile(const bfs::path& folder, const bfs::path& archive)
{
    Ks::Status status;
    std::unique_ptr<Ks::ZipPackage> package = Ks::ZipPackage::create(Ks::OS::utf8ToWide(archive.string()), status);
    if (package == nullptr || !status.isOk()) {
        return "create: " + status.message();
    }
    const std::wstring folderText = Ks::OS::utf8ToWide(folder.string());
    if (package->getRoot()->createPartFromFolderFile(folderText, L"part.file.json", L"part.file.json") == nullptr) {
        return "no part";
    }
    if (!package->save(status) || !status.isOk()) {
        return "save: " + status.message();
    }
    return {};
}

// An archive created while another thread's first open of the process is setting libzip up is
// written, not refused as read-only.
TEST(ZipFirstOpenConcurrencyTest, AnArchiveCreatedWhileTheFirstOpenSetsUpTheLibraryIsWritten)
{
    MorvaneTesting::ScratchFolder scratch;
    {
        std::ofstream(scratch.path().string() + "/part.file.json", std::ios::binary) << "part bytes";
    }
    WriteCommandsHold hold;
    gHold.store(&hold);
    hold.arm();

    std::atomic<bool> firstDone{false};
    std::string firstError;
    std::thread first([&] {
        firstError = packOneFile(scratch.path(), scratch.path() / "first.zip");
        firstDone.store(true);
        hold.notify();
    });
    // Where the library was set up before this test, nobody is held and the two run one by one.
    const bool firstHeld = hold.waitUntilHeldOr(firstDone);
    const std::string secondError = packOneFile(scratch.path(), scratch.path() / "second.zip");
    hold.release();
    first.join();
    gHold.store(nullptr);

    SCOPED_TRACE(firstHeld ? "the first open was held while the library was set up" : "nothing was held");
    EXPECT_EQ(secondError, "");
    EXPECT_EQ(firstError, "");
    for (const char* name : {"first.zip", "second.zip"}) {
        const auto entries = MorvaneTesting::readZipEntries(Ks::OS::utf8ToWide((scratch.path() / name).string()));
        ASSERT_TRUE(entries.has_value()) << name;
        ASSERT_EQ(entries->size(), 1u) << name;
        EXPECT_EQ((*entries)[0].name, "part.file.json");
        EXPECT_EQ((*entries)[0].bytes, "part bytes");
    }
}

} // namespace
