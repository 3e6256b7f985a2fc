/*
 * Lets eight threads ask the type registry for objects at the same moment and counts hits and
 * misses, so that a thread which saw a half-built registry would shift the totals.
 */
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/classes/LumarekClasses.h"
#include "datamodel/core/TypeRegistry.h"

using namespace LumarekDataModel;

// The registry of this process is built by whichever of the threads gets there first; the others
// wait for it and then only read.
TEST(TypeRegistryConcurrency, ThreadsThatCreateObjectsAtOnceAllGetThem)
{
    // Four known names in mixed case and one unknown, so both outcomes occur in each round.
    const std::vector<std::string> names = {"ForceLoad", "meshfield", "APPLICATIONDATA", "Sphere", "NoSuchClass"};
    constexpr int threadCount = 8;
    std::atomic<int> ready{0};
    std::atomic<int> created{0};
    std::atomic<int> missing{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&] {
            ready.fetch_add(1);
            // Holds a thread back until the last one has started; otherwise an early thread could
            // finish the first use alone.
            while (ready.load() < threadCount) {
                std::this_thread::yield();
            }
            for (int round = 0; round < 50; ++round) {
                for (const std::string& name : names) {
                    std::shared_ptr<LumarekUniqueObject> object = TypeRegistry::createObject(name);
                    (object ? created : missing).fetch_add(1);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        // The threads use the locals by reference, so they must end before these are read or
        // destroyed.
        thread.join();
    }
    // 8 threads, 50 rounds and 4 known names give 1600 objects; the unknown name gives 400 misses.
    EXPECT_EQ(created.load(), threadCount * 50 * 4);
    EXPECT_EQ(missing.load(), threadCount * 50);
}
