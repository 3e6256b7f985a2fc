/*
 * Runs the download of result files against a scripted job service and checks the cache folder,
 * the register of files by key, and the results cache, whose entries hold those keys and not
 * paths. Files come in pairs. A preview pair counts only when thumbnail and preview both arrive,
 * and its entry is inserted only if there is none yet. An output pair keeps the half that arrived
 * and writes both keys into the entry. Counts of eGetFile calls taken before and after a step tell
 * a request from an answer out of the register.
 */
#include <functional>

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/MD5.h"
#include "platform/hostplatform/PathInfo.h"
#include "platform/os/TextEncoding.h"
#include "testing/HostControls.h"
#include "tests/pipeline/support/PipelineTestSupport.h"

namespace PipelineTests {
namespace {

namespace bfs = boost::filesystem;
using MorvaneTesting::CallFilter;
using MorvaneTesting::FaultRule;
using MorvaneTesting::InFlightProbe;
using MorvaneTesting::ScriptedJobService;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The service's own error text follows this prefix. An answer without bytes brings no text, so the
// line is then the prefix alone, with its space at the end.
const std::string kDownloadFailed = "Morvane: failed to get download results response. ";

using DownloadTest = PipelineTest;

TEST(FileCacheKeyTest, JoinsIdsTypeNameAndNumber)
{
    struct Case
    {
        std::string jobId;
        std::string solverId;
        SDK::EOutputFileType type;
        std::int32_t iteration;
        std::wstring key;
    };
    // The number keeps its sign, so iteration -12 ends in +-12. A type outside the named ones
    // becomes unknown instead of failing, and a non-ASCII job id must come out as the same
    // characters in the wide key.
    const Case cases[] = {
        {"J", "S", SDK::ePreview, 7, L"J+S+ePreview+7"},
        {"J", "S", SDK::eThumbnail, 0, L"J+S+eThumbnail+0"},
        {"job-1", "solver-a", SDK::eOutput, 100, L"job-1+solver-a+eOutput+100"},
        {"J", "S", SDK::eBrep, -12, L"J+S+eBrep+-12"},
        {"J", "S", static_cast<SDK::EOutputFileType>(9), 1, L"J+S+unknown+1"},
        {"j\u00f6b", "s", SDK::ePreview, 2, L"j\u00f6b+s+ePreview+2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(makeFileCacheKey(c.jobId, c.solverId, c.type, c.iteration), c.key);
    }
}

TEST_F(DownloadTest, PreviewFetchesBothFilesAtOnceAndRegistersThem)
{
    addJob("J-preview", {"S"}, {IterationScript::usable(7)});
    // The probe looks for two downloads in flight at the same moment. Fetched one after the other
    // they would never meet, and met() and timeouts() below would tell.
    auto probe = std::make_shared<InFlightProbe>(2);
    service->armDownloadProbe(probe, CallFilter{std::string("J-preview"), {}, {}, {}, {}});
    FileIteration it = iterationOf("J-preview", "S", 7);
    // These three values come back in the expected entry below: a new entry takes them from the
    // iteration passed in.
    it.jobStatus = 4;
    it.iterationState = Ks::MorvaneSDK::eIterationNotFinal;
    it.extraState = 9;

    EXPECT_TRUE(Access::downloadPreview("J-preview", "S", it));

    EXPECT_TRUE(probe->met());
    EXPECT_EQ(probe->timeouts(), 0u);
    EXPECT_THAT(probe->metLinks(), ::testing::UnorderedElementsAre(it.thumbnail.path, it.preview.path));
    expectCachedFile(L"J-preview+S+ePreview+7", "J-preview+S+ePreview+7.stl", it.preview);
    expectCachedFile(L"J-preview+S+eThumbnail+7", "J-preview+S+eThumbnail+7.png", it.thumbnail);

    KeyIteration expected;
    expected.jobStatus = 4;
    expected.iterationState = Ks::MorvaneSDK::eIterationNotFinal;
    expected.iteration = 7;
    expected.thumbnail = L"J-preview+S+eThumbnail+7";
    expected.preview = L"J-preview+S+ePreview+7";
    expected.extraState = 9;
    EXPECT_EQ(Access::cachedEntry("J-preview", "S", 7), expected);
    EXPECT_EQ(service->callCount(ServiceCall::eGetFile), 2u);
    EXPECT_THAT(errorLines(), IsEmpty());
    // Each file came on a task of its own.
    EXPECT_THAT(log->texts(Ks::eAppLogInfo),
                ::testing::UnorderedElementsAre("Thread SI::runFileDownloadAsync has been started",
                                                "Thread SI::runFileDownloadAsync has been started",
                                                "Thread SI::runFileDownloadAsync has been ended",
                                                "Thread SI::runFileDownloadAsync has been ended"));
    // No part file is left behind.
    for (const std::string& file : filesBelow(cacheFolder())) {
        EXPECT_NE(file.front(), '~') << file;
    }
}

TEST_F(DownloadTest, OutputFetchesBothFilesAtOnceWithTheExtensionOfTheAnsweredType)
{
    struct Case
    {
        std::wstring answeredType;
        std::string extension;
    };
    // The match is exact: .json keeps its name, while .JSON and an empty type both fall to .stl.
    const Case cases[] = {{L".json", ".json"}, {L".JSON", ".stl"}, {L".stl", ".stl"}, {L"", ".stl"}};
    // Counts up with each case and goes into the job id, giving J-output-1 to J-output-4. With one
    // job and number for all, the second case would find the files of the first registered and
    // request nothing.
    std::int32_t iteration = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(Ks::OS::wideToUtf8(c.answeredType));
        const std::string jobId = "J-output-" + std::to_string(iteration);
        addJob(jobId, {"S"}, {IterationScript::usable(iteration).withOutputType(c.answeredType)});
        auto probe = std::make_shared<InFlightProbe>(2);
        service->armDownloadProbe(probe, CallFilter{jobId, {}, {}, {}, {}});
        const FileIteration it = iterationOf(jobId, "S", iteration);

        Access::downloadOutput(jobId, "S", it);

        EXPECT_TRUE(probe->met());
        EXPECT_THAT(probe->metLinks(), ::testing::UnorderedElementsAre(it.output.path, it.brep.path));
        const std::string stem = jobId + "+S+eOutput+" + std::to_string(iteration);
        expectCachedFile(Ks::OS::utf8ToWide(stem), stem + c.extension, it.output);
        const std::string brep = jobId + "+S+eBrep+" + std::to_string(iteration);
        expectCachedFile(Ks::OS::utf8ToWide(brep), brep + ".smt", it.brep);

        // The entry made here holds the defaults besides the two keys.
        KeyIteration expected;
        // Unlike a preview, an output download copies no status or number from the iteration into
        // a new entry.
        expected.output = Ks::OS::utf8ToWide(stem);
        expected.brep = Ks::OS::utf8ToWide(brep);
        EXPECT_EQ(Access::cachedEntry(jobId, "S", iteration), expected);
        ++iteration;
    }
    EXPECT_THAT(errorLines(), IsEmpty());
}

TEST_F(DownloadTest, RegisteredFilesAreNotFetchedAgainAndCachedEntriesStay)
{
    addJob("J-cached", {"S"}, {IterationScript::usable(3), IterationScript::usable(4)});
    const FileIteration three = iterationOf("J-cached", "S", 3);
    ASSERT_TRUE(Access::downloadPreview("J-cached", "S", three));
    const std::size_t downloads = service->callCount(ServiceCall::eGetFile);

    // Both registered: no request, and the cached entry is not overwritten.
    FileIteration again = three;
    again.jobStatus = 7;
    EXPECT_TRUE(Access::downloadPreview("J-cached", "S", again));
    EXPECT_EQ(service->callCount(ServiceCall::eGetFile), downloads);
    EXPECT_EQ(Access::cachedEntry("J-cached", "S", 3)->jobStatus, Ks::MorvaneSDK::eJobUsable);

    // Both registered (say by the rescan of an earlier run) but no entry yet: it is inserted.
    Access::registerFile(L"J-cached+S+eThumbnail+8", registered(L"J-cached+S+eThumbnail+3"));
    Access::registerFile(L"J-cached+S+ePreview+8", registered(L"J-cached+S+ePreview+3"));
    FileIteration eight = three;
    eight.iteration = 8;
    EXPECT_TRUE(Access::downloadPreview("J-cached", "S", eight));
    EXPECT_EQ(service->callCount(ServiceCall::eGetFile), downloads);
    ASSERT_TRUE(Access::cachedEntry("J-cached", "S", 8).has_value());
    EXPECT_EQ(Access::cachedEntry("J-cached", "S", 8)->preview, L"J-cached+S+ePreview+8");
    EXPECT_EQ(Access::cachedEntry("J-cached", "S", 8)->thumbnail, L"J-cached+S+eThumbnail+8");

    // An entry already in the results cache keeps its keys, whatever a later preview brings.
    KeyIteration existing;
    existing.iteration = 4;
    existing.jobStatus = 3;
    existing.output = L"kept-output-key";
    // The entry is put in before the files are fetched. The preview then registers both files but
    // leaves the entry alone, so it gains no thumbnail or preview key and keeps kept-output-key.
    Access::putEntry("J-cached", "S", existing);
    EXPECT_TRUE(Access::downloadPreview("J-cached", "S", iterationOf("J-cached", "S", 4)));
    EXPECT_EQ(Access::cachedEntry("J-cached", "S", 4), existing);
    EXPECT_FALSE(registered(L"J-cached+S+ePreview+4").path.empty());

    // Output and body registered: no request, the keys still go into the entry.
    Access::downloadOutput("J-cached", "S", three);
    const std::size_t afterOutput = service->callCount(ServiceCall::eGetFile);
    Access::downloadOutput("J-cached", "S", three);
    EXPECT_EQ(service->callCount(ServiceCall::eGetFile), afterOutput);
    EXPECT_EQ(Access::cachedEntry("J-cached", "S", 3)->output, L"J-cached+S+eOutput+3");
    // The thumbnail key from the preview survives: the output and body keys are added to the
    // entry, which is not replaced.
    EXPECT_EQ(Access::cachedEntry("J-cached", "S", 3)->thumbnail, L"J-cached+S+eThumbnail+3");
}

TEST_F(DownloadTest, AFailedPreviewHalfRegistersNothing)
{
    struct Case
    {
        std::string name;
        std::function<void(ScriptedJobService&, const FileIteration&)> arrange;
        std::vector<std::string> errors;
        std::size_t requests;
    };
    // Each case expects two requests, because both halves are asked for even when one fails. A
    // rule with a link in its filter hits one half; count(2) hits both with equal texts, so their
    // order in the log does not matter.
    const Case cases[] = {
        {"thumbnail error",
         [](ScriptedJobService& s, const FileIteration& it) {
             s.addFault(FaultRule::error(ServiceCall::eGetFile, "gateway timeout")
                            .where(CallFilter{{}, {}, {}, {}, it.thumbnail.path}));
         },
         {kDownloadFailed + "gateway timeout"},
         2},
        {"preview answers no bytes",
         [](ScriptedJobService& s, const FileIteration& it) {
             s.addFault(FaultRule::emptyAnswer(ServiceCall::eGetFile).where(CallFilter{{}, {}, {}, {}, it.preview.path}));
         },
         {kDownloadFailed},
         2},
        {"both fail",
         [](ScriptedJobService& s, const FileIteration&) {
             s.addFault(FaultRule::error(ServiceCall::eGetFile, "down").count(2));
         },
         {kDownloadFailed + "down", kDownloadFailed + "down"},
         2},
    };
    std::int32_t iteration = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string jobId = "J-halfpreview-" + std::to_string(iteration);
        addJob(jobId, {"S"}, {IterationScript::usable(iteration)});
        const FileIteration it = iterationOf(jobId, "S", iteration);
        c.arrange(*service, it);
        const std::size_t before = service->callCount(ServiceCall::eGetFile);

        EXPECT_FALSE(Access::downloadPreview(jobId, "S", it));

        EXPECT_EQ(service->callCount(ServiceCall::eGetFile), before + c.requests);
        EXPECT_EQ(errorLines(), c.errors);
        for (SDK::EOutputFileType type : {SDK::eThumbnail, SDK::ePreview}) {
            // Neither key may be registered, not even that of the half that arrived; otherwise a
            // later preview could take the pair for complete.
            EXPECT_EQ(registered(makeFileCacheKey(jobId, "S", type, iteration)), SDK::FileLink{});
        }
        EXPECT_FALSE(Access::cachedEntry(jobId, "S", iteration).has_value());
        // Faults and log lines would otherwise carry over into the next case and its exact list of
        // errors.
        service->clearFaults();
        log->clear();
        ++iteration;
    }

