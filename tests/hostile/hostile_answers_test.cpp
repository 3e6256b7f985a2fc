// Odd and hostile job-service answers and ids, run through the manager's download and polling
// operations: what reaches the disk, what the caches hold afterwards, and that a stop is honoured.

#include <cstdint>
#include <future>
#include <limits>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/hostile/support/HostileTestSupport.h"

namespace HostileTests {
namespace {

namespace bfs = boost::filesystem;
using Ka::Morvane::makeFileCacheKey;

using HostileAnswersTest = HostileTest;

// The order must match that of the keys in expectOwnFiles, where one index picks both the key and
// the type.
constexpr SDK::EOutputFileType kAllTypes[] = {SDK::eThumbnail, SDK::ePreview, SDK::eOutput, SDK::eBrep};

// Every file key of the cached iteration holds the bytes the service served for that job, solver and
// iteration.
void expectOwnFiles(const ScriptedJobService& service, const std::string& jobId, const std::string& solverId,
                    std::int32_t iteration)
{
    const MorvaneManager::SolverResults results = MorvaneManager::get().getSolverResults(jobId, solverId);
    // results.at() would throw for a missing number. A failed ASSERT leaves only this helper, not
    // the test that called it.
    ASSERT_EQ(results.count(iteration), 1u);
    const TextIteration& entry = results.at(iteration);
    const std::wstring* keys[] = {&entry.thumbnail, &entry.preview, &entry.output, &entry.brep};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const SDK::FileLink file = MorvaneManager::get().fileCache().getFile(*keys[i]);
        // An empty path means that the key is not registered, so there would be no file to read.
        ASSERT_FALSE(file.path.empty());
        EXPECT_EQ(readBytes(file.path), service.fileBytes(ScriptedJobService::linkFor(jobId, solverId, iteration,
                                                                                       kAllTypes[i])));
    }
}

// Two jobs whose ids are easily confused are both downloaded, and then each must still find its
// own bytes.
TEST_F(HostileAnswersTest, DistinctIdsNeverShareCachedFiles)
{
    struct Case
    {
        std::string firstJob, firstSolver, secondJob, secondSolver;
    };
    // Each pair would give one key if the ids were joined as they are.
    const Case cases[] = {
        {"K-plus+a", "s", "K-plus", "a+s"},
        {"K-pct%2Ba", "s", "K-pct+a", "s"},
        {"K-bytes\xff", "s", "K-bytes\xfe", "s"},
    };
    MorvaneManager& manager = MorvaneManager::get();
    // In the first pair both sides would join to "K-plus+a+s". In the second, the first id already
    // looks like the escaped form of the other, so "%" has to be escaped as well as "+". In the
    // third, the ids differ only in a byte that is not valid UTF-8, which a lossy conversion could
    // turn into the same character.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstJob + " / " + c.secondJob);
        addJob(c.firstJob, {c.firstSolver}, {IterationScript::usable(1)});
        addJob(c.secondJob, {c.secondSolver}, {IterationScript::usable(1)});
        for (const auto& [job, solver] : {std::make_pair(c.firstJob, c.firstSolver),
                                          std::make_pair(c.secondJob, c.secondSolver)}) {
            // Both calls are needed before expectOwnFiles: the first fetches the thumbnail and
            // preview, the second the output and brep, of the valid iteration at index 0.
            ASSERT_EQ(manager.downloadMissingSolversIterations(job, solver), Ka::Morvane::eAllFinal);
            ASSERT_EQ(manager.downloadParticularSolverOutcome(job, solver, 0).iteration, 1);
        }
        EXPECT_NE(makeFileCacheKey(c.firstJob, c.firstSolver, SDK::ePreview, 1),
                  makeFileCacheKey(c.secondJob, c.secondSolver, SDK::ePreview, 1));
        // Checked only after both jobs were downloaded, so that a file of the first overwritten by
        // the second would be noticed.
        expectOwnFiles(*service, c.firstJob, c.firstSolver, 1);
        expectOwnFiles(*service, c.secondJob, c.secondSolver, 1);
    }
    // Ids without those characters keep the plain joined form the files on disk were stored under.
    EXPECT_EQ(makeFileCacheKey("j\u00f6b-1", "s.v2", SDK::ePreview, -3), L"j\u00f6b-1+s.v2+ePreview+-3");
    // "+" becomes %2B, "%" becomes %25 and the stray byte 0xff becomes %FF, while the plus signs
    // between the parts stay as they are.
    EXPECT_EQ(makeFileCacheKey("a+b%c", "\xff", SDK::eBrep, 1), L"a%2Bb%25c+%FF+eBrep+1");
}

