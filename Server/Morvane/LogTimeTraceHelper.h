#pragma once

#include <string>

#include "Server/Morvane/MorvaneExport.h"

namespace Ka::Morvane {

// A time-trace scope: logs its name with " start" when it opens and with " end" when it closes,
// through MorvaneManager::logTimeTrace (so only at the manager's log level 3). A copy takes the
// name only: it logs no start line, but its own end line.
class MORVANE_EXPORT LogTimeTraceHelper
{
public:
    explicit LogTimeTraceHelper(const std::wstring& name);
    LogTimeTraceHelper(const LogTimeTraceHelper& other);
    LogTimeTraceHelper& operator=(const LogTimeTraceHelper& other);
    ~LogTimeTraceHelper();

private:
    std::wstring name_;
};

} // namespace Ka::Morvane
