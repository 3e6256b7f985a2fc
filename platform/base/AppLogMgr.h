#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Ks {

// Levels of the application log.
enum AppLogLevel : int
{
    eAppLogError = 1,
    eAppLogWarning = 2,
    eAppLogInfo = 3,
    eAppLogTimeTrace = 4,
};

// One line as the log hands it to its listeners; wide lines are carried as UTF-8.
struct AppLogLine
{
    int level = 0;
    std::string text;
    bool wide = false; // written through the wide overload
};

class AppLogListener
{
public:
    virtual ~AppLogListener() = default;
    virtual void onAppLog(const AppLogLine& line) = 0;
};

// The host's application log. Callable from any thread.
class AppLogMgr
{
public:
    static AppLogMgr& get();

    void appLog(int level, const std::string& text);
    void appLog(int level, const std::wstring& text);

    void addListener(std::shared_ptr<AppLogListener> listener);
    void removeListener(const std::shared_ptr<AppLogListener>& listener);

private:
    AppLogMgr() = default;
    void publish(const AppLogLine& line);

    std::mutex mutex_;
    std::vector<std::shared_ptr<AppLogListener>> listeners_;
};

} // namespace Ks
