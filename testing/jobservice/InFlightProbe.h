#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace MorvaneTesting {

// Proves that downloads overlap without measuring time: every download that enters the
// probe waits there until `parties` downloads are inside at once (then all go on and the
// probe is met) or until the bound passes (then it goes on alone). Once met, downloads
// pass straight through. Sequential downloads therefore never meet it; each waits the
// bound, so keep the bound short in a test that expects no overlap.
class InFlightProbe {
public:
    explicit InFlightProbe(std::size_t parties = 2, std::chrono::milliseconds bound = std::chrono::seconds(30));

    bool met() const;
    // The links that were inside together when the probe was met, in arrival order.
    std::vector<std::wstring> metLinks() const;
    std::size_t arrivals() const;
    std::size_t timeouts() const;

    // Called by the service for each download it routes through the probe.
    void arrive(const std::wstring& link);

private:
    const std::size_t parties_;
    const std::chrono::milliseconds bound_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::wstring> inside_;
    std::vector<std::wstring> metLinks_;
    bool met_ = false;
    std::size_t arrivals_ = 0;
    std::size_t timeouts_ = 0;
};

} // namespace MorvaneTesting
