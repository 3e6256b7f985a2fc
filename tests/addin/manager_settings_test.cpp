#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "Server/Morvane/MorvaneAddIn.h"
#include "Server/Morvane/MorvaneManager.h"
#include "platform/base/Initializer.h"
#include "platform/os/TextEncoding.h"
#include "testing/HostControls.h"
#include "tests/addin/support/AddInTestEnvironment.h"

namespace {

using Ka::Morvane::EFeatureLoadType;
using Ka::Morvane::ELogLevel;
using Ka::Morvane::MorvaneManager;

// The manager is one per process; every test puts back what it changed so the defaults test holds
// in whatever order the tests of one process run.
class ManagerSettings : public ::testing::Test
{
protected:
    MorvaneManager& manager = MorvaneManager::get();

    void TearDown() override
    {
        manager.logLevel(ELogLevel(0));
        manager.intervals(MorvaneManager::Intervals{});
        manager.customHost("");
        manager.configFile("solver", {});
        manager.configFile("mesher", {});
        manager.clearWorkerEnvVariables();
        for (EFeatureLoadType type : {Ka::Morvane::SmoothMesh, Ka::Morvane::SmoothBRep}) {
            if (!manager.featureState(type)) {
                manager.toggleFeatureState(type);
            }
        }
        manager.tabSwitchDialogDefaultChoice(0);
    }
};

TEST_F(ManagerSettings, FreshManagerAnswersTheDefaults)
{
    EXPECT_EQ(&manager, &MorvaneManager::get());
    EXPECT_EQ(manager.logLevel(), ELogLevel(0));
    EXPECT_FALSE(manager.isFileLogOn());
    EXPECT_FALSE(manager.isConsoleLogOn());
    EXPECT_FALSE(manager.isTimeTraceLogOn());
    EXPECT_TRUE(manager.featureState(Ka::Morvane::SmoothMesh));
    EXPECT_TRUE(manager.featureState(Ka::Morvane::SmoothBRep));
    const MorvaneManager::Intervals intervals = manager.intervals();
    EXPECT_EQ(intervals.pollSeconds, 6.0);
    EXPECT_EQ(intervals.extraInterval, 1800);
    EXPECT_EQ(intervals.missingIterationsTimeoutSeconds, 120.0);
    EXPECT_EQ(intervals.extraCount, 50);
    EXPECT_EQ(manager.customHost(), "");
    EXPECT_FALSE(manager.isAnyCustomConfig());
    EXPECT_TRUE(manager.getWorkerEnvVariablesString().empty());
    EXPECT_EQ(manager.tabSwitchDialogDefaultChoice(), 0);
    EXPECT_FALSE(manager.getPreviewThicknessSliderPos("job", "solver").has_value());
}

TEST_F(ManagerSettings, LogLevelSwitchesTheLogs)
{
    struct Case
    {
        int level;
        bool file, console, timeTrace;
    };
    const Case cases[] = {
        {0, false, false, false}, {1, true, false, false}, {2, true, true, false},
        {3, true, false, true},   {4, true, false, false}, {-1, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        manager.logLevel(ELogLevel(c.level));
        EXPECT_EQ(manager.logLevel(), ELogLevel(c.level));
        EXPECT_EQ(manager.isFileLogOn(), c.file);
        EXPECT_EQ(manager.isConsoleLogOn(), c.console);
        EXPECT_EQ(manager.isTimeTraceLogOn(), c.timeTrace);
    }
}

TEST_F(ManagerSettings, IntervalsAreReplacedAsAWhole)
{
    manager.intervals(MorvaneManager::Intervals{2.5, 7, 30.0, 9});
    const MorvaneManager::Intervals stored = manager.intervals();
    EXPECT_EQ(stored.pollSeconds, 2.5);
    EXPECT_EQ(stored.extraInterval, 7);
    EXPECT_EQ(stored.missingIterationsTimeoutSeconds, 30.0);
    EXPECT_EQ(stored.extraCount, 9);
}

TEST_F(ManagerSettings, FeatureBitsToggleAndRejectOtherValues)
{
    manager.toggleFeatureState(Ka::Morvane::SmoothBRep);
    EXPECT_FALSE(manager.featureState(Ka::Morvane::SmoothBRep));
    EXPECT_TRUE(manager.featureState(Ka::Morvane::SmoothMesh));
    manager.toggleFeatureState(Ka::Morvane::SmoothBRep);
    EXPECT_TRUE(manager.featureState(Ka::Morvane::SmoothBRep));

    for (int value : {2, -1, 7}) {
        SCOPED_TRACE(value);
        try {
            manager.toggleFeatureState(EFeatureLoadType(value));
            ADD_FAILURE() << "toggleFeatureState did not throw";
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "invalid bitset position");
        }
        EXPECT_THROW(manager.featureState(EFeatureLoadType(value)), std::out_of_range);
    }
    EXPECT_TRUE(manager.featureState(Ka::Morvane::SmoothMesh));
    EXPECT_TRUE(manager.featureState(Ka::Morvane::SmoothBRep));
}

TEST_F(ManagerSettings, TabSwitchChoiceKeepsOnlyValuesUpToOne)
{
    struct Step
    {
        int set;
        int expected;
    };
    const Step steps[] = {{1, 1}, {2, 1}, {-5, -5}, {100, -5}, {0, 0}, {1, 1}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.set);
        manager.tabSwitchDialogDefaultChoice(step.set);
        EXPECT_EQ(manager.tabSwitchDialogDefaultChoice(), step.expected);
    }
}

