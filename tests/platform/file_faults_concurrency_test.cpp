/*
 * Runs file writes on several threads under the fault control, first only watched, then with one
 * operation set to fail. The cost of a single write is measured first, and the expected totals are
 * multiples of it, so the test does not depend on how many operations a write takes.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/os/FileFaults.h"
#include "platform/os/FileSystem.h"
#include "tests/core/TempFolder.h"

namespace {

namespace Faults = Ks::OS::FileFaults;

// The writer's threads write files side by side: the control counts each operation of each once,
// and the one it fails is one operation of one thread.
TEST(FileFaultsAcrossThreads, EveryOperationIsCountedOnceAndOnlyTheNthFails)
{
    TempFolder folder;
    Faults::watch();
    ASSERT_TRUE(Ks::OS::writeFile(std::filesystem::path(folder.file("one.json")).wstring(), "x"));
    const std::uint64_t perFile = Faults::operationCount();
    Faults::reset();

    constexpr int kThreads = 4;
    constexpr int kFiles = 50;
    const auto writeAll = [&folder](std::vector<int>& failed) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // Takes t by value, as the loop changes it. Each thread adds only to its own element
            // of failed, so the vector needs no lock, and join makes the counts visible to the
            // reader.
            threads.emplace_back([&folder, &failed, t] {
                for (int i = 0; i < kFiles; ++i) {
                    const std::string name = "t" + std::to_string(t) + "-" + std::to_string(i) + ".json";
                    if (!Ks::OS::writeFile(std::filesystem::path(folder.file(name)).wstring(), "x")) {
                        ++failed[static_cast<std::size_t>(t)];
                    }
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    };

    std::vector<int> failed(kThreads, 0);
    Faults::watch();
    writeAll(failed);
    EXPECT_EQ(Faults::operationCount(), perFile * kThreads * kFiles);
    EXPECT_EQ(Faults::operations().size(), perFile * kThreads * kFiles);
    EXPECT_FALSE(Faults::anyFailed());
    EXPECT_EQ(failed, std::vector<int>(kThreads, 0));

    failed.assign(kThreads, 0);
    // With 3 operations per file this would be operation 150 of 600: well inside the run, on
    // whichever thread reaches it.
    Faults::failAt(perFile * kFiles);
    writeAll(failed);
    int failures = 0;
    for (int count : failed) {
        failures += count;
    }
    // One failed operation must spoil one write only, whichever thread it hits.
    EXPECT_EQ(failures, 1);
    std::uint64_t notExecuted = 0;
    for (const Faults::OperationRecord& record : Faults::operations()) {
        notExecuted += record.executed ? 0 : 1;
    }
    EXPECT_EQ(notExecuted, 1u);
    Faults::reset();
}

} // namespace
