// Many threads keeping and printing unknown names at once: one number per text per class, and
// every text once handed out stays readable.

#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "datamodel/enums/LumarekEnums.h"

namespace LumarekDataModel {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 300;

struct Kept {
    uint32_t value;
    const char* text; // as returned by toString(true) at once
    std::string expected;
};

struct ThreadResult {
    std::vector<Kept> kept;
    std::map<std::string, uint32_t> shared; // shared text -> number this thread saw
    bool readsOk = true;
};

ThreadResult work(int thread, std::shared_future<void> start)
{
    ThreadResult result;
    start.wait();
    for (int i = 0; i < kRounds; ++i) {
        // A text of this thread's own, one that every thread keeps, and a read of a known name.
        SolveStateType own;
        const std::string ownText = "T" + std::to_string(thread) + "-" + std::to_string(i);
        own.fromString(ownText.c_str(), true);
        result.kept.push_back({own.value, own.toString(true), ownText});

        LoadType shared;
        const std::string sharedText = "Shared" + std::to_string(i % 50);
        shared.fromString(sharedText.c_str(), true);
        result.shared[sharedText] = shared.value;
        result.kept.push_back({shared.value, shared.toString(true), sharedText});

        MeshFieldType known;
        if (!known.fromString("surface", true) || known.value != 30017u)
            result.readsOk = false;

        // Print earlier kept values while others keep growing the lists.
        const Kept& earlier = result.kept[static_cast<std::size_t>(i) / 2];
        const SolveStateType again(earlier.value);
        const LoadType againLoad(earlier.value);
        const char* printed = earlier.expected[0] == 'T' ? again.toString(true) : againLoad.toString(true);
        if (earlier.expected != printed)
            result.readsOk = false;
    }
    return result;
}

TEST(EnumRegistryConcurrency, ManyThreadsKeepAndPrintAtOnce)
{
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    std::vector<std::future<ThreadResult>> futures;
    for (int t = 0; t < kThreads; ++t)
        futures.push_back(std::async(std::launch::async, work, t, start));
    go.set_value();

    std::vector<ThreadResult> results;
    for (auto& f : futures)
        results.push_back(f.get());

    std::set<uint32_t> ownNumbers;
    std::map<std::string, uint32_t> sharedNumbers;
    for (const ThreadResult& r : results) {
        EXPECT_TRUE(r.readsOk);
        for (const Kept& k : r.kept) {
            // The pointer handed out during the run still holds its text.
            ASSERT_STREQ(k.text, k.expected.c_str());
            if (k.expected[0] == 'T') {
                EXPECT_STREQ(SolveStateType(k.value).toString(true), k.expected.c_str());
                ownNumbers.insert(k.value);
            }
        }
        for (const auto& [text, number] : r.shared) {
            auto [it, inserted] = sharedNumbers.emplace(text, number);
            EXPECT_EQ(it->second, number) << text << " got two numbers";
            (void)inserted;
        }
    }
    // Distinct texts got distinct consecutive numbers above the largest value.
    ASSERT_EQ(ownNumbers.size(), static_cast<std::size_t>(kThreads * kRounds));
    EXPECT_EQ(*ownNumbers.begin(), 301u);
    EXPECT_EQ(*ownNumbers.rbegin(), 300u + kThreads * kRounds);
    std::set<uint32_t> sharedDistinct;
    for (const auto& [text, number] : sharedNumbers) {
        sharedDistinct.insert(number);
        EXPECT_STREQ(LoadType(number).toString(true), text.c_str());
    }
    EXPECT_EQ(sharedDistinct.size(), 50u);
    EXPECT_EQ(*sharedDistinct.begin(), 25u);
    EXPECT_EQ(*sharedDistinct.rbegin(), 74u);
}

} // namespace
} // namespace LumarekDataModel
