/*
 * Delivers bug alerts to the registered listeners. bugAlertInternal packs its arguments into a
 * BugAlert and hands it to the single manager, whose raise passes it on in registration order, or
 * prints it when nobody listens. The mutex guards the listener list alone.
 */
#include "platform/base/BugAlert.h"

#include <algorithm>
#include <iostream>

namespace Ks {

BugAlertMgr& BugAlertMgr::get()
{
    // Never destroyed: whatever runs at exit (the manager, test fixtures) may still use it.
    static BugAlertMgr* const instance = new BugAlertMgr();
    return *instance;
}

void BugAlertMgr::raise(const BugAlert& alert)
{
    // Copied under the lock and called after its release, so a listener may add or remove
    // listeners without deadlock.
    std::vector<std::shared_ptr<BugAlertListener>> listeners;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        listeners = listeners_;
    }
    if (listeners.empty()) {
        std::cerr << "bug alert: " << alert.message << " (" << alert.function << ", " << alert.file << ":"
                  << alert.line << ")\n";
        return;
    }
    for (const auto& listener : listeners) {
        listener->onBugAlert(alert);
    }
}

void BugAlertMgr::addListener(std::shared_ptr<BugAlertListener> listener)
{
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_.push_back(std::move(listener));
}

void BugAlertMgr::removeListener(const std::shared_ptr<BugAlertListener>& listener)
{
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void bugAlertInternal(const std::string& message, const char* function, const char* file, int line)
{
    // std::string cannot be built from a null pointer, so a null function or file becomes empty
    // text.
    BugAlertMgr::get().raise(BugAlert{message, function ? function : "", file ? file : "", line});
}

} // namespace Ks
