/*
 * Exercises the host's base services from outside: options, application log, bug alerts, string
 * conversion, UUID texts, temporary files, host directories, the timer and the initializer
 * registry. Several of them are reached through process-wide functions, so a setting left behind
 * by one test would be seen by the next. The tests therefore change such state through scoped
 * helpers, which have to be declared before the calls they are meant to influence.
 */
#include <chrono>
#include <regex>
#include <set>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "platform/base/AppLogMgr.h"
#include "platform/base/ApplicationOptions.h"
#include "platform/base/BugAlert.h"
#include "platform/base/Initializer.h"
#include "platform/base/StringConversion.h"
#include "platform/base/TemporaryFile.h"
#include "platform/base/Timer.h"
#include "platform/base/Uuid.h"
#include "platform/hostplatform/PathInfo.h"
#include "testing/HostControls.h"
#include "testing/LogCapture.h"
#include "testing/ManualClock.h"

namespace {

TEST(ApplicationOptions, TryGetLeavesTheValueAloneWhenTheOptionIsAbsent)
{
    MorvaneTesting::ScopedOption absent(L"synthoUrl", std::nullopt);
    std::wstring value = L"untouched";
    EXPECT_FALSE(Ks::ApplicationOptions::get().tryGet(L"synthoUrl", value));
    EXPECT_EQ(value, L"untouched");
    {
        // Overrides the outer scope's "absent" state. When this block ends the option must be
        // absent again, so nested scopes have to unwind one level at a time.
        MorvaneTesting::ScopedOption set(L"synthoUrl", std::wstring(L"https://a.example"));
        EXPECT_TRUE(Ks::ApplicationOptions::get().tryGet(L"synthoUrl", value));
        EXPECT_EQ(value, L"https://a.example");
    }
    // The scope put the absent state back.
    EXPECT_FALSE(Ks::ApplicationOptions::get().tryGet(L"synthoUrl", value));
}

TEST(AppLog, WideLinesReachListenersAsUtf8AndMarkedWide)
{
    // Has to exist before the two log calls, since it collects the lines as they are logged.
    MorvaneTesting::LogCapture log;
    Ks::AppLogMgr::get().appLog(Ks::eAppLogWarning, std::string("narrow \xc3\xa9"));
    Ks::AppLogMgr::get().appLog(Ks::eAppLogTimeTrace, std::wstring(L"wide \u00e9 \u20ac"));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    // Listeners get the level as a number: eAppLogWarning arrives as 2 and eAppLogTimeTrace,
    // checked below, as 4.
    EXPECT_EQ(lines[0].level, 2);
    EXPECT_EQ(lines[0].text, "narrow \xc3\xa9");
    EXPECT_FALSE(lines[0].wide);
    EXPECT_EQ(lines[1].level, 4);
    // U+00E9 becomes the two bytes C3 A9 and U+20AC the three bytes E2 82 AC. The narrow line
    // above passes through byte for byte.
    EXPECT_EQ(lines[1].text, "wide \xc3\xa9 \xe2\x82\xac");
    EXPECT_TRUE(lines[1].wide);
}

TEST(BugAlert, AlertCarriesMessageFunctionAndPosition)
{
    MorvaneTesting::BugAlertCapture alerts;
    Ks::bugAlertInternal("something odd", "Ns::Class::operation", "src/File.cpp", 42);
    const auto raised = alerts.alerts();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].message, "something odd");
    EXPECT_EQ(raised[0].function, "Ns::Class::operation");
    EXPECT_EQ(raised[0].file, "src/File.cpp");
    EXPECT_EQ(raised[0].line, 42);
}

TEST(StringConversion, HostAndInternalStringsRoundTripWhateverTheLocale)
{
    // The characters need two, three and four bytes in UTF-8, so each multi-byte length is
    // converted in both directions.
    const std::wstring wide = L"Stra\u00dfe \u20ac \U0001F600";
    // The literal is split after \x9f because a hex escape takes in all hex digits that follow it,
    // and the letter e is one.
    const std::string narrow = "Stra\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x98\x80";
    EXPECT_EQ(Ks::ToHString(wide), narrow);
    EXPECT_EQ(Ks::ToIString(narrow), wide);
}

TEST(Uuid, RandomUuidsAreFreshLowerCaseVersion4Texts)
{
    // The third group starts with the version digit 4. The fourth starts with 8, 9, a or b, the
    // digits whose top two bits are 10.
    const std::regex form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string text = Ks::HStringfromUuid(Ks::UuidGenerator::generateRandomUuid());
        EXPECT_TRUE(std::regex_match(text, form)) << text;
        seen.insert(text);
    }
    // The set drops repeats, so a single duplicate would leave 19.
    EXPECT_EQ(seen.size(), 20u);
}