    // An iteration announced without files: nothing is requested.
    FileIteration bare;
    bare.iteration = 5;
    const std::size_t before = service->callCount(ServiceCall::eGetFile);
    EXPECT_FALSE(Access::downloadPreview("J-halfpreview-bare", "S", bare));
    EXPECT_EQ(service->callCount(ServiceCall::eGetFile), before);
    EXPECT_THAT(errorLines(), IsEmpty());
}

TEST_F(DownloadTest, AFailedOutputPairKeepsGoodFilesAndIsFetchedAgainLater)
{
    addJob("J-retry", {"S"}, {IterationScript::usable(5)});
    const FileIteration it = iterationOf("J-retry", "S", 5);
    const std::wstring outputKey = L"J-retry+S+eOutput+5";
    const std::wstring brepKey = L"J-retry+S+eBrep+5";

    // The body fails: its key maps to an empty path, both keys go into the entry.
    service->addFault(FaultRule::error(ServiceCall::eGetFile, "body lost").where(CallFilter{{}, {}, {}, SDK::eBrep, {}}));
    Access::downloadOutput("J-retry", "S", it);
    EXPECT_THAT(errorLines(), ElementsAre(kDownloadFailed + "body lost"));
    expectCachedFile(outputKey, "J-retry+S+eOutput+5.json", it.output);
    EXPECT_EQ(registered(brepKey), SDK::FileLink{});
    ASSERT_TRUE(Access::cachedEntry("J-retry", "S", 5).has_value());
    EXPECT_EQ(Access::cachedEntry("J-retry", "S", 5)->output, outputKey);
    // The entry names the body although it did not arrive. A key in an entry is thus no proof of a
    // file; the path registered under it has to be looked at.
    EXPECT_EQ(Access::cachedEntry("J-retry", "S", 5)->brep, brepKey);
    log->clear();

    // The next request fetches both again; now the output fails and the body comes. The good
    // output stays registered and on disk.
    service->addFault(FaultRule::error(ServiceCall::eGetFile, "output lost").where(CallFilter{{}, {}, {}, SDK::eOutput, {}}));
    const std::size_t before = service->callCount(ServiceCall::eGetFile);
    Access::downloadOutput("J-retry", "S", it);
    // Two requests, though the output was already there: with one half missing the pair is fetched
    // as a whole.
    EXPECT_EQ(service->callCount(ServiceCall::eGetFile), before + 2);
    EXPECT_THAT(errorLines(), ElementsAre(kDownloadFailed + "output lost"));
    // A failed fetch must not put an empty link over a good one: the output registered by the
    // first call is still found under the same key.
    expectCachedFile(outputKey, "J-retry+S+eOutput+5.json", it.output);
    expectCachedFile(brepKey, "J-retry+S+eBrep+5.smt", it.brep);
    EXPECT_EQ(Access::cachedEntry("J-retry", "S", 5)->brep, brepKey);
}

TEST_F(DownloadTest, ResultFileFailuresAnswerAnEmptyLink)
{
    addJob("J-fail", {"S"}, {IterationScript::usable(1)});
    const FileIteration it = iterationOf("J-fail", "S", 1);

    {
        SCOPED_TRACE("type outside the four");
        const auto before = filesBelow(cacheFolder());
        // The four types have the values 0 to 3, so 4 is the first outside. It is turned down
        // before anything is written or logged.
        EXPECT_EQ(Access::downloadResultFile(it.output.path, "J-fail", "S", 1, static_cast<SDK::EOutputFileType>(4)),
                  SDK::FileLink{});
        EXPECT_THAT(errorLines(), IsEmpty());
        EXPECT_EQ(filesBelow(cacheFolder()), before);
    }
    {
        SCOPED_TRACE("empty link");
        const std::size_t before = service->callCount(ServiceCall::eGetFile);
        EXPECT_EQ(Access::downloadResultFile(L"", "J-fail", "S", 1, SDK::eOutput), SDK::FileLink{});
        EXPECT_EQ(service->callCount(ServiceCall::eGetFile), before);
        EXPECT_THAT(errorLines(), IsEmpty());
    }
    {
        SCOPED_TRACE("target cannot be replaced");
        // A folder in the way of the result file: the write fails, nothing half written stays.
        bfs::create_directories(cacheFolder() / "J-fail+S+eBrep+1.smt");
        // Taken after the blocking folder is made, so that a leftover part file would show as a
        // difference.
        const auto before = filesBelow(cacheFolder());
        EXPECT_EQ(Access::downloadResultFile(it.brep.path, "J-fail", "S", 1, SDK::eBrep), SDK::FileLink{});
        EXPECT_EQ(filesBelow(cacheFolder()), before);
        EXPECT_THAT(errorLines(), IsEmpty());
    }
    {
        SCOPED_TRACE("cache folder cannot be created");
        MorvaneTesting::ScopedUserFolderId user(L"pipeline-blocked");
        // A plain file takes the place of the cache folder, whose name follows the user id set
        // above, so the folder cannot be created.
        writeBytes(temporaryDirectory() / "TC_pipeline-blocked", "a file where the folder should be");
        EXPECT_EQ(Access::downloadResultFile(it.preview.path, "J-fail", "S", 1, SDK::ePreview), SDK::FileLink{});
        EXPECT_THAT(errorLines(), ElementsAre("Morvane: cannot create temporary folder when downloading results"));
        log->clear();
    }
    {
        SCOPED_TRACE("no temporary directory");
        MorvaneTesting::ScratchFolder scratch;
        writeBytes(scratch.path() / "plain-file", "x");
        // A path below a plain file can never be a folder.
        Ks::PathInfo::setTemporaryDirectory(scratch.path() / "plain-file" / "below");
        const SDK::FileLink link = Access::downloadResultFile(it.preview.path, "J-fail", "S", 1, SDK::ePreview);
        // Put back before the checks, which is why the link is kept in a variable: the last block
        // downloads into the usual folder again.
        Ks::PathInfo::setTemporaryDirectory(temporaryDirectory());
        EXPECT_EQ(link, SDK::FileLink{});
        EXPECT_THAT(errorLines(), ElementsAre("Morvane: no temporary dir defined when downloading results"));
        log->clear();
    }
    {
        SCOPED_TRACE("a good download after all that");
        // The preview of this job failed twice above. That it works now shows that no failure left
        // anything under its key that blocks a new try.
        const SDK::FileLink link = Access::downloadResultFile(it.preview.path, "J-fail", "S", 1, SDK::ePreview);
        EXPECT_EQ(link.path, inCache("J-fail+S+ePreview+1.stl"));
        EXPECT_EQ(link.checksum, it.preview.checksum);
        // With the line before, this ties three things together: the checksum in the link, the one
        // the service announced, and the MD5 of the bytes on disk.
        EXPECT_EQ(link.checksum, Ks::MD5(readBytes(toPath(link.path))).hexdigest());
    }
}

TEST_F(DownloadTest, HostileIdsWriteNothingOutsideTheCacheFolder)
{
    struct Case
    {
        std::string jobId;
        std::string solverId;
    };
    // For job ../x the preview's name would be ../x+S+ePreview+2.stl, one level above the cache
    // folder. The fourth id holds a zero character: the length 7 is given (3 + 1 + 3) because the
    // string would otherwise end at nul.
    const Case cases[] = {
        {"../x", "S"},
        {"..\\x", "S"},
        {"/tmp/evil", "S"},
        {std::string("nul\0job", 7), "S"},
        {"J-hostile", "../../s"},
    };
    // Covers the whole temporary directory and not just the cache folder, so a file that landed
    // beside the cache would show.
    const auto before = filesBelow(temporaryDirectory());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jobId + " " + c.solverId);
        addJob(c.jobId, {c.solverId}, {IterationScript::usable(2)});
        const FileIteration it = iterationOf(c.jobId, c.solverId, 2);
        const std::size_t requests = service->callCount(ServiceCall::eGetFile);