// A registered key is not enough to skip a download: the file must still be there. The test clears
// the folder once between two calls and once during a call.
TEST_F(HostileAnswersTest, RegisteredFilesGoneFromDiskAreFetchedAgain)
{
    MorvaneManager& manager = MorvaneManager::get();
    const std::string job = "K-gone";
    addJob(job, {"S"}, {IterationScript::usable(1)});
    ASSERT_EQ(manager.downloadMissingSolversIterations(job, "S"), Ka::Morvane::eAllFinal);
    ASSERT_EQ(manager.downloadParticularSolverOutcome(job, "S", 0).iteration, 1);
    // Two requests for the thumbnail and preview, and two for the output and brep.
    ASSERT_EQ(service->callCount(ServiceCall::eGetFile), 4u);

    // The temporary directory is cleared behind the manager's back.
    bfs::remove_all(cacheFolder());
    const TextIteration again = manager.downloadParticularSolverOutcome(job, "S", 0);
    EXPECT_EQ(again.iteration, 1);
    // Four requests before and two now: only the output and brep are fetched anew, not the
    // thumbnail and preview.
    EXPECT_EQ(service->callCount(ServiceCall::eGetFile), 6u);
    for (const std::wstring& key : {again.output, again.brep}) {
        EXPECT_FALSE(cachedBytes(key).empty());
    }
    EXPECT_EQ(cachedBytes(again.output),
              service->fileBytes(ScriptedJobService::linkFor(job, "S", 1, SDK::eOutput)));
    EXPECT_EQ(cachedBytes(again.brep), service->fileBytes(ScriptedJobService::linkFor(job, "S", 1, SDK::eBrep)));

    // Cleared while a pair is inside the service: the files are written into a folder made anew.
    auto gate = std::make_shared<CallGate>();
    service->addFault(FaultRule::block(ServiceCall::eGetFile, gate).always());
    bfs::remove_all(cacheFolder());
    // Runs on another thread because the call stays blocked at the gate until this thread releases
    // it.
    auto outcome = std::async(std::launch::async, [&] { return manager.downloadParticularSolverOutcome(job, "S", 0); });
    // Two arrivals mean that the requests for output and brep are both inside the service, so the
    // folder vanishes after the call began and before any bytes are handed over.
    ASSERT_TRUE(gate->waitForArrivals(2));
    bfs::remove_all(cacheFolder());
    gate->release();
    ASSERT_EQ(outcome.wait_for(kHang), std::future_status::ready);
    const TextIteration third = outcome.get();
    EXPECT_EQ(cachedBytes(third.output),
              service->fileBytes(ScriptedJobService::linkFor(job, "S", 1, SDK::eOutput)));
    EXPECT_EQ(cachedBytes(third.brep), service->fileBytes(ScriptedJobService::linkFor(job, "S", 1, SDK::eBrep)));
}

// The handler finds iteration 100 as the latest and then walks a list of 300. The stop comes
// during the first pair of that walk, and the rest of the list must be left alone.
TEST_F(HostileAnswersTest, AStopEndsALongListWalkAfterTheDownloadsInFlight)
{
    // With an hour between rounds, the handler cannot be ending merely because of later polls, and
    // the counts below come from one round.
    ScopedIntervals hourly(3600.0);
    MorvaneTesting::JobScript job;
    job.jobId = "K-long-list";
    job.handedOutOnStart = false;
    job.solvers["S"].timeline = {IterationScript::usable(100)};
    for (std::int32_t number = 1; number <= 300; ++number) {
        job.solvers["S"].allIterations.push_back(IterationScript::usable(number));
    }
    service->addJob(job);
    auto gate = std::make_shared<CallGate>();
    // The pair of iteration 100 passes; the list walk's first pair is held.
    service->addFault(FaultRule::block(ServiceCall::eGetFile, gate).after(2).always());

    SolverInfoCacheHandler handler(job.jobId, "S", TextIteration{});
    // The first held request shows that the walk has begun; a stop set earlier could end the
    // handler before it reached the list.
    ASSERT_TRUE(gate->waitForArrivals(1));
    // Set before the release. The other way round, the walk could go on to further iterations
    // before it saw the stop.
    handler.setShouldBreak();
    gate->release();
    ASSERT_TRUE(endsWithin(handler));

    EXPECT_EQ(service->callCount(ServiceCall::eGetAllSolversIterations), 1u);
    // Two requests for iteration 100 and at most two for the pair in flight. The whole list would
    // take about 600. It is an upper bound because only one arrival was awaited, so the second of
    // the pair may never have been sent.
    EXPECT_LE(service->callCount(ServiceCall::eGetFile), 4u);
}

