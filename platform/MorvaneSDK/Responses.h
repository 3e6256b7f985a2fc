#pragma once

// Requests and answers of the job service's Jobs client. Every answer carries an error
// text: empty on success, the service's message on failure. A failure is never thrown.

#include "platform/MorvaneSDK/Records.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace Ks {
namespace MorvaneSDK {

// What a job is started with.
struct JobStartData
{
    std::string modelId;
    bool yAxisTop = false;
    std::uint32_t surfaceBehaviorVersion = 0;
    std::int32_t kernelVersion = 0;
    std::map<std::string, boost::filesystem::path> configFiles;
    std::map<std::string, std::wstring> workerEnvVariables;
};

// Answer of Jobs::startJob: the job id, the service's request id and each solver's initial state.
struct StartJobResult
{
    std::string jobId;
    std::string gcpRequestId;
    std::unordered_map<std::string, SolverIteration<std::wstring>> solvers;
    std::string error;
};

// Answer of Jobs::getJobInfo: the current state of each solver of the job.
struct JobInfoResponse
{
    std::unordered_map<std::string, SolverIteration<std::wstring>> solvers;
    std::string error;
};

// Answer of Jobs::getLastSolverIteration.
struct LastSolverIteration
{
    SolverIteration<FileLink> lastIteration;
    std::string error;
};

// Answer of Jobs::getAllSolversIterations, in the service's order.
struct AllSolverIterations
{
    std::vector<SolverIteration<FileLink>> iterations;
    std::string error;
};

// Answer of Jobs::getFile: the file's bytes and its type text (such as ".json").
struct FileStream
{
    std::string data;
    std::wstring type;
    std::string error;
};

} // namespace MorvaneSDK
} // namespace Ks
