#pragma once

#include "platform/MorvaneSDK/CallerInfo.h"
#include "platform/MorvaneSDK/Models.h"
#include "platform/MorvaneSDK/Responses.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ks {
namespace MorvaneSDK {

// The transport behind the clients: one call per request. An implementation answers
// failures through the answer's error text; an exception is turned into one by the client.
class ServiceEndpoint {
public:
    virtual ~ServiceEndpoint() = default;

    virtual Models::CreateModelsResponse createModels(const CallerInfo& caller, const std::string& modelType,
                                                      const std::vector<std::wstring>& files) = 0;
    virtual StartJobResult startJob(const CallerInfo& caller, const JobStartData& data) = 0;
    virtual JobInfoResponse getJobInfo(const CallerInfo& caller, const std::string& jobId) = 0;
    virtual LastSolverIteration getLastSolverIteration(const CallerInfo& caller, const std::string& jobId,
                                                       const std::string& solverId) = 0;
    virtual AllSolverIterations getAllSolversIterations(const CallerInfo& caller, const std::string& jobId,
                                                        const std::string& solverId) = 0;
    virtual FileStream getFile(const CallerInfo& caller, const std::wstring& link) = 0;
};

} // namespace MorvaneSDK
} // namespace Ks