// Iteration numbers are plain keys here: negative ones and both ends of the 32-bit range must
// neither collide nor upset the order.
TEST_F(HostileAnswersTest, OddIterationNumbersAreCachedUnderTheirOwnKeys)
{
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const std::string job = "K-numbers";
    // A number listed twice: the second mention only updates its state.
    addJob(job, {"S"},
           {IterationScript::usable(kMax), IterationScript::usable(-7), IterationScript::usable(101),
            IterationScript::notFinal(-7).neverFinal(), IterationScript::usable(kMin)});
    MorvaneManager& manager = MorvaneManager::get();
    // Not all final, because the second mention of -7 is one that never becomes final.
    EXPECT_EQ(manager.downloadMissingSolversIterations(job, "S"), Ka::Morvane::eSomeNotFinal);

    const MorvaneManager::SolverResults results = manager.getSolverResults(job, "S");
    std::vector<std::int32_t> numbers;
    for (const auto& entry : results) {
        numbers.push_back(entry.first);
    }
    // Five entries were listed but four are kept, in ascending order and not in the order of the
    // list.
    EXPECT_THAT(numbers, ::testing::ElementsAre(kMin, -7, 101, kMax));
    // State 0 comes from the second mention, which replaced the usable state of the first.
    EXPECT_EQ(results.at(-7).iterationState, 0);
    EXPECT_EQ(results.at(kMax).preview, L"K-numbers+S+ePreview+2147483647");
    EXPECT_EQ(results.at(kMin).preview, L"K-numbers+S+ePreview+-2147483648");
    // Valid iterations in ascending order: kMin, 101, kMax; index 2 is kMax, 3 is out of range.
    EXPECT_EQ(manager.downloadParticularSolverOutcome(job, "S", 2).iteration, kMax);
    // An index past the end gives an empty iteration and no exception.
    EXPECT_EQ(manager.downloadParticularSolverOutcome(job, "S", 3), TextIteration{});
    // Only kMax had its output and brep fetched, by the call with index 2, so only it can be
    // checked for all four files; kMin is checked by its preview.
    expectOwnFiles(*service, job, "S", kMax);
    EXPECT_EQ(cachedBytes(results.at(kMin).preview),
              service->fileBytes(ScriptedJobService::linkFor(job, "S", kMin, SDK::ePreview)));
}

