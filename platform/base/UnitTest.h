#pragma once

#include <string>
#include <vector>

namespace Ks {

// A unit test that a module registers with the host's test framework by building a static object.
// The framework runs it by name; its assertions decide the outcome.
class UnitTest
{
public:
    struct Outcome
    {
        bool found = false;
        // The failed assertions: "file:line: expression".
        std::vector<std::string> failures;
        bool passed() const { return found && failures.empty(); }
    };

    UnitTest(const std::wstring& tags, const std::string& name, const std::string& sourceFile, double number,
             const std::string& owner, const std::vector<std::string>& options);
    UnitTest(const UnitTest&) = delete;
    UnitTest& operator=(const UnitTest&) = delete;
    virtual ~UnitTest();

    virtual void run() = 0;

    // Records a failure of the running test when the condition is false.
    static void Assert(bool condition, const char* expression, const char* file, int line);

    // Runs the registered test of that name on the calling thread.
    static Outcome runTest(const std::string& name);
    static std::vector<std::string> registeredTests();

    const std::wstring& tags() const { return tags_; }
    const std::string& name() const { return name_; }
    const std::string& sourceFile() const { return sourceFile_; }
    const std::string& owner() const { return owner_; }

private:
    std::wstring tags_;
    std::string name_;
    std::string sourceFile_;
    [[maybe_unused]] double number_; // kept as the host records it; nothing here reads it
    std::string owner_;
    std::vector<std::string> options_;
};

} // namespace Ks
