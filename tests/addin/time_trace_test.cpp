#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Server/Morvane/LogTimeTraceHelper.h"
#include "Server/Morvane/MorvaneManager.h"
#include "testing/LogCapture.h"

namespace {

using Ka::Morvane::ELogLevel;
using Ka::Morvane::LogTimeTraceHelper;
using Ka::Morvane::MorvaneManager;

class TimeTrace : public ::testing::Test
{
protected:
    void TearDown() override { MorvaneManager::get().logLevel(ELogLevel(0)); }

    // The texts of the level-4 lines with the stamp checked and removed.
    std::vector<std::string> tracedTexts() const
    {
        static const std::regex stamp("^MorvaneManager: time [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{6} (.*)$");
        std::vector<std::string> texts;
        for (const Ks::AppLogLine& line : log.lines()) {
            EXPECT_EQ(line.level, 4) << line.text;
            EXPECT_TRUE(line.wide) << line.text;
            std::smatch match;
            if (std::regex_match(line.text, match, stamp)) {
                texts.push_back(match[1]);
            } else {
                ADD_FAILURE() << "no time stamp: " << line.text;
            }
        }
        return texts;
    }

    MorvaneTesting::LogCapture log;
};

TEST_F(TimeTrace, ScopeWritesStampedStartAndEndLinesAtLevelThree)
{
    MorvaneManager::get().logLevel(ELogLevel(3));
    {
        LogTimeTraceHelper scope(L"uploadLDM");
        EXPECT_EQ(tracedTexts(), std::vector<std::string>{"uploadLDM start"});
    }
    {
        LogTimeTraceHelper scope(L"startJob, modelId=m\u00f6del-1");
    }
    const std::vector<std::string> expected{"uploadLDM start", "uploadLDM end", "startJob, modelId=m\xc3\xb6" "del-1 start",
                                            "startJob, modelId=m\xc3\xb6" "del-1 end"};
    EXPECT_EQ(tracedTexts(), expected);
}

TEST_F(TimeTrace, OtherLevelsWriteNothing)
{
    for (int level : {0, 1, 2, 4, -3}) {
        SCOPED_TRACE(level);
        MorvaneManager::get().logLevel(ELogLevel(level));
        LogTimeTraceHelper scope(L"zipLDM");
        MorvaneManager::get().logTimeTrace(L"direct");
    }
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(TimeTrace, CopiesTakeTheNameAndLogOnlyTheirOwnEnd)
{
    MorvaneManager::get().logLevel(ELogLevel(3));
    {
        LogTimeTraceHelper original(L"zipLDM");
        LogTimeTraceHelper copy(original);
        LogTimeTraceHelper assigned(L"saveAndUploadLDM");
        assigned = original;
    }
    const std::vector<std::string> expected{"zipLDM start", "saveAndUploadLDM start", "zipLDM end", "zipLDM end",
                                            "zipLDM end"};
    EXPECT_EQ(tracedTexts(), expected);
}

TEST_F(TimeTrace, EndLineIsWrittenWhenTheScopeIsLeftByAnException)
{
    MorvaneManager::get().logLevel(ELogLevel(3));
    try {
        LogTimeTraceHelper scope(L"zipLDM");
        throw std::runtime_error("zip failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(tracedTexts(), (std::vector<std::string>{"zipLDM start", "zipLDM end"}));
}

} // namespace
