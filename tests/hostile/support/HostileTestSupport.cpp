#include "tests/hostile/support/HostileTestSupport.h"

#include <fstream>
#include <future>
#include <iterator>
#include <locale>

#include <boost/filesystem/operations.hpp>

#include "platform/MorvaneSDK/ServiceRegistry.h"
#include "platform/os/TextEncoding.h"
#include "testing/HostControls.h"

namespace HostileTests {

namespace {

namespace bfs = boost::filesystem;

class HostileEnvironment : public ::testing::Environment
{
    // The task runner's boost::format lines fill the ctype facet's lazy narrow cache; filled once
    // here, before any task runs, the tasks only read it.
    static void warmNarrowCache()
    {
        const auto& ctype = std::use_facet<std::ctype<char>>(std::locale());
        for (int c = 1; c < 256; ++c) {
            ctype.narrow(static_cast<char>(c), 0);
        }
    }

public:
    void SetUp() override
    {
        temporary_ = std::make_unique<MorvaneTesting::ScopedTemporaryDirectory>();
        user_ = std::make_unique<MorvaneTesting::ScopedUserFolderId>(L"hostile-user");
        folder = temporary_->path();
        MorvaneManager::get();
        warmNarrowCache();
    }

    void TearDown() override
    {
        user_.reset();
        temporary_.reset();
    }

    static bfs::path folder;

private:
    std::unique_ptr<MorvaneTesting::ScopedTemporaryDirectory> temporary_;
    std::unique_ptr<MorvaneTesting::ScopedUserFolderId> user_;
};

bfs::path HostileEnvironment::folder;

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new HostileEnvironment);

} // namespace

boost::filesystem::path temporaryDirectory() { return HostileEnvironment::folder; }

boost::filesystem::path cacheFolder() { return HostileEnvironment::folder / "TC_hostile-user"; }

std::set<std::string> entriesBelow(const boost::filesystem::path& folder)
{
    std::set<std::string> entries;
    boost::system::error_code error;
    for (bfs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        entries.insert(it->path().lexically_relative(folder).generic_string());
    }
    return entries;
}

std::string readBytes(const std::wstring& path)
{
    std::ifstream in(Ks::OS::wideToUtf8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ScopedIntervals::ScopedIntervals(double pollSeconds, double missingIterationsTimeoutSeconds)
    : previous_(MorvaneManager::get().intervals())
{
    MorvaneManager::Intervals intervals = previous_;
    intervals.pollSeconds = pollSeconds;
    intervals.missingIterationsTimeoutSeconds = missingIterationsTimeoutSeconds;
    MorvaneManager::get().intervals(intervals);
}

ScopedIntervals::~ScopedIntervals() { MorvaneManager::get().intervals(previous_); }

bool endsWithin(SolverInfoCacheHandler& handler, std::chrono::milliseconds bound)
{
    auto done = std::async(std::launch::async, [&handler] { handler.waitForFinish(); });
    if (done.wait_for(bound) == std::future_status::ready) {
        return true;
    }
    handler.setShouldBreak();
    return false;
}

void HostileTest::SetUp()
{
    MorvaneManager::get().customHost("");
    binding = std::make_unique<MorvaneTesting::ServiceBinding>(Ks::MorvaneSDK::ServiceRegistry::kDefaultHost, service);
    log = std::make_unique<MorvaneTesting::LogCapture>();
}

void HostileTest::TearDown()
{
    log.reset();
    binding.reset();
    MorvaneManager::get().cleanSession();
}

void HostileTest::addJob(const std::string& jobId, const std::vector<std::string>& solvers,
                         const std::vector<IterationScript>& iterations)
{
    MorvaneTesting::JobScript job;
    job.jobId = jobId;
    job.handedOutOnStart = false;
    for (const std::string& solver : solvers) {
        job.solvers[solver].allIterations = iterations;
        job.solvers[solver].timeline = iterations;
    }
    service->addJob(job);
}

std::string HostileTest::cachedBytes(const std::wstring& key) const
{
    const SDK::FileLink link = MorvaneManager::get().fileCache().getFile(key);
    return link.path.empty() ? std::string() : readBytes(link.path);
}

} // namespace HostileTests
