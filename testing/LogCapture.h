#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/AppLogMgr.h"
#include "platform/base/BugAlert.h"

namespace MorvaneTesting {

// Records every application-log line written while it lives (from any thread).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Ks::AppLogLine> lines() const;
    // The texts of the lines at `level`, in order.
    std::vector<std::string> texts(int level) const;
    void clear();
    // Waits until a line satisfies `match`; false when `timeout` passes first.
    bool waitFor(const std::function<bool(const Ks::AppLogLine&)>& match, std::chrono::milliseconds timeout) const;

private:
    class Sink;
    std::shared_ptr<Sink> sink_;
};

// Records every bug alert raised while it lives; alerts then do not reach standard error.
class BugAlertCapture
{
public:
    BugAlertCapture();
    ~BugAlertCapture();
    BugAlertCapture(const BugAlertCapture&) = delete;
    BugAlertCapture& operator=(const BugAlertCapture&) = delete;

    std::vector<Ks::BugAlert> alerts() const;

private:
    class Sink;
    std::shared_ptr<Sink> sink_;
};

} // namespace MorvaneTesting
