/*
 * Checks the path from a project folder to a started job: which files are packed, how the archive
 * is registered, what the service receives at the start, and what is logged when a step fails. The
 * tests build small folders in a scratch directory, call the manager, and then read the service's
 * recorded calls, the archive itself and the manager's private records. The service is new for
 * each test while the manager's records of uploads carry on through the run, so service calls can
 * be counted from zero but upload records are compared with a count taken beforehand.
 */
#include <algorithm>

#include <sys/stat.h>

#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/MorvaneSDK/ServiceRegistry.h"
#include "platform/modeling/GKXInterface.h"
#include "platform/modeling/TSplineUtil.h"
#include "platform/os/TextEncoding.h"
#include "testing/HostControls.h"
#include "testing/jobservice/ZipInspect.h"
#include "tests/pipeline/support/PipelineTestSupport.h"

namespace PipelineTests {
namespace {

namespace bfs = boost::filesystem;
using MorvaneTesting::RecordedCall;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::wstring wide(const bfs::path& path) { return Ks::OS::utf8ToWide(path.string()); }

std::vector<std::string> sortedEntryNames(const std::vector<MorvaneTesting::ZipEntry>& entries)
{
    std::vector<std::string> names;
    for (const auto& entry : entries) {
        names.push_back(entry.name);
    }
    // Entry order in an archive is not part of what is tested. Sorting is by byte value, so
    // capitals come first: "MyProject.json", "PROJECT", "data.FILE.json".
    std::sort(names.begin(), names.end());
    return names;
}

class UploadTest : public PipelineTest
{
protected:
    // As a fixture member it outlives TearDown, so the project folders are still there while the
    // session is cleaned.
    MorvaneTesting::ScratchFolder scratch;

    // A folder below the scratch folder holding the files (relative paths, sub-folders allowed),
    // each with its own path as content.
    bfs::path makeFolder(const std::string& name, const std::vector<std::string>& files)
    {
        const bfs::path folder = scratch.path() / name;
        bfs::create_directories(folder);
        for (const std::string& file : files) {
            // The content names the relative path, which lets a test tell from an entry's bytes
            // which file it came from, even when two files share a name.
            writeBytes(folder / file, "bytes of " + file);
        }
        return folder;
    }

