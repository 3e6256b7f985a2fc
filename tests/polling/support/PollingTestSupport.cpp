#include "tests/polling/support/PollingTestSupport.h"

#include <atomic>
#include <future>
#include <locale>

#include <gtest/gtest.h>

#include "platform/MorvaneSDK/ServiceRegistry.h"
#include "platform/base/StringConversion.h"
#include "testing/ManagerEnvironment.h"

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

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new MorvaneTesting::ManagerEnvironment(L"polling-tests-user"));

} // namespace

std::string uniqueJobId(const std::string& stem)
{
    static std::atomic<int> counter{0};
    return stem + "-" + std::to_string(++counter);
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
