/*
 * Runs FileCache and MorvaneManager::get from several threads at once and checks what the threads
 * saw. In the cache test, writers replace entries under a few shared keys while readers poll them;
 * mismatches go into an atomic counter that is asserted after the joins. The manager test releases
 * its waiting threads together and compares the addresses they got.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Server/Morvane/FileCache.h"
#include "Server/Morvane/MorvaneManager.h"
#include "testing/HostControls.h"
#include "testing/LogCapture.h"

namespace {

using Ka::Morvane::FileCache;
using Ks::MorvaneSDK::FileLink;

// Every link a writer registers has a checksum derived from its path, so a reader can tell a torn
// or mixed-up entry from a whole one.
std::string checksumFor(const std::wstring& path) { return "md5-of-" + std::to_string(std::hash<std::wstring>{}(path)); }

TEST(FileCacheConcurrency, WritersAndReadersOnSharedKeysSeeOnlyWholeEntries)
{
    MorvaneTesting::ScopedTemporaryDirectory temporary;
    MorvaneTesting::LogCapture log;
    FileCache cache;

    constexpr int kWriters = 6;
    constexpr int kReaders = 3;
    constexpr int kRounds = 300;
    const std::vector<std::wstring> keys{L"J+S+eThumbnail+1", L"J+S+ePreview+1", L"J+S+eOutput+1", L"J+S+eBrep+1"};

    std::atomic<int> torn{0};
    std::atomic<bool> writing{true};
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            for (int round = 0; round < kRounds; ++round) {
                // Writers start at different keys but collide: in round 0, writers 0 and 4 both
                // take keys[0]. A writer returns to a key 4 rounds later, when round % 5 has
                // changed, so it brings a different path.
                const std::wstring& key = keys[static_cast<std::size_t>(round + w) % keys.size()];
                // Paths that do not exist: replacing them deletes nothing on disk.
                const std::wstring path = L"/nonexistent/w" + std::to_wstring(w) + L"-" + std::to_wstring(round % 5);
                cache.addFileWithReplace(key, FileLink{path, checksumFor(path)});
                const FileLink seen = cache.getFile(key);
                // This writer has just filled the key and nothing here removes entries, so an
                // empty link is also an error.
                if (seen.path.empty() || seen.checksum != checksumFor(seen.path)) {
                    ++torn;
                }
            }
        });
    }
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&] {
            while (writing.load()) {
                for (const std::wstring& key : keys) {
                    const FileLink seen = cache.getFile(key);
                    // A reader may look before the first write, so an empty link is allowed here.
                    if (!seen.path.empty() && seen.checksum != checksumFor(seen.path)) {
                        ++torn;
                    }
                }
            }
        });
    }
    for (int w = 0; w < kWriters; ++w) {
        threads[static_cast<std::size_t>(w)].join();
    }
    // The writers fill the first kWriters slots and are joined first, which keeps the readers
    // polling for as long as anything is written. Joining a reader before this store would wait
    // forever.
    writing.store(false);
    for (std::size_t t = kWriters; t < threads.size(); ++t) {
        threads[t].join();
    }

    EXPECT_EQ(torn.load(), 0);
    for (const std::wstring& key : keys) {
        const FileLink last = cache.getFile(key);
        EXPECT_FALSE(last.path.empty());
        EXPECT_EQ(last.checksum, checksumFor(last.path));
    }
    // Replaced paths that were missing on disk must not be logged as failed removals.
    EXPECT_TRUE(log.lines().empty());
}

TEST(ManagerConcurrency, FirstGetFromSeveralThreadsBuildsOneManager)
{
    MorvaneTesting::ScopedTemporaryDirectory temporary;
    constexpr int kThreads = 8;
    std::vector<Ka::Morvane::MorvaneManager*> seen(kThreads, nullptr);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Holds the threads until all are created, so that their calls to get() overlap as
            // much as possible.
            while (!go.load()) {
                std::this_thread::yield();
            }
            // Each thread writes its own slot of a vector sized beforehand, so no lock is needed.
            seen[static_cast<std::size_t>(t)] = &Ka::Morvane::MorvaneManager::get();
        });
    }
    go.store(true);
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (Ka::Morvane::MorvaneManager* manager : seen) {
        EXPECT_EQ(manager, seen[0]);
    }
}

} // namespace
