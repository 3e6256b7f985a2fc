#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace LumarekDataModel {

// Work shared out in numbered shares: share 0 is the calling thread's own, shares 1 to count - 1
// each get a thread of their own where one can be had. A share no thread could take is run by the
// calling thread (runUnstarted), so the work gets done with fewer threads or none: threads only save
// time. The threads are joined by join or at the end of the object. Each share's work catches what
// it throws; what escapes it ends the program, as from any thread.
class WorkerThreads {
public:
    WorkerThreads() = default;
    WorkerThreads(std::size_t count, std::function<void(std::size_t)> work);
    ~WorkerThreads() { join(); }
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // The shares that got a thread.
    std::size_t started() const { return threads_.size(); }
    // Runs, on the calling thread and in order, the shares from 1 on that no thread took.
    void runUnstarted();
    void join();

    // As many threads as the machine runs at once, at least one.
    static std::size_t hardware();

private:
    std::function<void(std::size_t)> work_;
    std::size_t count_ = 0;
    std::vector<std::thread> threads_;
};

// Runs every share of count, share 0 and those no thread took on the calling thread, and returns
// once all have run. With threaded false, all run on the calling thread.
void runShares(std::size_t count, const std::function<void(std::size_t)>& work, bool threaded = true);

} // namespace LumarekDataModel
