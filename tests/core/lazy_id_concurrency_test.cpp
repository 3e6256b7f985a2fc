/*
 * Releases eight threads at once onto a fresh lazy id, twenty times over, and checks that they all
 * read one valid id.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/core/LumarekUniqueId.h"
#include "datamodel/core/ValueConversions.h"

using namespace LumarekDataModel;

// Threads that look at a new lazy id at the same moment all see the one id that gets made.
TEST(LazyUniqueIdConcurrency, FirstLooksFromManyThreadsSeeOneId)
{
    constexpr int threadCount = 8;
    constexpr int rounds = 20;
    for (int round = 0; round < rounds; ++round) {
        const LazyUniqueId id;
        std::atomic<int> ready{0};
        std::vector<std::string> seen(threadCount);
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back([&, t] {
                ready.fetch_add(1);
                // Waiting for the last thread makes the first looks overlap; otherwise an early
                // thread could make the id before the others start.
                while (ready.load() < threadCount) {
                    std::this_thread::yield();
                }
                // Each thread writes its own preallocated element, so no lock is needed, and
                // join() makes the texts readable afterwards.
                seen[t] = id.toString();
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_TRUE(isValidId(seen[0], false, true)) << seen[0];
        EXPECT_EQ(seen[0].size(), 36u);
        for (const std::string& text : seen) {
            EXPECT_EQ(text, seen[0]);
        }
    }
}
