/*
 * Hands each report to the registered listeners in registration order; with none, the report is
 * dropped.
 */
#include "platform/client/AnalyticsMgr.h"

#include <algorithm>

namespace Ku {

AnalyticsMgr& AnalyticsMgr::get()
{
    static AnalyticsMgr manager;
    return manager;
}

void AnalyticsMgr::track(const Ks::Analytics::Report& report)
{
    // Listeners run on this copy without the lock, so they may add or remove listeners; one
    // removed meanwhile can still receive this report.
    std::vector<std::shared_ptr<AnalyticsListener>> listeners;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        listeners = listeners_;
    }
    for (const auto& listener : listeners) {
        listener->onTrack(report);
    }
}

void AnalyticsMgr::addListener(std::shared_ptr<AnalyticsListener> listener)
{
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_.push_back(std::move(listener));
}

void AnalyticsMgr::removeListener(const std::shared_ptr<AnalyticsListener>& listener)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Drops every registration of this listener, had it been added more than once.
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

} // namespace Ku
