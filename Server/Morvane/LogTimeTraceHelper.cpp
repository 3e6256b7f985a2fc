#include "Server/Morvane/LogTimeTraceHelper.h"

#include "Server/Morvane/MorvaneManager.h"

namespace Ka::Morvane {

LogTimeTraceHelper::LogTimeTraceHelper(const std::wstring& name) : name_(name)
{
    MorvaneManager::get().logTimeTrace(name_ + L" start");
}

LogTimeTraceHelper::LogTimeTraceHelper(const LogTimeTraceHelper& other) = default;

LogTimeTraceHelper& LogTimeTraceHelper::operator=(const LogTimeTraceHelper& other) = default;

LogTimeTraceHelper::~LogTimeTraceHelper()
{
    MorvaneManager::get().logTimeTrace(name_ + L" end");
}

} // namespace Ka::Morvane
