#pragma once

#include "platform/MorvaneSDK/ServiceEndpoint.h"
#include "testing/jobservice/CallGate.h"
#include "testing/jobservice/InFlightProbe.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace MorvaneTesting {

using Ks::MorvaneSDK::EOutputFileType;
using Ks::MorvaneSDK::FileLink;
using FileIteration = Ks::MorvaneSDK::SolverIteration<Ks::MorvaneSDK::FileLink>;
using TextIteration = Ks::MorvaneSDK::SolverIteration<std::wstring>;

enum class ServiceCall {
    eCreateModels,
    eStartJob,
    eGetJobInfo,
    eGetLastSolverIteration,
    eGetAllSolversIterations,
    eGetFile,
};

const char* toString(ServiceCall call);

// One iteration as the scripted service reports it.
struct IterationScript
{
    static constexpr int kNever = -1;

    std::int32_t iteration = 0;
    std::uint8_t jobStatus = Ks::MorvaneSDK::eJobUsable;
    std::uint8_t iterationState = Ks::MorvaneSDK::eIterationFinal; // reported once final
    std::uint8_t extraState = 0;
    // In the all-iterations list: the number of list fetches that report it not final before it
    // reports `iterationState`; kNever: not final forever.
    int finalAfterFetches = 0;
    // False: the four links are empty.
    bool withFiles = true;
    // Type text answered with the output file.
    std::wstring outputType = L".json";

    static IterationScript usable(std::int32_t iteration);   // usable status, final
    static IterationScript failed(std::int32_t iteration);   // failed, not final
    static IterationScript noStatus(std::int32_t iteration); // no proper status
    static IterationScript notFinal(std::int32_t iteration); // usable status, not final

    IterationScript& turnsFinalAfter(int fetches)
    {
        finalAfterFetches = fetches;
        return *this;
    }
    IterationScript& neverFinal()
    {
        finalAfterFetches = kNever;
        return *this;
    }
    IterationScript& withoutFiles()
    {
        withFiles = false;
        return *this;
    }
    IterationScript& withOutputType(std::wstring type)
    {
        outputType = std::move(type);
        return *this;
    }
    IterationScript& withExtraState(std::uint8_t value)
    {
        extraState = value;
        return *this;
    }
};

struct SolverScript
{
    // The solver's state in the job-start and job-information answers.
    TextIteration initial;
    // Answers of getLastSolverIteration, one per call; the last one repeats. Empty: the
    // empty iteration without an error.
    std::vector<IterationScript> timeline;
    // The list getAllSolversIterations answers, in this order.
    std::vector<IterationScript> allIterations;
};

struct JobScript
{
    std::string jobId;
    std::string gcpRequestId;
    std::map<std::string, SolverScript> solvers;
    // False for a job that exists on the service already: startJob never hands it out.
    bool handedOutOnStart = true;
};

// Which calls a fault or a probe applies to; an unset field matches anything. For a
// download, job, solver, iteration and file type are those the link was scripted for.
struct CallFilter
{
    std::optional<std::string> jobId;
    std::optional<std::string> solverId;
    std::optional<std::int32_t> iteration;
    std::optional<EOutputFileType> fileType;
    std::optional<std::wstring> link;
};

enum class FaultKind {
    eErrorText,   // the answer carries `errorText` and nothing else
    eEmptyAnswer, // no error and nothing in it: empty model or job id, empty state, list or bytes
    eBlock,       // held at `gate`, then answered as usual
};

struct FaultRule
{
    static constexpr int kAlways = -1;

    ServiceCall call = ServiceCall::eGetFile;
    FaultKind kind = FaultKind::eErrorText;
    std::string errorText;
    std::shared_ptr<CallGate> gate;
    CallFilter filter;
    int skip = 0;  // matching calls let through before the fault starts
    int times = 1; // matching calls that get the fault; kAlways: every one

    static FaultRule error(ServiceCall call, std::string text);
    static FaultRule emptyAnswer(ServiceCall call);
    static FaultRule block(ServiceCall call, std::shared_ptr<CallGate> gate);

    FaultRule& count(int n)
    {
        times = n;
        return *this;
    }
    FaultRule& always()
    {
        times = kAlways;
        return *this;
    }
    FaultRule& after(int calls)
    {
        skip = calls;
        return *this;
    }
    FaultRule& where(CallFilter f)
    {
        filter = std::move(f);
        return *this;
    }
};

