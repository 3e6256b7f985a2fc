/*
 * Runs the manager's downloads, uploads, packing and clean-up on several threads at once, then
 * compares the end state with what the scripted service served and recorded. The first two tests
 * park their threads on one shared future, release them together, and use an atomic count of
 * unfinished workers to tell the disturbing thread or threads when to stop. Their checks run on
 * the test thread after the joins, when the caches and call records no longer change. The third
 * test keeps swapping a file for a link in the background while the test thread packs the same
 * folder and inspects each archive it gets.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <tuple>

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/os/TextEncoding.h"
#include "testing/HostControls.h"
#include "testing/jobservice/ZipInspect.h"
#include "tests/pipeline/support/PipelineTestSupport.h"

namespace PipelineTests {
namespace {

namespace bfs = boost::filesystem;

constexpr const char* kOtherHost = "https://mirror.jobs.example";

// The base fixture's service exists before this member is built, so it can be bound here. The
// second host is therefore in place before SetUp binds the default one, and stays until after
// TearDown.
class PipelineConcurrencyTest : public PipelineTest
{
protected:
    // The same service answers on the default host and on kOtherHost, so flipping the custom host
    // changes where a call goes but not what it answers.
    MorvaneTesting::ServiceBinding mirror{kOtherHost, service};
};

// Six solver threads each fetch three iterations while one thread changes settings and another
// reads the caches. Every file must still be fetched once and registered under its own key.
TEST_F(PipelineConcurrencyTest, SeveralSolversDownloadWhileTheHostChangesSettings)
{
    const std::vector<std::string> solvers = {"s1", "s2", "s3", "s4", "s5", "s6"};
    const std::vector<std::int32_t> iterations = {1, 2, 3};
    // Each solver lists the same three iterations, so cache entries differ by solver and number
    // and a mix-up between threads shows in the final comparison.
    addJob("J-many", solvers,
           {IterationScript::usable(1), IterationScript::usable(2), IterationScript::usable(3)});
    MorvaneManager& manager = MorvaneManager::get();

    std::promise<void> go;
    const std::shared_future<void> start = go.get_future().share();
    // Set to the full count before any thread exists, so a disturbing thread that wakes first
    // can't read zero and leave before the solvers have begun.
    std::atomic<int> solversRunning{static_cast<int>(solvers.size())};
    std::atomic<int> previewFailures{0};

    std::vector<std::thread> threads;
    for (const std::string& solver : solvers) {
        // The solver name is copied into each thread. Everything else is captured by reference,
        // which holds because the threads are joined before these locals go out of scope.
        threads.emplace_back([&, solver] {
            start.wait();
            for (std::int32_t number : iterations) {
                const FileIteration it = iterationOf("J-many", solver, number);
                // Failures are only counted here and judged after the joins.
                if (!Access::downloadPreview("J-many", solver, it)) {
                    ++previewFailures;
                }
                Access::downloadOutput("J-many", solver, it);
            }
            // Counted down after the last download, so the settings keep changing and the caches
            // keep being read until the final solver is done.
            --solversRunning;
        });
    }
    // Host threads: the custom host flips, settings change, the caches are read.
    threads.emplace_back([&] {
        start.wait();
        for (int i = 0; solversRunning.load() > 0; ++i) {
            // Even rounds select the mirror and odd rounds go back to the default host, so calls
            // of one solver may be spread over both.
            manager.customHost(i % 2 == 0 ? kOtherHost : "");
            manager.addWorkerEnvVariable("ROUND", std::to_wstring(i));
            std::this_thread::yield();
        }
    });
    threads.emplace_back([&] {
        start.wait();
        while (solversRunning.load() > 0) {
            for (const std::string& solver : solvers) {
                // The results are thrown away, since an entry may or may not be there yet. What
                // matters is that the reads overlap the writes.
                manager.fileCache().getFile(makeFileCacheKey("J-many", solver, SDK::ePreview, 2));
                Access::cachedEntry("J-many", solver, 2);
            }
            std::this_thread::yield();
        }
    });
    // All threads wait on this promise, so the early ones can't finish their work before the later
    // ones are created.
    go.set_value();
    for (std::thread& thread : threads) {
        thread.join();
    }

    EXPECT_EQ(previewFailures.load(), 0);
    // 6 solvers x 3 iterations x 4 files = 72 fetches. A repeated or skipped download changes the
    // number.
    EXPECT_EQ(service->callCount(ServiceCall::eGetFile), solvers.size() * iterations.size() * 4);
    for (const std::string& solver : solvers) {
        for (std::int32_t number : iterations) {
            SCOPED_TRACE(solver + " " + std::to_string(number));
            const FileIteration it = iterationOf("J-many", solver, number);
            const std::tuple<SDK::EOutputFileType, const char*, const SDK::FileLink*> files[] = {
                {SDK::eThumbnail, ".png", &it.thumbnail}, {SDK::ePreview, ".stl", &it.preview},
                {SDK::eOutput, ".json", &it.output}, {SDK::eBrep, ".smt", &it.brep}};
            for (const auto& [type, extension, link] : files) {
                const std::wstring key = makeFileCacheKey("J-many", solver, type, number);
                // A cached file is named after its key in UTF-8 plus the extension of its type, so
                // the expected name is derived from the key.
                expectCachedFile(key, Ks::OS::wideToUtf8(key) + extension, *link);
            }
            const auto entry = Access::cachedEntry("J-many", solver, number);
            // Stops the test before the empty optional would be dereferenced below.
            ASSERT_TRUE(entry.has_value());
            EXPECT_EQ(entry->preview, makeFileCacheKey("J-many", solver, SDK::ePreview, number));
            EXPECT_EQ(entry->output, makeFileCacheKey("J-many", solver, SDK::eOutput, number));
        }
    }
    EXPECT_TRUE(errorLines().empty());
}

// Four threads upload and start jobs while a fifth keeps cleaning the session. Uploads must all
// succeed, whereas a start may find its model already forgotten.
TEST_F(PipelineConcurrencyTest, ControllersUploadAtOnceWhileTheSessionIsCleaned)
{
    MorvaneTesting::ScratchFolder scratch;
    const bfs::path folder = scratch.path() / "concurrent";
    writeBytes(folder / "one.file.json", "one");
    writeBytes(folder / "two.file.json", "two");
    const std::wstring folderText = Ks::OS::utf8ToWide(folder.string());
    MorvaneManager& manager = MorvaneManager::get();

    constexpr int kControllers = 4;
    constexpr int kUploadsEach = 5;
    std::promise<void> go;
    const std::shared_future<void> start = go.get_future().share();
    std::atomic<int> running{kControllers};
    std::atomic<int> uploaded{0};

    std::vector<std::thread> threads;
    for (int controller = 0; controller < kControllers; ++controller) {
        threads.emplace_back([&] {
            start.wait();
            for (int i = 0; i < kUploadsEach; ++i) {
                // An empty id stands for a failed upload, so it is neither counted nor started.
                const std::string modelId = manager.uploadLDM(folderText);
                if (!modelId.empty()) {
                    ++uploaded;
                    // A clean-up in between may refuse the model; either answer is consistent.
                    manager.startJob(modelId);
                }
            }
            --running;
        });
    }
    threads.emplace_back([&] {
        start.wait();
        while (running.load() > 0) {
            manager.cleanSession();
            // Only this thread changes the host in this test, so reading it and then setting the
            // opposite can't lose another thread's change.
            manager.customHost(manager.customHost().empty() ? kOtherHost : "");
            std::this_thread::yield();
        }
    });
    go.set_value();
    for (std::thread& thread : threads) {
        thread.join();
    }

    // 4 controllers x 5 uploads = 20 registrations, with no upload dropped before it reached the
    // service.
    EXPECT_EQ(service->callCount(ServiceCall::eCreateModels), static_cast<std::size_t>(kControllers * kUploadsEach));
    // All 20 must also have returned an id, so a clean-up that falls into the middle of an upload
    // must not make it fail.
    EXPECT_EQ(uploaded.load(), kControllers * kUploadsEach);
    // A model refused after a clean-up is the only failure; an upload's own failure names its cause.
    EXPECT_THAT(errorLines(),
                ::testing::Each(::testing::Eq("MorvaneManager: unknown model requested when posting job")));
    for (const auto& call : service->calls(ServiceCall::eCreateModels)) {
        ASSERT_EQ(call.files.size(), 1u);
        EXPECT_EQ(call.files[0].substr(call.files[0].size() - 4), L".zip");
    }
    // Uploads that ended after the loop's last clean-up may have left records, so one more
    // clean-up runs with no other thread active before the records are expected to be empty.
    manager.cleanSession();
    EXPECT_TRUE(Access::sessionTemporaryFiles().empty());
    EXPECT_TRUE(Access::uploadedModels().empty());
    EXPECT_TRUE(Access::archivesByUpload().empty());
}

// A data file swapped for a link to a file elsewhere, and back, while the folder is packed over and
// over: the listing may find the plain file and the archive's writing the link. No archive holds
// the file the link leads to.
TEST_F(PipelineConcurrencyTest, NoArchiveHoldsTheFileALinkSwappedInLeadsTo)
{
    MorvaneTesting::ScratchFolder scratch;
    const bfs::path folder = scratch.path() / "swapped";
    // Parts listed beside the swapped file keep the archive's writing apart from the listing.
    for (int i = 0; i < 30; ++i) {
        writeBytes(folder / ("part" + std::to_string(i) + ".file.json"), "part");
    }
    writeBytes(folder / "swapped.file.json", "inside");
    const std::string secretBytes = "secret bytes of another user";
    // Placed beside the packed folder, not in it, so its bytes can reach an archive only through
    // the link.
    const bfs::path secret = scratch.path() / "secret.bin";
    writeBytes(secret, secretBytes);
    const std::wstring folderText = Ks::OS::utf8ToWide(folder.string());
    MorvaneManager& manager = MorvaneManager::get();

    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    // Both replacements are prepared outside the folder and moved in by rename, which replaces the
    // target in one step. A listing therefore meets either the link or the complete plain file,
    // not a half-written one.
    std::thread swapper([&] {
        const bfs::path link = scratch.path() / "link";
        const bfs::path plain = scratch.path() / "plain";
        const bfs::path target = folder / "swapped.file.json";
        while (!stop.load()) {
            // Errors are ignored because a failed swap just leaves the previous entry for another
            // round.
            boost::system::error_code ignored;
            bfs::create_symlink(secret, link, ignored);
            bfs::rename(link, target, ignored);
            writeBytes(plain, "inside");
            bfs::rename(plain, target, ignored);
            ++swaps;
        }
    });
    constexpr int kArchives = 400;
    // Only ends a run on a slow machine early; the archives made by then are checked all the same.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int archives = 0;
    int written = 0;
    int secrets = 0;
    for (; archives < kArchives && std::chrono::steady_clock::now() < end; ++archives) {
        const std::wstring archive = manager.zipLDM(folderText);
        // Packing may refuse the folder when it meets the link at a bad moment. Such a round still
        // counts towards the limit but gives nothing to inspect.
        if (archive.empty()) {
            continue;
        }
        ++written;
        const auto entries = MorvaneTesting::readZipEntries(archive);
        ASSERT_TRUE(entries.has_value());
        for (const auto& entry : *entries) {
            // Compares whole contents under any entry name, so the outside file is noticed
            // whatever it was packed as.
            secrets += entry.bytes == secretBytes ? 1 : 0;
        }
        boost::system::error_code ignored;
        // Removed at once so that up to 400 archives don't pile up in the temporary directory
        // during the loop.
        bfs::remove(bfs::path(Ks::OS::wideToUtf8(archive)), ignored);
    }
    // The swapper is stopped and joined before the clean-up and before the locals it uses by
    // reference go away.
    stop = true;
    swapper.join();
    manager.cleanSession();

    // Without at least one swap and one written archive, finding no secret would prove nothing.
    EXPECT_GT(swaps.load(), 0);
    EXPECT_GT(written, 0) << "no archive met the plain file";
    EXPECT_EQ(secrets, 0) << secrets << " of " << archives << " archives hold the file outside the folder";
}

} // namespace
} // namespace PipelineTests