TEST(TemporaryFile, NamesAreFreshAndLieInTheHostsTemporaryDirectory)
{
    MorvaneTesting::ScopedTemporaryDirectory temporary;
    const std::wstring first = Ks::TemporaryFile::generate(L".zip");
    const std::wstring second = Ks::TemporaryFile::generate(L".zip");
    EXPECT_NE(first, second);
    const boost::filesystem::path path(Ks::ToHString(first));
    EXPECT_EQ(path.parent_path(), temporary.path());
    EXPECT_EQ(path.extension(), ".zip");
    // generate only makes up a name. Creating the file is left to the caller.
    EXPECT_FALSE(boost::filesystem::exists(path));
}

TEST(PathInfo, TemporaryDirectoryIsCreatedOnRequestAndCoreAddInDirectoryEndsInASeparator)
{
    MorvaneTesting::ScratchFolder scratch;
    const boost::filesystem::path wanted = scratch.path() / "host" / "tmp";
    // Declared before the setter below, so that the temporary directory in force until now can
    // come back when the test ends.
    MorvaneTesting::ScopedTemporaryDirectory restoreAfterwards;
    Ks::PathInfo::setTemporaryDirectory(wanted);
    // The query with false comes first because the one with true creates the folder, including its
    // missing parent "host".
    EXPECT_EQ(Ks::PathInfo::temporaryDirectory(false), wanted);
    EXPECT_FALSE(boost::filesystem::exists(wanted));
    EXPECT_EQ(Ks::PathInfo::temporaryDirectory(true), wanted);
    EXPECT_TRUE(boost::filesystem::is_directory(wanted));

    Ks::PathInfo::setCoreAddInDirectory("/opt/host/addins");
    EXPECT_EQ(Ks::PathInfo::coreAddInDirectory(true).string(), "/opt/host/addins/");
    EXPECT_EQ(Ks::PathInfo::coreAddInDirectory(false).string(), "/opt/host/addins");
    // An empty path drops the setting, after which a non-empty default is answered. It also keeps
    // the made-up folder from reaching later tests.
    Ks::PathInfo::setCoreAddInDirectory({});
    EXPECT_FALSE(Ks::PathInfo::coreAddInDirectory(true).empty());
}

TEST(Timer, ElapsedTimeFollowsTheManualClock)
{
    MorvaneTesting::ManualClock clock;
    Ks::Utility::timer stopwatch;
    // Exact comparison holds because the manual clock stands still until advance is called.
    EXPECT_EQ(stopwatch.elapsed(), 0.0);
    // 120500 ms are 120.5 s; the half second would be lost if the timer counted whole seconds.
    clock.advance(std::chrono::milliseconds(120500));
    EXPECT_DOUBLE_EQ(stopwatch.elapsed(), 120.5);
    // Moves the starting point to the present, so the next reading is 6.0 and not 126.5.
    stopwatch.restart();
    clock.advance(std::chrono::seconds(6));
    EXPECT_DOUBLE_EQ(stopwatch.elapsed(), 6.0);
}

TEST(Initializer, RegisteredFunctionsRunOnceEarlyFirstAndWithdrawWhenDestroyed)
{
    // Lives outside the block because both lambdas append to it by reference and it is checked
    // while they are still registered.
    std::string order;
    {
        // Built before the early one on purpose: the expected order then follows from the last
        // argument and not from the order of construction.
        Ks::Initializer late([&] { order += "late;"; }, "late", false);
        Ks::Initializer early([&] { order += "early;"; }, "early", true);
        Ks::Initializer::runAll();
        // A second run must add nothing; otherwise the text would read "early;late;early;late;".
        Ks::Initializer::runAll();
        EXPECT_EQ(order, "early;late;");
        int named = 0;
        // Other code in the program may have registered functions too, so only the two names made
        // here are counted. Having run does not remove them from the list.
        for (const auto& entry : Ks::Initializer::registered()) {
            named += entry.name == "late" || entry.name == "early";
        }
        EXPECT_EQ(named, 2);
    }
    // The destructors must have withdrawn the entries, since the registered functions refer to a
    // local of this test.
    for (const auto& entry : Ks::Initializer::registered()) {
        EXPECT_NE(entry.name, "late");
        EXPECT_NE(entry.name, "early");
    }
}

} // namespace
