#include "platform/base/ApplicationOptions.h"

namespace Ks {

ApplicationOptions& ApplicationOptions::get()
{
    // Never destroyed: whatever runs at exit (the manager, test fixtures) may still use it.
    static ApplicationOptions* const instance = new ApplicationOptions();
    return *instance;
}

bool ApplicationOptions::tryGet(const std::wstring& key, std::wstring& value) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = options_.find(key);
    if (it == options_.end()) {
        return false;
    }
    value = it->second;
    return true;
}

void ApplicationOptions::set(const std::wstring& key, const std::wstring& value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    options_[key] = value;
}

void ApplicationOptions::erase(const std::wstring& key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    options_.erase(key);
}

} // namespace Ks