    // Uploads a small project that the service registers as `modelId`.
    std::string uploadModel(const std::string& modelId)
    {
        // The id has to be queued before the upload, since the service gives it out while
        // answering the registration.
        service->queueModelIds({modelId});
        return MorvaneManager::get().uploadLDM(wide(makeFolder("upload-" + modelId, {"a.file.json"})));
    }
};

// Each case uploads one folder and reads back the archive the service was given. Files in
// sub-folders must stay out even when their names match.
TEST_F(UploadTest, PacksTheFolderOwnFilesFlatByName)
{
    struct Case
    {
        std::string folder;
        std::vector<std::string> files;
        std::vector<std::string> expected; // sorted entry names
    };
    const Case cases[] = {
        // Neither text in the folder's path: only names holding ".file" or "project", in any case.
        {"plain",
         {"data.FILE.json", "MyProject.json", "readme.txt", "PROJECT", "x.fil", "sub/inner.file.json",
          "sub/project.json"},
         {"MyProject.json", "PROJECT", "data.FILE.json"}},
        // The folder's own path names the project: every file directly in it.
        {"MyProject", {"a.txt", "b.bin", "nested/c.file.json"}, {"a.txt", "b.bin"}},
        {"run.Files", {"one.txt", "two.dat"}, {"one.txt", "two.dat"}},
        {"nothing-matches", {"notes.txt", "image.png"}, {}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string modelId = "model-selection-" + c.folder;
        service->queueModelIds({modelId});
        const bfs::path folder = makeFolder(c.folder, c.files);

        EXPECT_EQ(MorvaneManager::get().uploadLDM(wide(folder)), modelId);

        // The service keeps the calls of earlier cases too, so the last one belongs to this round.
        const RecordedCall registration = service->calls(ServiceCall::eCreateModels).back();
        EXPECT_EQ(registration.modelType, "ldm");
        // Guards the index below: without a file the test stops here.
        ASSERT_EQ(registration.files.size(), 1u);
        const auto entries = MorvaneTesting::readZipEntries(registration.files[0]);
        ASSERT_TRUE(entries.has_value()) << "not a readable archive";
        EXPECT_EQ(sortedEntryNames(*entries), c.expected);
        for (const auto& entry : *entries) {
            // Holds only for files directly in the folder. If "sub/inner.file.json" were packed
            // flat as "inner.file.json", its bytes would still say "sub/" and the comparison would
            // fail.
            EXPECT_EQ(entry.bytes, "bytes of " + entry.name);
        }
        EXPECT_EQ(Access::uploadedModels().count(modelId), 1u);
    }
    // A folder from which nothing is selected still uploads as an archive without entries, and
    // that is not logged as an error.
    EXPECT_THAT(errorLines(), IsEmpty());
}

// Sets every session setting to a recognisable value, uploads and starts once, and follows the
// values through to the recorded start call, the manager's records and the log.
TEST_F(UploadTest, RegistersTheArchiveAndStartsTheJobWithTheSessionSettings)
{
    // The two versions are process-wide, so the current values are kept to be put back for later
    // tests.
    const std::uint32_t behaviorVersion = KaTSpline::TSplineUtil::getCurrentBehaviorVersion();
    const std::int32_t kernelVersion = Ks::GKXInterface::defaultGKXVersion();
    KaTSpline::TSplineUtil::setCurrentBehaviorVersion(11);
    Ks::GKXInterface::setDefaultGKXVersion(-301);
    MorvaneManager& manager = MorvaneManager::get();
    manager.setYAxisTop(true);
    manager.configFile("solver", "/configs/solver.json");
    // The space in this path and the accented letter in the variable below must arrive unchanged.
    manager.configFile("mesher", "/configs/mesh er.json");
    manager.addWorkerEnvVariable("THREADS", L"8");
    manager.addWorkerEnvVariable("LABEL", L"d\u00e9sign");

    MorvaneTesting::JobScript job;
    job.jobId = "J-start";
    job.gcpRequestId = "req-9";
    // The two solvers differ in status and iteration, so an answer given to the wrong solver is
    // noticed.
    job.solvers["s1"].initial.jobStatus = 2;
    job.solvers["s1"].initial.iteration = 0;
    job.solvers["s2"].initial.jobStatus = 5;
    job.solvers["s2"].initial.iteration = 3;
    job.solvers["s2"].initial.thumbnail = L"t3";
    service->addJob(job);
    service->queueModelIds({"m-start"});

    // Earlier tests may have left upload records in the manager, so only the growth by one is
    // checked.
    const std::size_t archivesBefore = Access::archivesByUpload().size();
    // Time tracing is on for just these two calls, which keeps the list of traced scopes below
    // exact.
    manager.logLevel(Ka::Morvane::eLogTimeTrace);
    const std::string modelId = manager.uploadLDM(wide(makeFolder("start", {"x.file.json"})));
    const auto [jobId, solvers] = manager.startJob(modelId);
    manager.logLevel(Ka::Morvane::eLogOff);

    // Restored before the first assertion, because a failing ASSERT returns at once and would
    // leave the changed versions to later tests.
    KaTSpline::TSplineUtil::setCurrentBehaviorVersion(behaviorVersion);
    Ks::GKXInterface::setDefaultGKXVersion(kernelVersion);
    // SetUp and TearDown don't touch the config files, so the test takes back its own.
    manager.configFile("solver", {});
    manager.configFile("mesher", {});

    EXPECT_EQ(modelId, "m-start");
    // Compares with a filled optional, so a start that gave no job id fails here as well.
    ASSERT_EQ(jobId, std::optional<std::string>("J-start"));
    ASSERT_EQ(solvers.size(), 2u);
    EXPECT_EQ(solvers.at("s1"), job.solvers["s1"].initial);
    EXPECT_EQ(solvers.at("s2"), job.solvers["s2"].initial);

    // The archive is the session's temporary zip, recorded under a fresh upload id.
    const RecordedCall registration = service->calls(ServiceCall::eCreateModels).back();
    ASSERT_EQ(registration.files.size(), 1u);
    const std::wstring archive = registration.files[0];
    EXPECT_EQ(toPath(archive).extension(), ".zip");
    EXPECT_TRUE(bfs::exists(toPath(archive)));
    EXPECT_EQ(Access::sessionTemporaryFiles().count(archive), 1u);
    const auto archives = Access::archivesByUpload();
    EXPECT_EQ(archives.size(), archivesBefore + 1);
    // The upload id is made up during the upload and not returned, so the record is found through
    // its archive path instead.
    const auto upload = std::find_if(archives.begin(), archives.end(),
                                     [&](const auto& entry) { return entry.second == archive; });
    ASSERT_NE(upload, archives.end());
    EXPECT_EQ(upload->first.size(), 36u);
    // The same upload id links the archive in one map to the model in the other.
    EXPECT_EQ(Access::modelsByUpload().at(upload->first), "m-start");

    const Ks::MorvaneSDK::JobStartData sent = service->calls(ServiceCall::eStartJob).back().startData;
    EXPECT_EQ(sent.modelId, "m-start");
    EXPECT_TRUE(sent.yAxisTop);
    EXPECT_EQ(sent.surfaceBehaviorVersion, 11u);
    EXPECT_EQ(sent.kernelVersion, -301);
    // Whole maps are compared, so an entry left over from another test would fail as much as a
    // missing one.
    EXPECT_EQ(sent.configFiles, (std::map<std::string, bfs::path>{{"mesher", "/configs/mesh er.json"},
                                                                  {"solver", "/configs/solver.json"}}));
    EXPECT_EQ(sent.workerEnvVariables,
              (std::map<std::string, std::wstring>{{"LABEL", L"d\u00e9sign"}, {"THREADS", L"8"}}));

    std::vector<std::string> scopes;
    for (const std::string& line : log->texts(Ks::eAppLogTimeTrace)) {
        ASSERT_EQ(line.rfind("MorvaneManager: time ", 0), 0u) << line;
        // The placeholder time is as long as a real one, so its length gives the cut: 21
        // characters of prefix, 15 of time and 1 space, 37 in all. What remains is the scope's
        // name with "start" or "end".
        scopes.push_back(line.substr(std::string("MorvaneManager: time HH:MM:SS.ffffff ").size()));
    }
    // The order shows the nesting: packing begins and ends inside the upload, and the start
    // follows only after the upload has closed.
    EXPECT_THAT(scopes, ElementsAre("uploadLDM start", "zipLDM start", "zipLDM end", "uploadLDM end",
                                    "startJob, modelId=m-start start", "startJob, modelId=m-start end"));
    // The lines are compared in full, so the texts here must be spelt exactly as the manager logs
    // them.
    EXPECT_THAT(managerInfoLines(), ElementsAre("MorvaneManager: Model m-start uploaded successfuly",
                                                "MorvaneManager: Job J-start started successfuly",
                                                "MorvaneManager: gcpRequestId req-9"));
    EXPECT_THAT(errorLines(), IsEmpty());
}

// Runs the same upload and two starts once against the default host and once against a custom one,
// each served by its own scripted service, so a call sent to the wrong host turns up in the other
// service's count.
TEST_F(UploadTest, EveryCallHasAFreshClientAndTheCustomHostOnlyWhenSet)
{
    auto custom = std::make_shared<MorvaneTesting::ScriptedJobService>();
    // The second service gets the same demand for client settings that SetUp puts on the first, so
    // authorisation is checked on both hosts.
    custom->requireClientSettings(kClientSecret);
    MorvaneTesting::ServiceBinding customBinding("https://custom.jobs.example", custom);
    MorvaneManager& manager = MorvaneManager::get();

    for (const std::string host : {"", "https://custom.jobs.example"}) {
        SCOPED_TRACE(host);
        manager.customHost(host);
        MorvaneTesting::ScriptedJobService& expected = host.empty() ? *service : *custom;
        MorvaneTesting::ScriptedJobService& other = host.empty() ? *custom : *service;
        // Counts are taken before the calls because the default service was already used in the
        // first round when the second one runs.
        const std::size_t otherCalls = other.totalCalls();
        const std::size_t before = expected.totalCalls();

        const std::string modelId = manager.uploadLDM(wide(makeFolder("hosts" + std::to_string(before), {"p.file"})));
        ASSERT_FALSE(modelId.empty());
        ASSERT_TRUE(manager.startJob(modelId).first.has_value());
        // Starting the same model twice must work, and shows whether a client is kept between two
        // calls of the same kind.
        ASSERT_TRUE(manager.startJob(modelId).first.has_value());

        const std::vector<RecordedCall> calls = expected.calls();
        // One upload and two starts make three calls. The exact count also keeps the loop below to
        // this round's calls.
        ASSERT_EQ(calls.size(), before + 3);
        std::set<std::uint64_t> clients;
        for (std::size_t i = before; i < calls.size(); ++i) {
            EXPECT_TRUE(calls[i].authorised);
            EXPECT_EQ(calls[i].customHost, !host.empty());
            EXPECT_EQ(calls[i].host, host.empty() ? Ks::MorvaneSDK::ServiceRegistry::kDefaultHost : host);
            clients.insert(calls[i].clientId);
        }
        // Three calls must show three client ids; a client used twice would leave the set smaller.
        EXPECT_EQ(clients.size(), 3u);
        EXPECT_EQ(other.totalCalls(), otherCalls);
    }
    EXPECT_THAT(errorLines(), IsEmpty());
}

// Links are told apart by the folder's listing: one to a file of the folder is packed under its own
// name with the file's bytes; one leading out, or nowhere, is reported and left out; one to a folder
// is left out silently, as a folder is.
TEST_F(UploadTest, LinksArePackedOnlyWhereTheyLeadToAFileOfTheFolder)
{
    const bfs::path outside = scratch.path() / "outside.json";
    writeBytes(outside, "secret");
    const bfs::path folder = makeFolder("links", {"inside.file.json", "sub/inner.file.json"});
    // A relative target is resolved from the folder that holds the link, so this one leads to the
    // file beside it.
    bfs::create_symlink("inside.file.json", folder / "link-in.file.json");
    // Its name matches the selection rule, so only the place it leads to can keep it out.
    bfs::create_symlink(outside, folder / "link-out.file.json");
    bfs::create_symlink("missing.file.json", folder / "dangling.file.json");
    bfs::create_symlink("sub", folder / "link-dir.file");
    // A real folder with a matching name, to compare with the link to a folder above: neither may
    // be packed or reported.
    bfs::create_directory(folder / "dir.file");
    service->queueModelIds({"m-links"});

    EXPECT_EQ(MorvaneManager::get().uploadLDM(wide(folder)), "m-links");

    const RecordedCall registration = service->calls(ServiceCall::eCreateModels).back();
    ASSERT_EQ(registration.files.size(), 1u);
    const auto entries = MorvaneTesting::readZipEntries(registration.files[0]);
    ASSERT_TRUE(entries.has_value());
    EXPECT_THAT(sortedEntryNames(*entries), ElementsAre("inside.file.json", "link-in.file.json"));
    for (const auto& entry : *entries) {
        // Both entries must carry the same bytes, which shows that the link was packed as the file
        // it leads to and not as a link.
        EXPECT_EQ(entry.bytes, "bytes of inside.file.json") << entry.name;
    }
    // The order of a folder's listing is not fixed, so the lines are sorted before they are
    // compared.
    std::vector<std::string> errors = errorLines();
    std::sort(errors.begin(), errors.end());
    const std::string tail = ": not a regular file inside the project folder";
    // Exactly two lines: the link to a folder and the folder itself must not appear among the
    // errors.
    EXPECT_THAT(errors, ElementsAre("MorvaneManager: not packing " + (folder / "dangling.file.json").string() + tail,
                                    "MorvaneManager: not packing " + (folder / "link-out.file.json").string() + tail));
}

// The archive holds the user's design: whoever else can read the temporary directory cannot read
// it, also when the folder packs to an archive without entries.
TEST_F(UploadTest, TheArchiveIsReadableByItsOwnerAlone)
{
    struct Case
    {
        const char* folder;
        std::vector<std::string> files;
    };
    const Case cases[] = {{"design", {"project.json", "body.file.brep"}}, {"nothing-packed", {"notes.txt"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        // Calls the packing step directly, so the archive is examined without any service call.
        const std::wstring archive = MorvaneManager::get().zipLDM(wide(makeFolder(c.folder, c.files)));
        ASSERT_FALSE(archive.empty());
        // The struct keyword is needed because a function has the same name; the braces start it
        // zeroed.
        struct stat status {};
        ASSERT_EQ(::stat(Ks::OS::wideToUtf8(archive).c_str(), &status), 0);
        // The mask drops the file-type bits and keeps the permission, set-id and sticky bits. What
        // is left must be exactly read and write for the owner.
        EXPECT_EQ(status.st_mode & 07777, 0600u);
        EXPECT_EQ(Access::sessionTemporaryFiles().count(archive), 1u);
    }
}

// The folder does not change between the uploads, so nothing may be reused just because its path
// or content is the same.
TEST_F(UploadTest, TwoUploadsOfOneFolderGiveTwoArchivesAndTwoModels)
{
    service->queueModelIds({"m-twice-1", "m-twice-2"});
    const bfs::path folder = makeFolder("twice", {"x.file.json"});
    const auto before = Access::archivesByUpload();

    EXPECT_EQ(MorvaneManager::get().uploadLDM(wide(folder)), "m-twice-1");
    EXPECT_EQ(MorvaneManager::get().uploadLDM(wide(folder)), "m-twice-2");

    const auto calls = service->calls(ServiceCall::eCreateModels);
    ASSERT_EQ(calls.size(), 2u);
    // Compares the archive paths: the second upload must not write over the file that the first
    // one registered.
    EXPECT_NE(calls[0].files, calls[1].files);
    // The manager may hold records of earlier tests, hence the difference of two and not a total.
    EXPECT_EQ(Access::archivesByUpload().size(), before.size() + 2);
    const auto uploaded = Access::uploadedModels();
    EXPECT_EQ(uploaded.count("m-twice-1"), 1u);
    EXPECT_EQ(uploaded.count("m-twice-2"), 1u);
}

// Goes through the failures one after another on one manager and one log. Each block clears the
// log when it is done, so the next can compare the complete list of lines. The later blocks build
// on the model uploaded halfway through, so their order matters.
TEST_F(UploadTest, EachFailureIsLoggedAndAnswersTheEmptyResult)
{
    MorvaneManager& manager = MorvaneManager::get();

    {
        SCOPED_TRACE("registration error");
        service->addFault(MorvaneTesting::FaultRule::error(ServiceCall::eCreateModels, "quota exceeded"));
        const auto before = Access::archivesByUpload().size();
        EXPECT_EQ(manager.uploadLDM(wide(makeFolder("refused", {"x.file"}))), "");
        EXPECT_THAT(errorLines(), ElementsAre("MorvaneManager: Error during uploadLDM: quota exceeded"));
        // The archive stays recorded for the clean-up.
        const auto archives = Access::archivesByUpload();
        // The archive was written before the service refused it. Its record must stay, or the
        // clean-up would have no trace of the file.
        EXPECT_EQ(archives.size(), before + 1);
        EXPECT_THAT(managerInfoLines(), IsEmpty());
        log->clear();
    }
    {
        SCOPED_TRACE("folder that does not exist");
        // Kept to show below that the upload gave up before calling the service.
        const std::size_t registrations = service->callCount(ServiceCall::eCreateModels);
        const bfs::path missing = scratch.path() / "no-such-folder";
        EXPECT_EQ(manager.uploadLDM(wide(missing)), "");
        const auto errors = errorLines();
        // Two lines are expected: packing reports the cause, then the upload reports that it has
        // no archive.
        ASSERT_EQ(errors.size(), 2u);
        // Only the beginning is compared, up to the folder's path; the rest of the line is left
        // open and printed on failure.
        EXPECT_EQ(errors[0].rfind("MorvaneManager: failed to list " + missing.string(), 0), 0u) << errors[0];
        EXPECT_EQ(errors[1], "MorvaneManager: Error during uploadLDM: Couldn't zip LDM file");
        EXPECT_EQ(service->callCount(ServiceCall::eCreateModels), registrations);
        log->clear();
    }
    {
        SCOPED_TRACE("included entry that is not a file");
        const bfs::path folder = makeFolder("dangling", {"good.file.json"});
        // A named pipe passes the selection by name but can't be packed as a file. Unlike a
        // folder, which is skipped, it makes the whole upload fail although a good file lies
        // beside it.
        ASSERT_EQ(::mkfifo((folder / "pipe.file.json").c_str(), 0600), 0);
        const std::size_t registrations = service->callCount(ServiceCall::eCreateModels);
        EXPECT_EQ(manager.uploadLDM(wide(folder)), "");
        EXPECT_THAT(errorLines(), ElementsAre("MorvaneManager: failed to add " + (folder / "pipe.file.json").string(),
                                              "MorvaneManager: Error during uploadLDM: Couldn't zip LDM file"));
        EXPECT_EQ(service->callCount(ServiceCall::eCreateModels), registrations);
        log->clear();
    }

    // The start failures need a model the manager knows, as an unknown one is refused before the
    // service is asked.
    const std::string modelId = uploadModel("m-failures");
    ASSERT_EQ(modelId, "m-failures");
    log->clear();
    {
        SCOPED_TRACE("start error");
        service->addFault(MorvaneTesting::FaultRule::error(ServiceCall::eStartJob, "no capacity"));
        const auto [jobId, solvers] = manager.startJob(modelId);
        EXPECT_FALSE(jobId.has_value());
        EXPECT_TRUE(solvers.empty());
        EXPECT_THAT(errorLines(), ElementsAre("MorvaneManager: no capacity"));
        log->clear();
    }
    {
        SCOPED_TRACE("no error and no job id");
        // An answer with neither error nor job id must count as a failure too, with a message of
        // the manager's own.
        service->addFault(MorvaneTesting::FaultRule::emptyAnswer(ServiceCall::eStartJob));
        const auto [jobId, solvers] = manager.startJob(modelId);
        EXPECT_FALSE(jobId.has_value());
        EXPECT_TRUE(solvers.empty());
        EXPECT_THAT(errorLines(), ElementsAre("MorvaneManager: job service answered no job id when posting job"));
        EXPECT_THAT(managerInfoLines(), IsEmpty());
        log->clear();
    }
    {
        SCOPED_TRACE("started without a request id");
        // The same model starts normally after two failed attempts, so a failed start must not
        // make the manager forget it.
        const auto [jobId, solvers] = manager.startJob(modelId);
        ASSERT_TRUE(jobId.has_value());
        // The list has one line only: when the service gives no request id, no line for it may be
        // logged.
        EXPECT_THAT(managerInfoLines(), ElementsAre("MorvaneManager: Job " + *jobId + " started successfuly"));
        log->clear();
    }
    {
        SCOPED_TRACE("model never uploaded");
        const std::size_t starts = service->callCount(ServiceCall::eStartJob);
        EXPECT_FALSE(manager.startJob("m-unknown").first.has_value());
        EXPECT_THAT(errorLines(), ElementsAre("MorvaneManager: unknown model requested when posting job"));
        // An unchanged count shows that the manager refused the model itself, without a call.
        EXPECT_EQ(service->callCount(ServiceCall::eStartJob), starts);
        log->clear();
    }
    {
        SCOPED_TRACE("model uploaded before the session was cleaned");
        // Copied before the clean-up, which empties the record, so the test still knows which
        // files have to be gone.
        const auto archives = Access::sessionTemporaryFiles();
        ASSERT_FALSE(archives.empty());
        manager.cleanSession();
        for (const std::wstring& archive : archives) {
            EXPECT_FALSE(bfs::exists(toPath(archive)));
        }
        const std::size_t starts = service->callCount(ServiceCall::eStartJob);
        // This model started without trouble a few blocks earlier, so the refusal here comes from
        // the clean-up.
        const auto [jobId, solvers] = manager.startJob(modelId);
        EXPECT_FALSE(jobId.has_value());
        EXPECT_TRUE(solvers.empty());
        EXPECT_THAT(errorLines(), ElementsAre("MorvaneManager: unknown model requested when posting job"));
        EXPECT_EQ(service->callCount(ServiceCall::eStartJob), starts);
        // The models by upload outlive the clean-up.
        const auto models = Access::modelsByUpload();
        EXPECT_EQ(std::count_if(models.begin(), models.end(),
                                [&](const auto& entry) { return entry.second == modelId; }),
                  1);
    }
}

TEST_F(UploadTest, TheCloudBrowserTextIsInNoLogLine)
{
    const std::string secret = kClientSecret;
    // The service's error text is copied into the log on failure, so the secret is put into that
    // text to see that it is taken out on the way.
    service->addFault(MorvaneTesting::FaultRule::error(ServiceCall::eCreateModels, "token " + secret + " rejected"));
    EXPECT_EQ(MorvaneManager::get().uploadLDM(wide(makeFolder("secret", {"x.file"}))), "");
    // This upload must succeed so that the next start gets as far as the service and its error
    // text.
    const std::string modelId = uploadModel("m-secret");
    service->addFault(MorvaneTesting::FaultRule::error(ServiceCall::eStartJob, "bad settings: " + secret));
    EXPECT_FALSE(MorvaneManager::get().startJob(modelId).first.has_value());

    // Both failures must have been logged; otherwise the searches below would pass simply because
    // there were no lines.
    ASSERT_EQ(errorLines().size(), 2u);
    EXPECT_FALSE(anyLineContains(secret));
    // Searches for a piece of the text as well, so removing only part of it would not be enough.
    EXPECT_FALSE(anyLineContains("Qx7-s3cr3t"));
}

} // namespace
} // namespace PipelineTests
