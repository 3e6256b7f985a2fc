/*
 * Blocks calling threads in pass() until release() opens the gate for good, while a test watches
 * the counters. One condition variable serves both sides, so each change notifies all and each
 * waiter rechecks its own predicate.
 */
#include "testing/jobservice/CallGate.h"

namespace MorvaneTesting {

CallGate::CallGate(std::chrono::milliseconds bound) : bound_(bound) {}

void CallGate::release()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

bool CallGate::waitForArrivals(std::size_t count, std::chrono::milliseconds bound) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return arrivals_ >= count; });
}

std::size_t CallGate::arrivals() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return arrivals_;
}

std::size_t CallGate::waiting() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
}

std::size_t CallGate::timeouts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return timeouts_;
}

void CallGate::pass()
{
    std::unique_lock<std::mutex> lock(mutex_);
    ++arrivals_;
    ++waiting_;
    // Wakes waitForArrivals, whose count has just grown; the wait below then gives up the mutex.
    changed_.notify_all();
    if (!changed_.wait_for(lock, bound_, [&] { return released_; })) {
        ++timeouts_;
    }
    --waiting_;
    changed_.notify_all();
}

} // namespace MorvaneTesting
