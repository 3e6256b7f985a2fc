#include "platform/base/AppLogMgr.h"

#include <algorithm>

#include "platform/os/TextEncoding.h"

namespace Ks {

AppLogMgr& AppLogMgr::get()
{
    // Never destroyed: whatever runs at exit (the manager, test fixtures) may still use it.
    static AppLogMgr* const instance = new AppLogMgr();
    return *instance;
}

void AppLogMgr::appLog(int level, const std::string& text)
{
    publish(AppLogLine{level, text, false});
}

void AppLogMgr::appLog(int level, const std::wstring& text)
{
    publish(AppLogLine{level, OS::wideToUtf8(text), true});
}

void AppLogMgr::addListener(std::shared_ptr<AppLogListener> listener)
{
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_.push_back(std::move(listener));
}

void AppLogMgr::removeListener(const std::shared_ptr<AppLogListener>& listener)
{
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void AppLogMgr::publish(const AppLogLine& line)
{
    // Listeners are called outside the lock; the shared pointers keep them alive meanwhile.
    std::vector<std::shared_ptr<AppLogListener>> listeners;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        listeners = listeners_;
    }
    for (const auto& listener : listeners) {
        listener->onAppLog(line);
    }
}

} // namespace Ks