        EXPECT_FALSE(Access::downloadPreview(c.jobId, c.solverId, it));
        Access::downloadOutput(c.jobId, c.solverId, it);

        EXPECT_EQ(service->callCount(ServiceCall::eGetFile), requests);
        const std::string refused =
            "Morvane: refused a result file name that does not lie directly in the cache folder";
        // Four equal lines: two files from the preview call and two from the output call. Each
        // file is judged by itself, before the service is asked.
        EXPECT_EQ(errorLines(), std::vector<std::string>(4, refused));
        for (int type = 0; type < 4; ++type) {
            EXPECT_TRUE(registered(makeFileCacheKey(c.jobId, c.solverId, static_cast<SDK::EOutputFileType>(type), 2))
                            .path.empty());
        }
        log->clear();
    }
    EXPECT_EQ(filesBelow(temporaryDirectory()), before);
    EXPECT_FALSE(bfs::exists(cacheFolder().parent_path() / "x+S+ePreview+2.stl"));

    // The same rule asked directly: an empty name, a dot name and a name with either kind of slash
    // give no path. The backslash is refused on platforms too where it is an ordinary character.
    for (const std::wstring name : {L"", L".", L"..", L"a/b.stl", L"a\\b.stl"}) {
        EXPECT_FALSE(Ka::Morvane::resultsFilePath(name).has_value());
    }
}

