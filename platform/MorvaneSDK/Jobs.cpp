#include "platform/MorvaneSDK/Jobs.h"

#include "platform/MorvaneSDK/ServiceEndpoint.h"

namespace Ks {
namespace MorvaneSDK {

StartJobResult Jobs::startJob(const JobStartData& data) const
{
    return invoke<StartJobResult>(
        [&](ServiceEndpoint& service, const CallerInfo& caller) { return service.startJob(caller, data); });
}

JobInfoResponse Jobs::getJobInfo(const std::string& jobId) const
{
    return invoke<JobInfoResponse>(
        [&](ServiceEndpoint& service, const CallerInfo& caller) { return service.getJobInfo(caller, jobId); });
}

LastSolverIteration Jobs::getLastSolverIteration(const std::string& jobId, const std::string& solverId) const
{
    return invoke<LastSolverIteration>([&](ServiceEndpoint& service, const CallerInfo& caller) {
        return service.getLastSolverIteration(caller, jobId, solverId);
    });
}

AllSolverIterations Jobs::getAllSolversIterations(const std::string& jobId, const std::string& solverId) const
{
    return invoke<AllSolverIterations>([&](ServiceEndpoint& service, const CallerInfo& caller) {
        return service.getAllSolversIterations(caller, jobId, solverId);
    });
}

FileStream Jobs::getFile(const std::wstring& link) const
{
    return invoke<FileStream>(
        [&](ServiceEndpoint& service, const CallerInfo& caller) { return service.getFile(caller, link); });
}

} // namespace MorvaneSDK
} // namespace Ks
