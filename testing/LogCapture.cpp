#include "testing/LogCapture.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace MorvaneTesting {

class LogCapture::Sink : public Ks::AppLogListener
{
public:
    void onAppLog(const Ks::AppLogLine& line) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
        }
        changed.notify_all();
    }

    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<Ks::AppLogLine> lines;
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) { Ks::AppLogMgr::get().addListener(sink_); }

LogCapture::~LogCapture() { Ks::AppLogMgr::get().removeListener(sink_); }

std::vector<Ks::AppLogLine> LogCapture::lines() const
{
    std::lock_guard<std::mutex> lock(sink_->mutex);
    return sink_->lines;
}

std::vector<std::string> LogCapture::texts(int level) const
{
    std::vector<std::string> result;
    for (const Ks::AppLogLine& line : lines()) {
        if (line.level == level) {
            result.push_back(line.text);
        }
    }
    return result;
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> lock(sink_->mutex);
    sink_->lines.clear();
}

bool LogCapture::waitFor(const std::function<bool(const Ks::AppLogLine&)>& match, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(sink_->mutex);
    return sink_->changed.wait_for(lock, timeout, [&] {
        return std::any_of(sink_->lines.begin(), sink_->lines.end(), match);
    });
}

class BugAlertCapture::Sink : public Ks::BugAlertListener
{
public:
    void onBugAlert(const Ks::BugAlert& alert) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        alerts.push_back(alert);
    }

    mutable std::mutex mutex;
    std::vector<Ks::BugAlert> alerts;
};

BugAlertCapture::BugAlertCapture() : sink_(std::make_shared<Sink>()) { Ks::BugAlertMgr::get().addListener(sink_); }

BugAlertCapture::~BugAlertCapture() { Ks::BugAlertMgr::get().removeListener(sink_); }

std::vector<Ks::BugAlert> BugAlertCapture::alerts() const
{
    std::lock_guard<std::mutex> lock(sink_->mutex);
    return sink_->alerts;
}

} // namespace MorvaneTesting
