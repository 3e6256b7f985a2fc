// A host program that returns from main while one of the add-in's calls to the job service is still
// in flight, as a host closed during a job does. The add-in's own shutdown then runs among the
// process's exit handlers and still reaches the host's singletons; run under the sanitizers, the
// program must exit cleanly.
//
//   exit_host poll                  a poll is in flight
//   exit_host settings-after-load   a poll is in flight; the host set its cloud settings only after
//                                   the add-in's manager was built

#include <chrono>
#include <iostream>
#include <memory>
#include <string>

#include "Server/Morvane/MorvaneManager.h"
#include "Server/Morvane/TaskData.h"
#include "platform/MorvaneSDK/ServiceRegistry.h"
#include "platform/cloud/ICloudBrowser.h"
#include "testing/HostControls.h"
#include "testing/jobservice/CallGate.h"
#include "testing/jobservice/ScriptedJobService.h"

namespace {

using Ka::Morvane::MorvaneManager;
using MorvaneTesting::CallGate;
using MorvaneTesting::IterationScript;
using MorvaneTesting::ServiceCall;
namespace SDK = Ks::MorvaneSDK;

// Long enough that the text lives on the heap, where a read after its release is seen.
const char* const kClientSettings = "exit-host:client-settings:held-on-the-heap";
const char* const kJobId = "exit-job";
const char* const kSolverId = "exit-solver";

// The host's folders, set up before the add-in and kept until the add-in's shutdown has run.
struct HostFolders
{
    MorvaneTesting::ScopedTemporaryDirectory temporary;
    MorvaneTesting::ScopedUserFolderId user{L"exit-host-user"};
};

HostFolders& hostFolders()
{
    static HostFolders folders;
    return folders;
}

// Made after the add-in's manager and so ended before it: the held call returns only once the
// process is exiting, with whatever was made after this object already gone.
class ReleaseAtExit
{
public:
    explicit ReleaseAtExit(std::shared_ptr<CallGate> gate) : gate_(std::move(gate)) {}
    ~ReleaseAtExit() { gate_->release(); }

private:
    std::shared_ptr<CallGate> gate_;
};

MorvaneTesting::JobScript existingJob()
{
    MorvaneTesting::JobScript job;
    job.jobId = kJobId;
    job.handedOutOnStart = false;
    SDK::SolverIteration<std::wstring> initial;
    initial.jobStatus = 2;
    job.solvers[kSolverId] =
        MorvaneTesting::SolverScript{initial, {IterationScript::usable(1)}, {IterationScript::usable(1)}};
    return job;
}

std::unique_ptr<Ka::Morvane::TaskData> existingJobRecord()
{
    auto record = std::make_unique<Ka::Morvane::TaskData>();
    record->jobId = kJobId;
    record->jobExists = true;
    record->solvers[kSolverId].jobStatus = 2;
    return record;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string scenario = argc == 2 ? argv[1] : "";
    if (scenario != "poll" && scenario != "settings-after-load") {
        std::cerr << "usage: " << argv[0] << " poll|settings-after-load\n";
        return 2;
    }
    const bool settingsAfterLoad = scenario == "settings-after-load";
    hostFolders();

    auto service = std::make_shared<MorvaneTesting::ScriptedJobService>();
    service->requireClientSettings(kClientSettings);
    service->addJob(existingJob());
    auto gate = std::make_shared<CallGate>();
    const ServiceCall held = ServiceCall::eGetLastSolverIteration;
    service->addFault(MorvaneTesting::FaultRule::block(held, gate).always());

    // Whatever the host sets up before the add-in is built outlives it.
    if (settingsAfterLoad) {
        SDK::ServiceRegistry::bind(SDK::ServiceRegistry::kDefaultHost, service);
    } else {
        Ks::ICloudBrowser::get().setClientSettings(kClientSettings);
    }
    MorvaneManager& manager = MorvaneManager::get();
    MorvaneManager::Intervals intervals = manager.intervals();
    intervals.pollSeconds = 0.0;
    manager.intervals(intervals);
    static const ReleaseAtExit releaser(gate);
    if (settingsAfterLoad) {
        Ks::ICloudBrowser::get().setClientSettings(kClientSettings);
    } else {
        SDK::ServiceRegistry::bind(SDK::ServiceRegistry::kDefaultHost, service);
    }

    manager.executeJobController(existingJobRecord());
    if (!gate->waitForArrivals(1, std::chrono::seconds(30))) {
        std::cerr << "exit_host: the " << MorvaneTesting::toString(held) << " call never came\n";
        return 1;
    }
    std::cout << "exit_host: returning from main while " << MorvaneTesting::toString(held) << " is in flight\n";
    return 0;
}