TEST_F(DownloadTest, DownloadsUseTheCustomHostAndKeepTheSecretOutOfTheLog)
{
    auto custom = std::make_shared<ScriptedJobService>();
    custom->requireClientSettings(kClientSecret);
    MorvaneTesting::ServiceBinding customBinding("https://files.custom.example", custom);
    MorvaneTesting::JobScript job;
    job.jobId = "J-custom";
    job.handedOutOnStart = false;
    job.solvers["S"].allIterations = {IterationScript::usable(1)};
    custom->addJob(job);
    const FileIteration it = iterationOf("J-custom", "S", 1);
    MorvaneManager::get().customHost("https://files.custom.example");
    // The error text carries the secret itself, so it would reach the log if the service's answer
    // were passed on word for word.
    custom->addFault(FaultRule::error(ServiceCall::eGetFile, std::string("denied for ") + kClientSecret)
                         .where(CallFilter{{}, {}, {}, SDK::eThumbnail, {}}));

    EXPECT_FALSE(Access::downloadPreview("J-custom", "S", it));

    EXPECT_EQ(service->callCount(ServiceCall::eGetFile), 0u);
    const auto calls = custom->calls(ServiceCall::eGetFile);
    ASSERT_EQ(calls.size(), 2u);
    // Each of the two downloads has a client of its own.
    EXPECT_NE(calls[0].clientId, calls[1].clientId);
    for (const auto& call : calls) {
        EXPECT_TRUE(call.customHost);
        EXPECT_TRUE(call.authorised);
    }
    ASSERT_EQ(errorLines().size(), 1u);
    // rfind with position 0 checks the start: the message is still logged up to the place of the
    // secret, so the text is not dropped as a whole.
    EXPECT_EQ(errorLines()[0].rfind(kDownloadFailed + "denied for ", 0), 0u);
    EXPECT_FALSE(anyLineContains(kClientSecret));
}

} // namespace
} // namespace PipelineTests