// One request as it reached the service.
struct RecordedCall
{
    std::uint64_t sequence = 0; // 1-based over all calls, in arrival order
    ServiceCall call = ServiceCall::eGetFile;
    std::uint64_t clientId = 0;
    std::string host;
    bool customHost = false;
    bool authorised = true;
    std::string modelType;                   // createModels
    std::vector<std::wstring> files;         // createModels
    Ks::MorvaneSDK::JobStartData startData;  // startJob
    std::string jobId;                       // job and solver calls
    std::string solverId;                    // solver calls
    std::wstring link;                       // getFile
    std::optional<FaultKind> fault;          // the fault the call got, if any
};

// An in-process job service for tests and the demo. Every answer follows from the script
// and from call counts, never from time. Thread-safe; a call held at a gate or a probe
// holds no lock. Faulted (error or empty) answers do not advance any script.
class ScriptedJobService : public Ks::MorvaneSDK::ServiceEndpoint {
public:
    ScriptedJobService();
    ~ScriptedJobService() override;

    // --- script ---------------------------------------------------------------------
    // Model ids handed out by createModels in this order; afterwards "model-1", "model-2", ...
    void queueModelIds(std::vector<std::string> ids);
    // Adds a job. startJob hands out the jobs with handedOutOnStart in the order added;
    // afterwards it makes "job-1", "job-2", ... without solvers. The links of every
    // scripted iteration are registered at once with their deterministic bytes.
    void addJob(JobScript job);
    // Serves `bytes` with `type` at `link` (overrides a scripted file or adds a new link).
    void setFile(const std::wstring& link, std::string bytes, std::wstring type);
    void addFault(FaultRule rule);
    void clearFaults();
    // Only calls from clients built from this setting text are answered; others get an
    // error. Only its digest is kept.
    void requireClientSettings(const std::string& settings);
    // Routes matching downloads through the probe (several probes may be armed).
    void armDownloadProbe(std::shared_ptr<InFlightProbe> probe, CallFilter filter = {});

    // --- inspection -----------------------------------------------------------------
    std::vector<RecordedCall> calls() const;
    std::vector<RecordedCall> calls(ServiceCall call) const;
    std::size_t callCount(ServiceCall call) const;
    std::size_t totalCalls() const;
    // True once `count` calls of this kind have arrived; false when `bound` passes first.
    bool waitForCalls(ServiceCall call, std::size_t count,
                      std::chrono::milliseconds bound = std::chrono::seconds(30)) const;
    // The most downloads that were inside the service at once.
    std::size_t maxConcurrentDownloads() const;
    // Bytes and checksum served at a link (empty when the link is unknown).
    std::string fileBytes(const std::wstring& link) const;
    std::string fileChecksum(const std::wstring& link) const;

    // The link of a scripted file and the bytes it is served with unless overridden.
    static std::wstring linkFor(const std::string& jobId, const std::string& solverId, std::int32_t iteration,
                                EOutputFileType type);
    static std::string defaultBytesFor(const std::wstring& link);

    // --- service --------------------------------------------------------------------
    Ks::MorvaneSDK::Models::CreateModelsResponse createModels(const Ks::MorvaneSDK::CallerInfo& caller,
                                                              const std::string& modelType,
                                                              const std::vector<std::wstring>& files) override;
    Ks::MorvaneSDK::StartJobResult startJob(const Ks::MorvaneSDK::CallerInfo& caller,
                                            const Ks::MorvaneSDK::JobStartData& data) override;
    Ks::MorvaneSDK::JobInfoResponse getJobInfo(const Ks::MorvaneSDK::CallerInfo& caller,
                                               const std::string& jobId) override;
    Ks::MorvaneSDK::LastSolverIteration getLastSolverIteration(const Ks::MorvaneSDK::CallerInfo& caller,
                                                               const std::string& jobId,
                                                               const std::string& solverId) override;
    Ks::MorvaneSDK::AllSolverIterations getAllSolversIterations(const Ks::MorvaneSDK::CallerInfo& caller,
                                                                const std::string& jobId,
                                                                const std::string& solverId) override;
    Ks::MorvaneSDK::FileStream getFile(const Ks::MorvaneSDK::CallerInfo& caller, const std::wstring& link) override;

private:
    struct State;
    struct Admission;

    Admission admit(RecordedCall call, const std::string& settingsDigest);
    void hold(const Admission& admission, const RecordedCall& call);
    // Every request: records and admits the call, answers a refusal or a scripted fault, passes
    // its gate and probes without the lock, then answers `scripted(state)` under the lock.
    template <typename Answer, typename Scripted>
    Answer serve(const Ks::MorvaneSDK::CallerInfo& caller, RecordedCall call, Scripted scripted);

    mutable std::mutex mutex_;
    mutable std::condition_variable callArrived_;
    std::unique_ptr<State> state_;
};

} // namespace MorvaneTesting
