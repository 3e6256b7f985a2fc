/*
 * Registers tests by name as they are built and runs one on request. runTest finds the object,
 * points a thread-local at a fresh Outcome and calls run(); Assert appends failures through that
 * pointer. The registry does not own the tests, so a test removes its own entry on destruction.
 */
#include "platform/base/UnitTest.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace Ks {

namespace {

std::mutex registryMutex;

std::map<std::string, UnitTest*>& registry()
{
    // Built on first use, so static tests can register whatever the initialization order of their
    // source files.
    static std::map<std::string, UnitTest*> tests;
    return tests;
}

// An assertion on a thread that is running no test finds null here and is not recorded.
thread_local UnitTest::Outcome* running = nullptr;

} // namespace

UnitTest::UnitTest(const std::wstring& tags, const std::string& name, const std::string& sourceFile, double number,
                   const std::string& owner, const std::vector<std::string>& options)
    : tags_(tags), name_(name), sourceFile_(sourceFile), number_(number), owner_(owner), options_(options)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    registry()[name_] = this;
}

UnitTest::~UnitTest()
{
    std::lock_guard<std::mutex> lock(registryMutex);
    const auto found = registry().find(name_);
    // A later test of the same name may have taken over the entry, which must then stay.
    if (found != registry().end() && found->second == this) {
        registry().erase(found);
    }
}

void UnitTest::Assert(bool condition, const char* expression, const char* file, int line)
{
    if (condition || running == nullptr) {
        return;
    }
    running->failures.push_back(std::string(file) + ":" + std::to_string(line) + ": " + expression);
}

UnitTest::Outcome UnitTest::runTest(const std::string& name)
{
    UnitTest* test = nullptr;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        const auto found = registry().find(name);
        if (found != registry().end()) {
            test = found->second;
        }
    }
    Outcome outcome;
    if (test == nullptr) {
        return outcome;
    }
    outcome.found = true;
    // Saved and restored so that a test may run another through runTest and then go on recording
    // into its own outcome.
    Outcome* previous = running;
    running = &outcome;
    test->run();
    running = previous;
    return outcome;
}

std::vector<std::string> UnitTest::registeredTests()
{
    std::lock_guard<std::mutex> lock(registryMutex);
    std::vector<std::string> names;
    for (const auto& entry : registry()) {
        names.push_back(entry.first);
    }
    return names;
}

} // namespace Ks
