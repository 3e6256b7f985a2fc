#include "testing/AnalyticsCapture.h"

#include <mutex>

#include "platform/client/AnalyticsMgr.h"

namespace MorvaneTesting {

class AnalyticsCapture::Sink : public Ku::AnalyticsListener
{
public:
    void onTrack(const Ks::Analytics::Report& report) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        reports.push_back(report);
    }

    mutable std::mutex mutex;
    std::vector<Ks::Analytics::Report> reports;
};

AnalyticsCapture::AnalyticsCapture() : sink_(std::make_shared<Sink>()) { Ku::AnalyticsMgr::get().addListener(sink_); }

AnalyticsCapture::~AnalyticsCapture() { Ku::AnalyticsMgr::get().removeListener(sink_); }

std::vector<Ks::Analytics::Report> AnalyticsCapture::reports() const
{
    std::lock_guard<std::mutex> lock(sink_->mutex);
    return sink_->reports;
}

} // namespace MorvaneTesting
