#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/AnalyticsReport.h"

namespace Ku {

class AnalyticsListener
{
public:
    virtual ~AnalyticsListener() = default;
    virtual void onTrack(const Ks::Analytics::Report& report) = 0;
};

// The host client's analytics service. Here nothing is sent: each report goes to the listeners.
// Callable from any thread.
class AnalyticsMgr
{
public:
    static AnalyticsMgr& get();

    void track(const Ks::Analytics::Report& report);

    void addListener(std::shared_ptr<AnalyticsListener> listener);
    void removeListener(const std::shared_ptr<AnalyticsListener>& listener);

private:
    AnalyticsMgr() = default;

    std::mutex mutex_;
    std::vector<std::shared_ptr<AnalyticsListener>> listeners_;
};

} // namespace Ku
