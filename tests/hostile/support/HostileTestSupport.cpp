/*
 * Drives the shared manager against a scripted job service and reads back what ends up on disk.
 * One environment, registered while statics are initialised, serves the whole run; each test binds
 * its own service in SetUp and releases it in TearDown. The free helpers turn file errors into
 * empty or partial results instead of throwing.
 */
#include "tests/hostile/support/HostileTestSupport.h"

#include <fstream>
#include <future>
#include <iterator>
#include <locale>

#include <boost/filesystem/operations.hpp>

#include "platform/MorvaneSDK/ServiceRegistry.h"
#include "platform/os/TextEncoding.h"
#include "testing/ManagerEnvironment.h"

namespace HostileTests {

namespace {

namespace bfs = boost::filesystem;

// GoogleTest owns and deletes the registered environment, so this pointer only borrows it.
MorvaneTesting::ManagerEnvironment* const environment = static_cast<MorvaneTesting::ManagerEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new MorvaneTesting::ManagerEnvironment(L"hostile-user")));

} // namespace

boost::filesystem::path temporaryDirectory() { return environment->temporaryDirectory(); }

boost::filesystem::path cacheFolder() { return environment->cacheFolder(); }

std::set<std::string> entriesBelow(const boost::filesystem::path& folder)
{
    std::set<std::string> entries;
    boost::system::error_code error;
    // The error_code overloads keep a missing folder from throwing: it gives an empty set, and an
    // error midway ends the walk with the entries found so far.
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

bool endsWithin(SolverInfoCacheHandler& handler, std::chrono::milliseconds bound)
{
    auto done = std::async(std::launch::async, [&handler] { handler.waitForFinish(); });
    if (done.wait_for(bound) == std::future_status::ready) {
        return true;
    }
    // Must come before the return: the destructor of a future from std::async blocks until its
    // task ends, so a handler never told to stop would hang here despite the bound.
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
    // A registered file that is empty or cannot be opened also gives an empty string.
    return link.path.empty() ? std::string() : readBytes(link.path);
}

} // namespace HostileTests
