#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "Server/Morvane/MorvaneManager.h"
#include "testing/ManagerEnvironment.h"
#include "Server/Morvane/SolverInfoCacheHandler.h"
#include "testing/jobservice/ScriptedJobService.h"
#include "testing/jobservice/ServiceBinding.h"

namespace Ks::MorvaneSDK {
// Readable failure messages for iterations and maps of them.
void PrintTo(const SolverIteration<std::wstring>& iteration, std::ostream* out);
} // namespace Ks::MorvaneSDK

namespace PollingTests {

using Ka::Morvane::MorvaneManager;
using Ka::Morvane::SolverInfoCacheHandler;
using MorvaneTesting::FileIteration;
using MorvaneTesting::TextIteration;

// Bounds that only catch a hang.
constexpr std::chrono::milliseconds kHang{30000};

// The manager lives for the whole process, so every test works on a job id of its own.
std::string uniqueJobId(const std::string& stem);

using MorvaneTesting::ScopedIntervals;

// A scripted service bound to the default host for the fixture's lifetime.
struct BoundService
{
    std::shared_ptr<MorvaneTesting::ScriptedJobService> service = std::make_shared<MorvaneTesting::ScriptedJobService>();
    MorvaneTesting::ServiceBinding binding;

    BoundService();
};

// True when the handler's task ends within the bound; otherwise the handler is told to stop (so a
// failing test does not hang) and the answer is false.
bool endsWithin(SolverInfoCacheHandler& handler, std::chrono::milliseconds bound = kHang);

// job + "+" + solver + "+" + type name + "+" + iteration.
std::wstring cacheKey(const std::string& jobId, const std::string& solverId, const std::wstring& typeName,
                      std::int32_t iteration);

} // namespace PollingTests
