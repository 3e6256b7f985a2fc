#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace MorvaneTesting {

// Holds service calls until the test releases them. The bound only guards against a hang:
// a call that waited that long goes on by itself and is counted as timed out.
class CallGate {
public:
    explicit CallGate(std::chrono::milliseconds bound = std::chrono::seconds(30));

    // Lets every waiting call, and every later one, through.
    void release();
    // True once `count` calls have arrived at the gate (whether still held or not); false
    // when `bound` passes first.
    bool waitForArrivals(std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(30)) const;
    std::size_t arrivals() const;
    // Calls held right now.
    std::size_t waiting() const;
    std::size_t timeouts() const;

    // Called by the service: blocks until released or the gate's bound passes.
    void pass();

private:
    const std::chrono::milliseconds bound_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool released_ = false;
    std::size_t arrivals_ = 0;
    std::size_t waiting_ = 0;
    std::size_t timeouts_ = 0;
};

} // namespace MorvaneTesting