// An id becomes part of a file name. ".." is harmless there, since the name goes on as
// "..+S+ePreview+3", but a separator, a NUL or too great a length must make the download fail.
TEST_F(HostileAnswersTest, PathTricksInIdsStayInTheCacheFolder)
{
    struct Case
    {
        std::string jobId;
        Ka::Morvane::DownloadMissingSolversIterationsStatus status;
    };
    // The NUL row gives its length of 6 because a string made from the bare literal would end at
    // the NUL and be the ordinary id "nul".
    const Case cases[] = {
        {"..", Ka::Morvane::eAllFinal},
        {".", Ka::Morvane::eAllFinal},
        {"C:", Ka::Morvane::eAllFinal},
        {"\u03a9-\u00e9t\u00e9", Ka::Morvane::eAllFinal},
        {"a/b", Ka::Morvane::eFailed},
        {"a\\b", Ka::Morvane::eFailed},
        {"..\\..\\c", Ka::Morvane::eFailed},
        {std::string("nul\0..", 6), Ka::Morvane::eFailed},
        {std::string(300, 'x'), Ka::Morvane::eFailed}, // longer than a file name may be
    };
    MorvaneManager& manager = MorvaneManager::get();
    for (const Case& c : cases) {
        // Shortened so that the id of 300 characters does not fill the failure message.
        SCOPED_TRACE(c.jobId.substr(0, 12));
        addJob(c.jobId, {"S"}, {IterationScript::usable(3)});
        EXPECT_EQ(manager.downloadMissingSolversIterations(c.jobId, "S"), c.status);
        const TextIteration outcome = manager.downloadParticularSolverOutcome(c.jobId, "S", 0);
        if (c.status == Ka::Morvane::eAllFinal) {
            EXPECT_EQ(outcome.iteration, 3);
            expectOwnFiles(*service, c.jobId, "S", 3);
        } else {
            // After a failed download nothing is cached, so index 0 finds no iteration.
            EXPECT_EQ(outcome, TextIteration{});
        }
    }
    // Nothing but result files directly in the cache folder; no partial file is left behind.
    for (const std::string& entry : entriesBelow(temporaryDirectory())) {
        SCOPED_TRACE(entry);
        const bfs::path relative(entry);
        // The walk lists the cache folder itself too; its parent path is empty and would fail the
        // check below.
        if (relative == "TC_hostile-user") {
            continue;
        }
        // A separator taken literally would show here: a file stored for "a/b" would have the
        // parent "TC_hostile-user/a".
        EXPECT_EQ(relative.parent_path(), bfs::path("TC_hostile-user"));
        EXPECT_EQ(relative.filename().string().find("~download-"), std::string::npos);
        EXPECT_TRUE(bfs::is_regular_file(temporaryDirectory() / relative));
    }
}

// The iteration is kept only if its files are usable: an empty preview or missing links fail the
// whole iteration, while large files are stored in full.
TEST_F(HostileAnswersTest, EmptyOrHugeBytesAndEmptyLinks)
{
    MorvaneManager& manager = MorvaneManager::get();
    // 8 shifted left by 20 bits is 8,388,608 bytes.
    const std::string huge(8u << 20, '\x5a');
    struct Case
    {
        std::string jobId;
        IterationScript script;
        std::optional<std::string> previewBytes; // served instead of the scripted bytes
        Ka::Morvane::DownloadMissingSolversIterationsStatus status;
        // The number of file requests expected: the thumbnail and preview make two, and without
        // links nothing is asked for.
        std::size_t requests;
    };
    const Case cases[] = {
        {"K-empty-bytes", IterationScript::usable(1), std::string(), Ka::Morvane::eFailed, 2},
        {"K-huge-bytes", IterationScript::usable(1), huge, Ka::Morvane::eAllFinal, 2},
        {"K-no-links", IterationScript::usable(1).withoutFiles(), std::nullopt, Ka::Morvane::eFailed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jobId);
        addJob(c.jobId, {"S"}, {c.script});
        // Tests whether a replacement was given, not whether it has bytes: the empty string of the
        // first row does replace the preview, and only nullopt leaves the scripted files.
        if (c.previewBytes) {
            service->setFile(ScriptedJobService::linkFor(c.jobId, "S", 1, SDK::ePreview), *c.previewBytes, L".stl");
        }
        // The service counts over all rows, so each row is judged by the difference.
        const std::size_t before = service->callCount(ServiceCall::eGetFile);
        EXPECT_EQ(manager.downloadMissingSolversIterations(c.jobId, "S"), c.status);
        EXPECT_EQ(service->callCount(ServiceCall::eGetFile) - before, c.requests);
        const std::wstring previewKey = makeFileCacheKey(c.jobId, "S", SDK::ePreview, 1);
        if (c.status == Ka::Morvane::eAllFinal) {
            // previewBytes may be read here because the only row that succeeds sets it; a new
            // successful row must set it as well.
            EXPECT_EQ(cachedBytes(previewKey), *c.previewBytes);
            EXPECT_EQ(manager.fileCache().getFile(previewKey).checksum,
                      service->fileChecksum(ScriptedJobService::linkFor(c.jobId, "S", 1, SDK::ePreview)));
        } else {
            // One bad file leaves neither the preview's key nor the iteration in the caches,
            // although the requests were made.
            EXPECT_TRUE(manager.fileCache().getFile(previewKey).path.empty());
            EXPECT_TRUE(manager.getSolverResults(c.jobId, "S").empty());
        }
    }
}

} // namespace
} // namespace HostileTests