TEST_F(ManagerSettings, ConfigurationFilesAreSetReplacedAndRemovedByName)
{
    EXPECT_TRUE(manager.configFile("never-set").empty());

    manager.configFile("solver", "/configs/solver-a.json");
    manager.configFile("solver", "/configs/solver-b.json");
    manager.configFile("mesher", "/configs/mesher.json");
    EXPECT_TRUE(manager.isAnyCustomConfig());
    EXPECT_EQ(manager.configFile("solver"), boost::filesystem::path("/configs/solver-b.json"));

    manager.configFile("solver", {});
    EXPECT_TRUE(manager.configFile("solver").empty());
    EXPECT_TRUE(manager.isAnyCustomConfig());
    manager.configFile("mesher", {});
    EXPECT_FALSE(manager.isAnyCustomConfig());
}

TEST_F(ManagerSettings, HostsComeFromTheCustomHostOrTheSynthoUrlOption)
{
    {
        MorvaneTesting::ScopedOption unset(L"synthoUrl", std::nullopt);
        EXPECT_EQ(manager.defaultHost(), "");
        EXPECT_EQ(manager.currentHost(), "");
    }
    {
        MorvaneTesting::ScopedOption url(L"synthoUrl", std::wstring(L"https://jobs.example.com/v1/\u00e9"));
        EXPECT_EQ(manager.defaultHost(), "https://jobs.example.com/v1/\xc3\xa9");
        EXPECT_EQ(manager.currentHost(), "https://jobs.example.com/v1/\xc3\xa9");
        manager.customHost("https://custom.example.com");
        EXPECT_EQ(manager.customHost(), "https://custom.example.com");
        EXPECT_EQ(manager.currentHost(), "https://custom.example.com");
        EXPECT_EQ(manager.defaultHost(), "https://jobs.example.com/v1/\xc3\xa9");
        manager.customHost("");
        EXPECT_EQ(manager.currentHost(), "https://jobs.example.com/v1/\xc3\xa9");
    }
    MorvaneTesting::ScopedOption unset(L"synthoUrl", std::nullopt);
    manager.customHost("https://custom.example.com");
    EXPECT_EQ(manager.currentHost(), "https://custom.example.com");
}

TEST_F(ManagerSettings, WorkerEnvironmentVariablesOverwriteByName)
{
    manager.addWorkerEnvVariable("THREADS", L"4");
    manager.addWorkerEnvVariable("MODE", L"fast");
    manager.addWorkerEnvVariable("THREADS", L"8");
    const std::map<std::string, std::wstring> expected{{"MODE", L"fast"}, {"THREADS", L"8"}};
    EXPECT_EQ(manager.getWorkerEnvVariablesString(), expected);
    manager.clearWorkerEnvVariables();
    EXPECT_TRUE(manager.getWorkerEnvVariablesString().empty());
}

