#pragma once

#include <memory>
#include <vector>

#include "platform/base/AnalyticsReport.h"

namespace MorvaneTesting {

// Records every analytics report tracked while it lives (from any thread).
class AnalyticsCapture
{
public:
    AnalyticsCapture();
    ~AnalyticsCapture();
    AnalyticsCapture(const AnalyticsCapture&) = delete;
    AnalyticsCapture& operator=(const AnalyticsCapture&) = delete;

    std::vector<Ks::Analytics::Report> reports() const;

private:
    class Sink;
    std::shared_ptr<Sink> sink_;
};

} // namespace MorvaneTesting
