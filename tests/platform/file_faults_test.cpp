/*
 * Runs each changing file function of Ks::OS over and over, with a fault placed at every one of
 * its operations in turn. A table of steps gives the preparation, the call and the expected folder
 * names; a watched run first counts the operations, and that count bounds the loops. One test
 * fails a single operation and expects the folder as it was, another stops everything from a given
 * point on, as if the process had died there. The control's state outlives a call, so it is reset
 * between runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/FileFaults.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Uuid.h"

namespace fs = std::filesystem;
namespace Faults = Ks::OS::FileFaults;

namespace {

class FaultFolder : public ::testing::Test {
public:
    FaultFolder() : path_(fs::temp_directory_path() / ("file-faults-test-" + Ks::OS::createRandomUuid()))
    {
        fs::create_directories(path_);
    }
    ~FaultFolder() override
    {
        // A failed ASSERT leaves a test early with the control still set; without this reset the
        // fault would carry over into the next test.
        Faults::reset();
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::wstring wide(const std::string& name) const { return (path_ / name).wstring(); }
    std::string narrow(const std::string& name) const { return (path_ / name).string(); }
    void put(const std::string& name, const std::string& text) { std::ofstream(path_ / name, std::ios::binary) << text; }
    std::string content(const std::string& name) const
    {
        std::ifstream in(path_ / name, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Sorted, and the top level only: a folder x holding y shows as just x.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(path_)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }

    fs::path path_;
};

bool placeWritten(const std::string& path, const std::string& content)
{
    // If the write fails, place is not called, and the file is dropped unplaced on return.
    Ks::OS::UnplacedFile file;
    return file.write(path, content) && file.place();
}

// Each changing function of the OS layer, on a folder made for it; what the folder holds after
// the function ran whole, and what it held before.
struct Step {
    const char* what;
    std::function<void(FaultFolder&)> prepare;
    std::function<bool(FaultFolder&)> run;
    // Compared directly with what names() returns, so both lists have to be in sorted order.
    std::vector<std::string> before;
    std::vector<std::string> after;
};

// The tests rely on conventions here: a step that starts with a.json alone must put "old" in it,
// and a step that writes a.json must write "new". The copy step starts with its source s.bin,
// which has to survive. For the nested folders, a failure after x was made means x has to go
// again, since the folder started empty.
std::vector<Step> steps()
{
    return {
        {"new file", [](FaultFolder&) {},
         [](FaultFolder& f) { return Ks::OS::writeFile(f.wide("a.json"), "new"); }, {}, {"a.json"}},
        {"file replaced", [](FaultFolder& f) { f.put("a.json", "old"); },
         [](FaultFolder& f) { return Ks::OS::writeFile(f.wide("a.json"), "new"); }, {"a.json"}, {"a.json"}},
        {"file copied", [](FaultFolder& f) { f.put("s.bin", "new"); },
         [](FaultFolder& f) { return Ks::OS::copyFile(f.wide("s.bin"), f.wide("a.json")); }, {"s.bin"},
         {"a.json", "s.bin"}},
        {"new file, written then placed", [](FaultFolder&) {},
         [](FaultFolder& f) { return placeWritten(f.narrow("a.json"), "new"); }, {}, {"a.json"}},
        {"file replaced, written then placed", [](FaultFolder& f) { f.put("a.json", "old"); },
         [](FaultFolder& f) { return placeWritten(f.narrow("a.json"), "new"); }, {"a.json"}, {"a.json"}},
        {"file removed", [](FaultFolder& f) { f.put("a.json", "old"); },
         [](FaultFolder& f) { return Ks::OS::deleteFile(f.wide("a.json")); }, {"a.json"}, {}},
        {"folders made", [](FaultFolder&) {},
         [](FaultFolder& f) { return Ks::OS::createDirectories(f.wide("x/y")); }, {}, {"x"}},
    };
}

// Prepares before watching, so only the step's own operations count. The step really runs and
// leaves its result behind, so callers must empty the folder before they run it again.
std::uint64_t operationsOf(FaultFolder& folder, const Step& step)
{
    step.prepare(folder);
    Faults::watch();
    EXPECT_TRUE(step.run(folder)) << step.what;
    const std::uint64_t count = Faults::operationCount();
    Faults::reset();
    return count;
}

TEST_F(FaultFolder, OffItCountsNothingAndWatchedItFailsNothing)
{
    for (const Step& step : steps()) {
        fs::remove_all(path_);
        fs::create_directories(path_);
        step.prepare(*this);
        EXPECT_TRUE(step.run(*this)) << step.what;
        EXPECT_EQ(Faults::operationCount(), 0u) << step.what;
        EXPECT_TRUE(Faults::operations().empty()) << step.what;

        fs::remove_all(path_);
        fs::create_directories(path_);
        const std::uint64_t count = operationsOf(*this, step);
        // A count of zero would let the loops of the other tests pass without running once.
        EXPECT_GE(count, 1u) << step.what;
        EXPECT_EQ(names(), step.after) << step.what;
    }
}

TEST_F(FaultFolder, TheNthOperationFailsWithTheErrorGivenAndTheFolderKeepsWhatItHad)
{
    for (const Step& step : steps()) {
        fs::remove_all(path_);
        fs::create_directories(path_);
        const std::uint64_t count = operationsOf(*this, step);
        for (std::uint64_t n = 1; n <= count; ++n) {
            const std::string where = std::string(step.what) + ", operation " + std::to_string(n);
            fs::remove_all(path_);
            fs::create_directories(path_);
            step.prepare(*this);
            // Set after prepare, so that operation 1 is the first one of the step itself. The loop
            // counts from 1 for the same reason.
            Faults::failAt(n, ENOSPC);
            // Cleared so that the ENOSPC found below comes from this run; it also has to survive
            // whatever the function does to clean up after the failure.
            errno = 0;
            EXPECT_FALSE(step.run(*this)) << where;
            EXPECT_EQ(errno, ENOSPC) << where;
            EXPECT_TRUE(Faults::anyFailed()) << where;
            // Copied out before the reset below.
            const std::vector<Faults::OperationRecord> seen = Faults::operations();
            // What the failed function takes back after the failure runs.
            ASSERT_GE(seen.size(), n) << where << "\n" << Faults::describeOperations();
            // The index starts at 0 and n at 1: for n = 2, seen[1] is the one record not executed,
            // while seen[0] and any clean-up from seen[2] on did run.
            for (std::uint64_t i = 0; i < seen.size(); ++i) {
                EXPECT_EQ(seen[i].executed, i + 1 != n) << where << "\n" << Faults::describeOperations();
            }
            Faults::reset();
            // A failed replacement leaves nothing of its own behind.
            EXPECT_EQ(names(), step.before) << where;
            // Holds for both replacements and the removal: the name alone would not show whether
            // the old content survived.
            if (step.before == std::vector<std::string>{"a.json"}) {
                EXPECT_EQ(content("a.json"), "old") << where;
            }
        }
    }
}

TEST_F(FaultFolder, AfterAStopNothingTouchesTheDisk)
{
    for (const Step& step : steps()) {
        fs::remove_all(path_);
        fs::create_directories(path_);
        const std::uint64_t count = operationsOf(*this, step);
        // Stops one short of count, because a stop after all the operations would let the step
        // succeed. With n = 0 not even the first one runs.
        for (std::uint64_t n = 0; n < count; ++n) {
            const std::string where = std::string(step.what) + ", stopped after " + std::to_string(n);
            fs::remove_all(path_);
            fs::create_directories(path_);
            step.prepare(*this);
            Faults::stopAfter(n);
            EXPECT_FALSE(step.run(*this)) << where;
            // Nor does anything later.
            EXPECT_FALSE(Ks::OS::writeFile(wide("later.json"), "x")) << where;
            EXPECT_FALSE(Ks::OS::createDirectories(wide("later"))) << where;
            const std::vector<Faults::OperationRecord> seen = Faults::operations();
            for (std::size_t i = 0; i < seen.size(); ++i) {
                // For n = 2 the first two records ran and all later ones did not, the step's
                // clean-up and the two later calls included. That differs from a single failure,
                // after which the clean-up runs.
                EXPECT_EQ(seen[i].executed, i < n) << where << "\n" << Faults::describeOperations();
            }
            Faults::reset();
            const std::vector<std::string> left = names();
            EXPECT_EQ(std::count(left.begin(), left.end(), "later.json"), 0) << where;
            EXPECT_EQ(std::count(left.begin(), left.end(), "later"), 0) << where;
            // Only here are the exact names fixed. For a larger n the clean-up is stopped too, so
            // something half done may stay behind.
            if (n == 0) {
                EXPECT_EQ(left, step.before) << where;
            }
            // The target holds its old content or its new one, never a part.
            if (fs::exists(path_ / "a.json")) {
                const std::string text = content("a.json");
                EXPECT_TRUE(text == "old" || text == "new") << where << ": " << text;
            }
        }
    }
}

// Written, a file shows under no name until it is placed; one never placed leaves nothing, and
// the old file stays whole meanwhile.
TEST_F(FaultFolder, AnUnplacedFileShowsNowhereUntilPlacedAndLeavesNothingWhenDropped)
{
    put("a.json", "old");
    {
        // The inner block matters: both objects are destroyed at its end, so the names checked
        // after it show what a dropped file leaves.
        Ks::OS::UnplacedFile dropped;
        ASSERT_TRUE(dropped.write(narrow("b.json"), "dropped"));
        Ks::OS::UnplacedFile placed;
        ASSERT_TRUE(placed.write(narrow("a.json"), "new"));
        EXPECT_EQ(content("a.json"), "old");
        ASSERT_TRUE(placed.place());
        EXPECT_EQ(content("a.json"), "new");
        // Placed once: a second place has nothing to put there.
        EXPECT_FALSE(placed.place());
    }
    EXPECT_EQ(names(), std::vector<std::string>{"a.json"});
    EXPECT_EQ(content("a.json"), "new");
}

} // namespace
