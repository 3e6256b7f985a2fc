/*
 * Gathers the links of downloads that wait together and opens for good once enough are present.
 * The work is in arrive(), whose wait gives up the one mutex so that others can enter.
 */
#include "testing/jobservice/InFlightProbe.h"

#include <algorithm>

namespace MorvaneTesting {

// At least one party: with 0 or 1 the first arrival meets the probe alone.
InFlightProbe::InFlightProbe(std::size_t parties, std::chrono::milliseconds bound)
    : parties_(std::max<std::size_t>(parties, 1)), bound_(bound)
{
}

bool InFlightProbe::met() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return met_;
}

std::vector<std::wstring> InFlightProbe::metLinks() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return metLinks_;
}

std::size_t InFlightProbe::arrivals() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return arrivals_;
}

std::size_t InFlightProbe::timeouts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return timeouts_;
}

void InFlightProbe::arrive(const std::wstring& link)
{
    std::unique_lock<std::mutex> lock(mutex_);
    ++arrivals_;
    if (met_) {
        return;
    }
    inside_.push_back(link);
    if (inside_.size() >= parties_) {
        met_ = true;
        metLinks_ = inside_;
        changed_.notify_all();
    } else if (!changed_.wait_for(lock, bound_, [&] { return met_; })) {
        ++timeouts_;
    }
    // Erases one entry only, as the same link may be inside twice.
    inside_.erase(std::find(inside_.begin(), inside_.end(), link));
}

} // namespace MorvaneTesting
