#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/MorvaneSDK/Records.h"
#include "platform/client/Component.h"
#include "platform/client/ObjectPath.h"

namespace Ka::Morvane {

// One job as a host module hands it over to the manager. The controller that runs it owns it.
struct TaskData
{
    std::string modelId;
    // Required when jobExists is set.
    std::optional<std::string> jobId;
    // The job is on the service already: no export, upload or start.
    bool jobExists = false;
    // Carried for the calling module.
    std::string callerText;
    std::int32_t callerValue = 0;
    // Whole seconds since 1970 (UTC), set when the job has started.
    std::optional<std::int64_t> startTime;
    std::vector<Ks::ObjectPath> bodies;
    // Not owned: the caller keeps the component alive.
    Ks::Comp::Component* component = nullptr;
    std::wstring folder;
    std::unordered_map<std::string, Ks::MorvaneSDK::SolverIteration<std::wstring>> solvers;
    // When the controller's task began: 100-nanosecond ticks since 1970 (UTC).
    std::int64_t startTicks = 0;
    bool editInPlace = false;
};

} // namespace Ka::Morvane
