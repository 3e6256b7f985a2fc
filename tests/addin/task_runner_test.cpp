#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Server/Morvane/TaskInvoker.h"
#include "platform/hostplatform/ThreadName.h"
#include "testing/LogCapture.h"

namespace {

struct SeenInside
{
    std::string fullName;
    std::string systemName;
};

SeenInside threadNames()
{
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    return SeenInside{Ks::OS::platformThreadGetName(), buffer};
}

std::vector<std::pair<int, std::string>> levelsAndTexts(const MorvaneTesting::LogCapture& log)
{
    std::vector<std::pair<int, std::string>> result;
    for (const Ks::AppLogLine& line : log.lines()) {
        EXPECT_FALSE(line.wide) << line.text;
        result.emplace_back(line.level, line.text);
    }
    return result;
}

TEST(TaskRunner, TaskNamesItsThreadAndLogsStartAndEnd)
{
    struct Case
    {
        std::string name;
        std::string systemName;
    };
    const Case cases[] = {
        {"JC::JobController::execute", "JC::JobControll"},
        {"SICacheHandler::execute", "SICacheHandler:"},
        {"SI::runFileDownloadAsync", "SI::runFileDown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MorvaneTesting::LogCapture log;
        std::future<SeenInside> future = Ks::TaskInvoker(c.name, std::launch::async, &threadNames);
        const SeenInside seen = future.get();
        EXPECT_EQ(seen.fullName, c.name);
        EXPECT_EQ(seen.systemName, c.systemName);
        const std::vector<std::pair<int, std::string>> expected{
            {3, "Thread " + c.name + " has been started"},
            {3, "Thread " + c.name + " has been ended"},
        };
        EXPECT_EQ(levelsAndTexts(log), expected);
    }
}

struct Controller
{
    int status = 0;
    int execute(int offset)
    {
        status += offset;
        return status;
    }
    void stop() { status = -1; }
};

TEST(TaskRunner, MemberFunctionTasksReturnTheirResultOrNothing)
{
    Controller controller;
    controller.status = 40;
    std::future<int> result = Ks::TaskInvoker("JC::JobController::execute", std::launch::async,
                                              &Controller::execute, &controller, 2);
    EXPECT_EQ(result.get(), 42);

    std::future<void> none =
        Ks::TaskInvoker("SICacheHandler::execute", std::launch::async, &Controller::stop, &controller);
    none.get();
    EXPECT_EQ(controller.status, -1);
}

TEST(TaskRunner, ExceptionIsLoggedAndPassedToTheFuture)
{
    MorvaneTesting::LogCapture log;
    std::future<int> failing = Ks::TaskInvoker("SI::runFileDownloadAsync", std::launch::async, []() -> int {
        throw std::runtime_error("download broke");
    });
    try {
        failing.get();
        ADD_FAILURE() << "no exception reached the future";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "download broke");
    }
    const std::vector<std::pair<int, std::string>> expected{
        {3, "Thread SI::runFileDownloadAsync has been started"},
        {1, "Thread SI::runFileDownloadAsync ended with exception"},
    };
    EXPECT_EQ(levelsAndTexts(log), expected);

    // Anything thrown goes on unchanged, not only standard exceptions.
    std::future<void> odd = Ks::TaskInvoker("odd", std::launch::async, [] { throw 7; });
    try {
        odd.get();
        ADD_FAILURE() << "no exception reached the future";
    } catch (int value) {
        EXPECT_EQ(value, 7);
    }
}

// Two tasks that can finish only when both run at the same time.
class Rendezvous
{
public:
    bool arriveAndWait()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return arrived_ == 2; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
};

TEST(TaskRunner, TasksStartedWithTheDefaultPolicyRunAtOnceAndTogether)
{
    Rendezvous rendezvous;
    const std::launch standardDefault = std::launch::async | std::launch::deferred;
    auto meet = [&rendezvous] { return rendezvous.arriveAndWait(); };
    std::future<bool> first = Ks::TaskInvoker("SI::runFileDownloadAsync", standardDefault, meet);
    std::future<bool> second = Ks::TaskInvoker("SI::runFileDownloadAsync", standardDefault, meet);
    EXPECT_NE(first.wait_for(std::chrono::seconds(0)), std::future_status::deferred);
    EXPECT_NE(second.wait_for(std::chrono::seconds(0)), std::future_status::deferred);
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
}

TEST(TaskRunner, TaskKeepsItsOwnCopiesOfTheArguments)
{
    std::string text = "before";
    std::promise<void> go;
    std::shared_future<void> started = go.get_future().share();
    std::future<std::string> future = Ks::TaskInvoker(
        "copy", std::launch::async,
        [started](const std::string& copy) {
            started.wait();
            return copy;
        },
        text);
    text = "after";
    go.set_value();
    EXPECT_EQ(future.get(), "before");
}

} // namespace
