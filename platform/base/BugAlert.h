#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Ks {

struct BugAlert
{
    std::string message;
    std::string function;
    std::string file;
    int line = 0;
};

class BugAlertListener
{
public:
    virtual ~BugAlertListener() = default;
    virtual void onBugAlert(const BugAlert& alert) = 0;
};

// Where the host's bug alerts go. Without a listener an alert is written to standard error.
class BugAlertMgr
{
public:
    static BugAlertMgr& get();

    void raise(const BugAlert& alert);
    void addListener(std::shared_ptr<BugAlertListener> listener);
    void removeListener(const std::shared_ptr<BugAlertListener>& listener);

private:
    BugAlertMgr() = default;

    std::mutex mutex_;
    std::vector<std::shared_ptr<BugAlertListener>> listeners_;
};

// Reports an unexpected condition with the function name and source position.
void bugAlertInternal(const std::string& message, const char* function, const char* file, int line);

} // namespace Ks
