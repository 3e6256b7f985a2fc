// Work shared out among threads: every share runs once, with threads or without.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "datamodel/core/WorkerThreads.h"

namespace {

using LumarekDataModel::runShares;
using LumarekDataModel::WorkerThreads;

// Runs runShares over several share counts, with its threaded flag on and off, and checks how
// often and on which thread each share ran. A second test drives WorkerThreads directly, where the
// caller must combine runUnstarted with join to cover shares 1 and up.
struct Case {
    std::size_t shares;
    bool threaded;
};

class Shares : public ::testing::TestWithParam<Case> {};

TEST_P(Shares, EachRunsOnceAndShareZeroOnTheCallingThread)
{
    const Case c = GetParam();
    std::vector<std::atomic<int>> runs(c.shares);
    // Plain ids need no atomics because each share writes only its own slot. They are read after
    // runShares returns, so it must have finished every share by then.
    std::vector<std::thread::id> ranOn(c.shares);
    runShares(c.shares, [&](std::size_t share) {
        ++runs[share];
        ranOn[share] = std::this_thread::get_id();
    }, c.threaded);
    for (std::size_t share = 0; share < c.shares; ++share) {
        EXPECT_EQ(runs[share].load(), 1) << share;
    }
    if (c.shares > 0) {
        EXPECT_EQ(ranOn[0], std::this_thread::get_id());
    }
    if (!c.threaded) {
        for (const std::thread::id id : ranOn) {
            EXPECT_EQ(id, std::this_thread::get_id());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Shares,
                         ::testing::Values(Case{0, true}, Case{1, true}, Case{2, true}, Case{16, true},
                                           Case{16, false}));

// Shares that got no thread are the calling thread's to run; those that did are not run again.
TEST(WorkerThreads, RunUnstartedRunsOnlyWhatNoThreadTook)
{
    constexpr std::size_t kShares = 6;
    std::vector<std::atomic<int>> runs(kShares);
    {
        WorkerThreads workers(kShares, [&](std::size_t share) { ++runs[share]; });
        workers.runUnstarted();
        workers.join();
        // With 6 shares at most 5 threads may start. A smaller number also passes, since
        // runUnstarted takes up the rest.
        EXPECT_LE(workers.started(), kShares - 1);
    }
    EXPECT_EQ(runs[0].load(), 0) << "share 0 is the caller's own";
    for (std::size_t share = 1; share < kShares; ++share) {
        EXPECT_EQ(runs[share].load(), 1) << share;
    }
}

} // namespace
