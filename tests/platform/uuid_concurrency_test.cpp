/*
 * Makes UUID texts on several threads at the same time and checks that no two are equal.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/Uuid.h"

namespace {

TEST(RandomUuidConcurrency, ThreadsMakingIdsAtOnceNeverShareOne)
{
    constexpr int kThreads = 4;
    constexpr int kIds = 300;
    // Sized before the threads start, so each thread fills its own element and no lock is needed.
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kIds; ++i) {
                made[t].push_back(Ks::OS::createRandomUuid());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::set<std::string> seen;
    for (const auto& ids : made) {
        for (const std::string& id : ids) {
            EXPECT_EQ(id.size(), 36u);
            EXPECT_TRUE(seen.insert(id).second) << id;
        }
    }
    // 4 threads with 300 ids give 1200 distinct texts.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kIds));
}

} // namespace
