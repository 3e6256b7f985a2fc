/*
 * Spreads numbered shares of work over threads and falls back to the calling thread. runShares
 * starts the threads, runs share 0 itself, then the shares left without a thread, and joins last.
 */
#include "datamodel/core/WorkerThreads.h"

#include <algorithm>
#include <utility>

namespace LumarekDataModel {

WorkerThreads::WorkerThreads(std::size_t count, std::function<void(std::size_t)> work)
    : work_(std::move(work)), count_(count)
{
    try {
        threads_.reserve(count_ > 0 ? count_ - 1 : 0);
        for (std::size_t share = 1; share < count_; ++share) {
            threads_.emplace_back(work_, share);
        }
    } catch (...) {
        // No further thread: the calling thread runs the shares left.
    }
}

void WorkerThreads::runUnstarted()
{
    // Threads take shares in order from 1, so with count 4 and two threads started, only share 3
    // is left.
    for (std::size_t share = threads_.size() + 1; share < count_; ++share) {
        work_(share);
    }
}

void WorkerThreads::join()
{
    for (std::thread& thread : threads_) {
        // Lets join run twice, as it does when the destructor follows an explicit call.
        if (thread.joinable()) {
            thread.join();
        }
    }
}

std::size_t WorkerThreads::hardware() { return std::max<std::size_t>(1, std::thread::hardware_concurrency()); }

void runShares(std::size_t count, const std::function<void(std::size_t)>& work, bool threaded)
{
    if (!threaded || count < 2) {
        for (std::size_t share = 0; share < count; ++share) {
            work(share);
        }
        return;
    }
    WorkerThreads workers(count, work);
    work(0);
    workers.runUnstarted();
    workers.join();
}

} // namespace LumarekDataModel
