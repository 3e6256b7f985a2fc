#pragma once

#include "platform/MorvaneSDK/Client.h"
#include "platform/MorvaneSDK/Responses.h"

#include <string>

namespace Ks {
namespace MorvaneSDK {

// Client of the service's jobs: start, job and solver state, file download.
class Jobs : public Client {
public:
    using Client::Client;

    StartJobResult startJob(const JobStartData& data) const;
    JobInfoResponse getJobInfo(const std::string& jobId) const;
    LastSolverIteration getLastSolverIteration(const std::string& jobId, const std::string& solverId) const;
    AllSolverIterations getAllSolversIterations(const std::string& jobId, const std::string& solverId) const;
    // Fetches the file behind a download link from an iteration answer.
    FileStream getFile(const std::wstring& link) const;
};

} // namespace MorvaneSDK
} // namespace Ks
