/*
 * Builds the surroundings the job tests share: a scripted service bound to the default host,
 * captured log and analytics, a scratch folder, and helpers that make job scripts and task
 * records. SetUp connects the manager to the service through the host binding and a shared client
 * secret, and TearDown takes this apart after the manager's jobs are gone. Free helpers convert
 * paths and wait for a condition with an upper bound, so a stuck job fails a test instead of
 * hanging it.
 */
#include "tests/jobs/support/JobsTestSupport.h"

#include <thread>

#include <boost/filesystem/operations.hpp>

#include "platform/MorvaneSDK/ServiceRegistry.h"
#include "platform/cloud/ICloudBrowser.h"
#include "platform/os/TextEncoding.h"

namespace JobsTests {

Ks::ObjectPath bodyPath(const std::vector<std::string>& names, std::uint32_t leafClientType)
{
    std::vector<std::shared_ptr<Ks::Entity>> entities;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::uint32_t type = i + 1 == names.size() ? leafClientType : Ks::eClientComponent;
        // Each char is widened on its own, which is right for plain ASCII names only. For
        // {"design", "body-1"} with type 8 the first entity becomes a component and the second
        // gets type 8.
        entities.push_back(std::make_shared<Ks::Entity>(std::wstring(names[i].begin(), names[i].end()), type));
    }
    return Ks::ObjectPath(entities);
}

namespace {

namespace bfs = boost::filesystem;

constexpr const char* kClientSecret = "cb-settings:jobs";

// This runs during static initialisation, before the tests start. GoogleTest owns the registered
// environment and deletes it, so the pointer kept here must not be deleted.
MorvaneTesting::ManagerEnvironment* const environment = static_cast<MorvaneTesting::ManagerEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new MorvaneTesting::ManagerEnvironment(L"jobs-user")));

MorvaneTesting::JobScript jobScript(const std::string& jobId, const std::vector<std::string>& solvers,
                                    const std::vector<IterationScript>& timeline,
                                    const std::vector<IterationScript>& all, bool handedOut)
{
    MorvaneTesting::JobScript job;
    job.jobId = jobId;
    job.handedOutOnStart = handedOut;
    for (const std::string& solver : solvers) {
        // Each solver gets its own copy of the same timeline and list, starting from iteration 0.
        job.solvers[solver] = MorvaneTesting::SolverScript{initialState(0), timeline, all};
    }
    return job;
}

} // namespace

boost::filesystem::path temporaryDirectory() { return environment->temporaryDirectory(); }

std::wstring wide(const boost::filesystem::path& path) { return Ks::OS::utf8ToWide(path.string()); }

boost::filesystem::path toPath(const std::wstring& path) { return bfs::path(Ks::OS::wideToUtf8(path)); }

bool exists(const std::wstring& path)
{
    // The overload with an error code doesn't throw; a path that can't be examined counts as not
    // existing.
    boost::system::error_code error;
    return bfs::exists(toPath(path), error);
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // The condition is tested before the clock, so it is evaluated at least once even with a zero
    // bound.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

JobController::EStatus finalStatus(JobController& controller, std::chrono::milliseconds bound)
{
    JobController::EStatus status = JobController::eRunning;
    // The lambda stores what it reads, so the caller gets the very status that ended the wait and
    // not a second, later reading.
    waitUntil([&] { return (status = controller.status()) != JobController::eRunning; }, bound);
    return status;
}

TextIteration initialState(std::int32_t iteration)
{
    TextIteration state;
    state.jobStatus = Ks::MorvaneSDK::eJobUsable;
    state.iterationState = Ks::MorvaneSDK::eIterationNotFinal;
    state.iteration = iteration;
    return state;
}

void JobsTest::SetUp()
{
    MorvaneManager& manager = MorvaneManager::get();
    // An empty custom host sends the manager to the default host, where the scripted service is
    // bound below.
    manager.customHost("");
    Ks::ICloudBrowser::get().setClientSettings(kClientSecret);
    // The service must require the same text that the cloud browser hands to clients.
    service->requireClientSettings(kClientSecret);
    binding = std::make_unique<MorvaneTesting::ServiceBinding>(Ks::MorvaneSDK::ServiceRegistry::kDefaultHost, service);
    log = std::make_unique<MorvaneTesting::LogCapture>();
    analytics = std::make_unique<MorvaneTesting::AnalyticsCapture>();
    scratch = std::make_unique<MorvaneTesting::ScratchFolder>();
}

void JobsTest::TearDown()
{
    // This has to come first: running jobs may still call the service, write to the log or use the
    // scratch folder until cleanAll has stopped them.
    MorvaneManager::get().cleanAll();
    analytics.reset();
    log.reset();
    binding.reset();
    scratch.reset();
    Ks::ICloudBrowser::get().setClientSettings("");
}

void JobsTest::scriptStartedJob(const std::string& jobId, const std::vector<std::string>& solvers,
                                const std::vector<IterationScript>& timeline, const std::vector<IterationScript>& all)
{
    service->addJob(jobScript(jobId, solvers, timeline, all, true));
}

void JobsTest::scriptExistingJob(const std::string& jobId, const std::vector<std::string>& solvers,
                                 const std::vector<IterationScript>& timeline, const std::vector<IterationScript>& all)
{
    service->addJob(jobScript(jobId, solvers, timeline, all, false));
}

std::unique_ptr<TaskData> JobsTest::newJobRecord(const std::string& modelId)
{
    auto record = std::make_unique<TaskData>();
    record->modelId = modelId;
    record->component = &design;
    record->bodies = {bodyPath({"design", "body-1"}, 8)};
    // Only the path is formed here; the folder itself is not created.
    record->folder = wide(scratch->path() / "project");
    return record;
}

std::unique_ptr<TaskData> JobsTest::existingJobRecord(const std::string& jobId, const std::vector<std::string>& solvers)
{
    auto record = std::make_unique<TaskData>();
    record->jobId = jobId;
    record->jobExists = true;
    for (const std::string& solver : solvers) {
        record->solvers[solver] = initialState(0);
    }
    return record;
}

bool JobsTest::logged(int level, const std::string& text) const { return lineIndex(level, text) >= 0; }

int JobsTest::lineIndex(int level, const std::string& text) const
{
    const std::vector<Ks::AppLogLine> lines = log->lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The index refers to lines captured since SetUp, so two results can be compared to check
        // the order of events.
        if (lines[i].level == level && lines[i].text.find(text) != std::string::npos) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::size_t JobsTest::linesHolding(const std::string& text) const
{
    std::size_t count = 0;
    for (const Ks::AppLogLine& line : log->lines()) {
        // Lines of every level count, and a line that holds the text twice still counts once.
        count += line.text.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

} // namespace JobsTests
