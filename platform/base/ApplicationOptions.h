#pragma once

#include <map>
#include <mutex>
#include <string>

namespace Ks {

// The host's application options: wide keys to wide values. Callable from any thread.
class ApplicationOptions
{
public:
    static ApplicationOptions& get();

    // Copies the option's value into `value` and answers true; leaves `value` alone when absent.
    bool tryGet(const std::wstring& key, std::wstring& value) const;
    void set(const std::wstring& key, const std::wstring& value);
    void erase(const std::wstring& key);

private:
    ApplicationOptions() = default;

    mutable std::mutex mutex_;
    std::map<std::wstring, std::wstring> options_;
};

} // namespace Ks
