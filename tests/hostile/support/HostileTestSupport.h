#pragma once

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include "Server/Morvane/MorvaneManager.h"
#include "testing/ManagerEnvironment.h"
#include "Server/Morvane/SolverInfoCacheHandler.h"
#include "testing/LogCapture.h"
#include "testing/jobservice/ScriptedJobService.h"
#include "testing/jobservice/ServiceBinding.h"

namespace HostileTests {

namespace SDK = Ks::MorvaneSDK;
using Ka::Morvane::MorvaneManager;
using Ka::Morvane::SolverInfoCacheHandler;
using MorvaneTesting::CallFilter;
using MorvaneTesting::CallGate;
using MorvaneTesting::FaultRule;
using MorvaneTesting::IterationScript;
using MorvaneTesting::ScriptedJobService;
using MorvaneTesting::ServiceCall;
using TextIteration = MorvaneTesting::TextIteration;

// Bounds that only catch a hang.
constexpr std::chrono::milliseconds kHang{30000};

// Before any test runs the host's temporary directory is a fresh folder and the user folder id is
// "hostile-user"; the manager lives for the whole run, so each test uses job ids of its own.
boost::filesystem::path temporaryDirectory();
boost::filesystem::path cacheFolder();
// Every entry (file, folder or link) below the folder, relative to it.
std::set<std::string> entriesBelow(const boost::filesystem::path& folder);
std::string readBytes(const std::wstring& path);

using MorvaneTesting::ScopedIntervals;

// True when the handler's task ends within the bound; otherwise it is told to stop and the answer
// is false.
bool endsWithin(SolverInfoCacheHandler& handler, std::chrono::milliseconds bound = kHang);

// A scripted service bound to the default host, and the log captured.
class HostileTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A job whose solvers each list the iterations (so their files are served) and answer them, in
    // order, to the latest-iteration poll.
    void addJob(const std::string& jobId, const std::vector<std::string>& solvers,
                const std::vector<IterationScript>& iterations);
    // The bytes the file cache holds under the cached iteration's key for the type, read from disk;
    // empty when the key is not registered.
    std::string cachedBytes(const std::wstring& key) const;

    std::shared_ptr<ScriptedJobService> service = std::make_shared<ScriptedJobService>();
    std::unique_ptr<MorvaneTesting::ServiceBinding> binding;
    std::unique_ptr<MorvaneTesting::LogCapture> log;
};

} // namespace HostileTests