TEST_F(ManagerSettings, SliderPositionsAreKeptPerJobAndSolver)
{
    manager.cachePreviewThicknessSliderPos("job-a", "solver-1", 3);
    manager.cachePreviewThicknessSliderPos("job-a", "solver-1", -2);
    manager.cachePreviewThicknessSliderPos("job-a", "solver-2", 5);
    EXPECT_EQ(manager.getPreviewThicknessSliderPos("job-a", "solver-1"), -2);
    EXPECT_EQ(manager.getPreviewThicknessSliderPos("job-a", "solver-2"), 5);
    EXPECT_FALSE(manager.getPreviewThicknessSliderPos("job-a", "solver-3").has_value());
    EXPECT_FALSE(manager.getPreviewThicknessSliderPos("job-b", "solver-1").has_value());
    // Asking for an absent job adds nothing.
    EXPECT_FALSE(manager.getPreviewThicknessSliderPos("job-b", "solver-1").has_value());
}

TEST_F(ManagerSettings, TemporaryFileNamesAreFreshAndDeletedWithTheSession)
{
    const std::wstring first = manager.generateTempFileName(L".zip");
    const std::wstring second = manager.generateTempFileName(L".zip");
    EXPECT_NE(first, second);
    for (const std::wstring& name : {first, second}) {
        const boost::filesystem::path path(Ks::OS::wideToUtf8(name));
        EXPECT_EQ(path.extension(), ".zip");
        EXPECT_EQ(path.parent_path(), AddInTests::environmentTemporaryDirectory());
    }
    std::ofstream(Ks::OS::wideToUtf8(first)) << "zip";
    manager.cleanSession();
    EXPECT_FALSE(boost::filesystem::exists(Ks::OS::wideToUtf8(first)));
}

TEST_F(ManagerSettings, ShutdownDeletesTheSessionTemporaryFiles)
{
    const std::wstring name = manager.generateTempFileName(L".zip");
    const std::string path = Ks::OS::wideToUtf8(name);
    // The child process ends normally, which destroys the manager as an unload does.
    EXPECT_EXIT(
        {
            std::ofstream(path) << "zip";
            std::exit(boost::filesystem::exists(path) ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(boost::filesystem::exists(path));
}

TEST(ManagerStartUp, EnumerationTextsAndIdentifier)
{
    EXPECT_EQ(Ka::Morvane::EFeatureLoadTypeToString(Ka::Morvane::SmoothMesh), L"SmoothMesh");
    EXPECT_EQ(Ka::Morvane::EFeatureLoadTypeToString(Ka::Morvane::SmoothBRep), L"SmoothBRep");
    EXPECT_EQ(Ka::Morvane::EFeatureLoadTypeToString(EFeatureLoadType(7)), L"unknown");
    EXPECT_EQ(Ka::Morvane::EShapeTypeToString(Ks::MorvaneSDK::EShapeType(0)), L"smooth");
    EXPECT_EQ(Ka::Morvane::EShapeTypeToString(Ks::MorvaneSDK::EShapeType(1)), L"smooth+crisp");
    EXPECT_EQ(Ka::Morvane::EShapeTypeToString(Ks::MorvaneSDK::EShapeType(9)), L"unknown");
    EXPECT_EQ(Ka::Morvane::MorvaneAddInIdentifier(), "Morvane");
}

TEST(ManagerStartUp, HostInitializerCreatesTheManagerWhichRescansTheCache)
{
    ASSERT_NE(GetIAddIn(), nullptr);
    bool found = false;
    for (const Ks::Initializer::Entry& entry : Ks::Initializer::registered()) {
        if (entry.name == "MVMgrInitializer") {
            found = true;
            EXPECT_FALSE(entry.early);
        }
    }
    ASSERT_TRUE(found);

    Ks::Initializer::runAll();
    const Ks::MorvaneSDK::FileLink seeded = MorvaneManager::get().fileCache().getFile(AddInTests::kSeededKey);
    const boost::filesystem::path expected = AddInTests::environmentTemporaryDirectory()
        / ("TC_" + Ks::OS::wideToUtf8(AddInTests::kUserFolderId))
        / (Ks::OS::wideToUtf8(AddInTests::kSeededKey) + ".png");
    EXPECT_EQ(Ks::OS::wideToUtf8(seeded.path), expected.string());
    EXPECT_EQ(seeded.checksum, "13a1308594f53033347cc8805f36e471");
}

} // namespace
