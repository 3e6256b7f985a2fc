#pragma once

#include <functional>
#include <future>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include <boost/format.hpp>

#include "platform/base/AppLogMgr.h"
#include "platform/hostplatform/ThreadName.h"

namespace Ks {

namespace Detail {

// What a named task runs: names its thread, logs start and end, and lets any exception reach the future.
template <typename Callable, typename... Args>
class NamedTask
{
public:
    NamedTask(std::string name, Callable callable, std::tuple<Args...> args)
        : name_(std::move(name)), callable_(std::move(callable)), args_(std::move(args))
    {
    }

    std::invoke_result_t<Callable, Args...> operator()()
    {
        OS::platformThreadSetName(name_);
        AppLogMgr& log = AppLogMgr::get();
        log.appLog(eAppLogInfo, (boost::format("Thread %1% has been started") % name_).str());
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Callable, Args...>>) {
                std::apply(callable_, std::move(args_));
                log.appLog(eAppLogInfo, (boost::format("Thread %1% has been ended") % name_).str());
            } else {
                auto result = std::apply(callable_, std::move(args_));
                log.appLog(eAppLogInfo, (boost::format("Thread %1% has been ended") % name_).str());
                return result;
            }
        } catch (...) {
            log.appLog(eAppLogError, (boost::format("Thread %1% ended with exception") % name_).str());
            throw;
        }
    }

private:
    std::string name_;
    Callable callable_;
    std::tuple<Args...> args_;
};

} // namespace Detail

// Starts `callable(args...)` as a task named `name` and returns its future. The wrapper keeps its own
// copies of the name, the callable and the arguments; a member-function task's object must outlive it.
//
// A policy that allows asynchronous start (the standard default included) always starts the task on
// a thread of its own at once: callers wait on several of these tasks together and rely on them
// running side by side, which a deferred start would turn into a deadlock or a serial run.
template <typename Callable, typename... Args>
auto TaskInvoker(std::string name, std::launch policy, Callable&& callable, Args&&... args)
    -> std::future<std::invoke_result_t<std::decay_t<Callable>, std::decay_t<Args>...>>
{
    using Task = Detail::NamedTask<std::decay_t<Callable>, std::decay_t<Args>...>;
    Task task(std::move(name), std::forward<Callable>(callable),
              std::tuple<std::decay_t<Args>...>(std::forward<Args>(args)...));
    if ((policy & std::launch::async) == std::launch::async) {
        policy = std::launch::async;
    }
    return std::async(policy, std::move(task));
}

} // namespace Ks
