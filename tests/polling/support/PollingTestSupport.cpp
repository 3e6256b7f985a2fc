#include "tests/polling/support/PollingTestSupport.h"

#include <atomic>
#include <future>
#include <locale>

#include <gtest/gtest.h>

#include "platform/MorvaneSDK/ServiceRegistry.h"
#include "platform/base/StringConversion.h"
#include "testing/HostControls.h"

namespace Ks::MorvaneSDK {

void PrintTo(const SolverIteration<std::wstring>& iteration, std::ostream* out)
{
    *out << "{jobStatus " << int(iteration.jobStatus) << ", state " << int(iteration.iterationState) << ", #"
         << iteration.iteration << ", thumbnail '" << Ks::ToHString(iteration.thumbnail) << "', preview '"
         << Ks::ToHString(iteration.preview) << "', output '" << Ks::ToHString(iteration.output) << "', brep '"
         << Ks::ToHString(iteration.brep) << "', extra " << int(iteration.extraState) << "}";
}

} // namespace Ks::MorvaneSDK

namespace PollingTests {

namespace {

// The result files land in a fresh temporary directory; it must be in place before the manager
// (and its file cache) is first built.
class PollingEnvironment : public ::testing::Environment
{
    // The task runner formats its log lines with boost::format, which fills the standard ctype
    // facet's lazy narrow cache; filled by two task threads at once, ThreadSanitizer flags the
    // cache's byte writes. Filling it once here, before any task starts, leaves only reads.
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
        user_ = std::make_unique<MorvaneTesting::ScopedUserFolderId>(L"polling-tests-user");
        MorvaneManager::get();
        warmNarrowCache();
    }

    void TearDown() override
    {
        user_.reset();
        temporary_.reset();
    }

private:
    std::unique_ptr<MorvaneTesting::ScopedTemporaryDirectory> temporary_;
    std::unique_ptr<MorvaneTesting::ScopedUserFolderId> user_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new PollingEnvironment);

} // namespace

std::string uniqueJobId(const std::string& stem)
{
    static std::atomic<int> counter{0};
    return stem + "-" + std::to_string(++counter);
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

void ScopedIntervals::setTimeout(double seconds)
{
    MorvaneManager::Intervals intervals = MorvaneManager::get().intervals();
    intervals.missingIterationsTimeoutSeconds = seconds;
    MorvaneManager::get().intervals(intervals);
}

BoundService::BoundService() : binding(Ks::MorvaneSDK::ServiceRegistry::kDefaultHost, service) {}

bool endsWithin(SolverInfoCacheHandler& handler, std::chrono::milliseconds bound)
{
    auto done = std::async(std::launch::async, [&handler] { handler.waitForFinish(); });
    if (done.wait_for(bound) == std::future_status::ready) {
        return true;
    }
    handler.setShouldBreak();
    return false;
}

std::wstring cacheKey(const std::string& jobId, const std::string& solverId, const std::wstring& typeName,
                      std::int32_t iteration)
{
    return Ks::ToIString(jobId) + L"+" + Ks::ToIString(solverId) + L"+" + typeName + L"+" + std::to_wstring(iteration);
}

} // namespace PollingTests
