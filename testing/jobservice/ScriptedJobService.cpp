/*
 * Plays a job service from memory: tests add scripts, files, faults and probes, and service calls
 * are answered from them and recorded. Each service method builds a RecordedCall and hands it with
 * a lambda to serve(), which has it admitted (recorded, checked, given a fault or probes), then
 * refuses it or holds it, and at last runs the lambda for the scripted answer. The scripts and
 * counters live in State behind one mutex. That mutex is free while a call is held, so other calls
 * and the test's own queries go on meanwhile.
 */
#include "testing/jobservice/ScriptedJobService.h"

#include "platform/base/MD5.h"
#include "platform/os/TextEncoding.h"

#include <algorithm>

namespace MorvaneTesting {

namespace SDK = Ks::MorvaneSDK;

namespace {

const char* const kNotAuthorised = "client not authorised";

// The optional fields stay empty for a file that only setFile made. A filter naming a job, solver,
// iteration or file type then misses its downloads, while a filter on the link still matches.
struct ServedFile
{
    std::string bytes;
    std::wstring type;
    std::string checksum;
    std::optional<std::string> jobId;
    std::optional<std::string> solverId;
    std::optional<std::int32_t> iteration;
    std::optional<EOutputFileType> fileType;
};

// Both counters move only when a scripted answer is made, so a refused call does not use up a step
// of the script.
struct SolverState
{
    SolverScript script;
    std::size_t lastCalls = 0;
    std::size_t listFetches = 0;
};

struct JobState
{
    std::string gcpRequestId;
    std::map<std::string, SolverState> solvers;
};

struct ArmedProbe
{
    std::shared_ptr<InFlightProbe> probe;
    CallFilter filter;
};

// What a filter is matched against.
struct CallFacts
{
    std::optional<std::string> jobId;
    std::optional<std::string> solverId;
    std::optional<std::int32_t> iteration;
    std::optional<EOutputFileType> fileType;
    std::optional<std::wstring> link;
};

// An unset wanted field matches anything, but a wanted value does not match an unset fact: a
// filter on iteration 3 passes over a getJobInfo call, which has no iteration.
template <typename T>
bool fieldMatches(const std::optional<T>& wanted, const std::optional<T>& actual)
{
    return !wanted || (actual && *wanted == *actual);
}

bool matches(const CallFilter& filter, const CallFacts& facts)
{
    return fieldMatches(filter.jobId, facts.jobId) && fieldMatches(filter.solverId, facts.solverId)
        && fieldMatches(filter.iteration, facts.iteration) && fieldMatches(filter.fileType, facts.fileType)
        && fieldMatches(filter.link, facts.link);
}

// Escapes '%' and '/' so that an id can neither add a segment to a link nor look like another id's
// escape: the id a/b becomes a%2Fb, while an id that already reads a%2Fb becomes a%252Fb.
std::wstring escapeId(const std::string& id)
{
    std::wstring out;
    // Ids that are not UTF-8 would all widen to the same replacement characters: their bytes are
    // written out instead, so every id keeps links of its own.
    if (Ks::OS::wideToUtf8(Ks::OS::utf8ToWide(id)) != id) {
        static const wchar_t* const hex = L"0123456789ABCDEF";
        for (const char c : id) {
            // Unsigned, since a negative char would index hex out of range. Byte 0xE9 gives
            // hex[14] and hex[9], so %E9.
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x80 || c == '%' || c == '/') {
                out += L'%';
                out += hex[byte >> 4];
                out += hex[byte & 0x0F];
            } else {
                out += static_cast<wchar_t>(byte);
            }
        }
        return out;
    }
    for (wchar_t c : Ks::OS::utf8ToWide(id)) {
        if (c == L'%') {
            out += L"%25";
        } else if (c == L'/') {
            out += L"%2F";
        } else {
            out += c;
        }
    }
    return out;
}

// The last segment of a link. Default bytes are built from the link, so a changed text here also
// changes those bytes and their checksums.
const wchar_t* kindName(EOutputFileType type)
{
    switch (type) {
    case SDK::eOutput:
        return L"output";
    case SDK::eThumbnail:
        return L"thumbnail";
    case SDK::ePreview:
        return L"preview";
    case SDK::eBrep:
        return L"brep";
    }
    return L"unknown";
}

std::wstring typeTextFor(EOutputFileType type, const IterationScript& script)
{
    switch (type) {
    case SDK::eOutput:
        return script.outputType;
    case SDK::eThumbnail:
        return L".png";
    case SDK::ePreview:
        return L".stl";
    case SDK::eBrep:
        return L".smt";
    }
    return L"";
}

std::string md5Hex(const std::string& bytes) { return Ks::MD5(bytes).hexdigest(); }

// answerFor pairs this order with its own slots by index, so the two lists must change together.
constexpr EOutputFileType kAllTypes[] = {SDK::eThumbnail, SDK::ePreview, SDK::eOutput, SDK::eBrep};

} // namespace

const char* toString(ServiceCall call)
{
    switch (call) {
    case ServiceCall::eCreateModels:
        return "createModels";
    case ServiceCall::eStartJob:
        return "startJob";
    case ServiceCall::eGetJobInfo:
        return "getJobInfo";
    case ServiceCall::eGetLastSolverIteration:
        return "getLastSolverIteration";
    case ServiceCall::eGetAllSolversIterations:
        return "getAllSolversIterations";
    case ServiceCall::eGetFile:
        return "getFile";
    }
    return "unknown";
}

IterationScript IterationScript::usable(std::int32_t iteration)
{
    IterationScript script;
    script.iteration = iteration;
    return script;
}

IterationScript IterationScript::failed(std::int32_t iteration)
{
    IterationScript script;
    script.iteration = iteration;
    script.jobStatus = SDK::eJobFailed;
    script.iterationState = SDK::eIterationNotFinal;
    return script;
}

IterationScript IterationScript::noStatus(std::int32_t iteration)
{
    IterationScript script;
    script.iteration = iteration;
    script.jobStatus = SDK::eJobStatusNone;
    return script;
}

IterationScript IterationScript::notFinal(std::int32_t iteration)
{
    IterationScript script;
    script.iteration = iteration;
    script.iterationState = SDK::eIterationNotFinal;
    return script;
}

// This and the next two factories leave times, skip and filter at the struct's defaults; a caller
// that wants others sets them on the returned rule.
FaultRule FaultRule::error(ServiceCall call, std::string text)
{
    FaultRule rule;
    rule.call = call;
    rule.kind = FaultKind::eErrorText;
    rule.errorText = std::move(text);
    return rule;
}

FaultRule FaultRule::emptyAnswer(ServiceCall call)
{
    FaultRule rule;
    rule.call = call;
    rule.kind = FaultKind::eEmptyAnswer;
    return rule;
}

FaultRule FaultRule::block(ServiceCall call, std::shared_ptr<CallGate> gate)
{
    FaultRule rule;
    rule.call = call;
    rule.kind = FaultKind::eBlock;
    rule.gate = std::move(gate);
    return rule;
}

// Has no lock of its own: its methods, and the lambdas that serve() runs on it, expect the
// service's mutex_ to be held.
struct ScriptedJobService::State
{
    std::deque<std::string> modelIds;
    std::size_t autoModels = 0;
    std::map<std::string, JobState> jobs;
    std::deque<std::string> startQueue;
    std::size_t autoJobs = 0;
    std::map<std::wstring, ServedFile> files;
    std::vector<FaultRule> faults;
    std::optional<std::string> requiredDigest;
    std::vector<ArmedProbe> probes;
    std::vector<RecordedCall> record;
    std::size_t downloadsInside = 0;
    std::size_t maxDownloads = 0;

    CallFacts factsOf(const RecordedCall& call) const
    {
        CallFacts facts;
        if (call.call != ServiceCall::eGetFile) {
            facts.jobId = call.jobId;
            facts.solverId = call.solverId;
            return facts;
        }
        // A download names only its link. The other facts come from the registered file, so a rule
        // can aim at, say, the thumbnails of one job; for an unknown link they stay unset.
        facts.link = call.link;
        auto found = files.find(call.link);
        if (found != files.end()) {
            facts.jobId = found->second.jobId;
            facts.solverId = found->second.solverId;
            facts.iteration = found->second.iteration;
            facts.fileType = found->second.fileType;
        }
        return facts;
    }

    // The first rule in the order added that matches and has no skips left wins. With skip 2 and
    // times 1, matching calls 1 and 2 go by, call 3 gets the fault and call 4 nothing. Rules
    // behind the winner are not reached, so that call does not count towards their skips.
    std::optional<FaultRule> takeFault(const RecordedCall& call)
    {
        const CallFacts facts = factsOf(call);
        for (FaultRule& rule : faults) {
            if (rule.call != call.call || rule.times == 0 || !matches(rule.filter, facts)) {
                continue;
            }
            if (rule.skip > 0) {
                --rule.skip;
                continue;
            }
            if (rule.times != FaultRule::kAlways) {
                --rule.times;
            }
            // Returns a copy, which the caller can use after the lock is gone. A spent rule stays
            // in the list with times 0 and is passed over from then on.
            return rule;
        }
        return std::nullopt;
    }

    void registerFiles(const std::string& jobId, const std::string& solverId, const IterationScript& script)
    {
        if (!script.withFiles) {
            return;
        }
        for (EOutputFileType type : kAllTypes) {
            const std::wstring link = linkFor(jobId, solverId, script.iteration, type);
            // Keeps a file that is already there: bytes set with setFile before addJob survive,
            // and an iteration found in both the timeline and the full list is registered once.
            if (files.count(link) != 0) {
                continue;
            }
            ServedFile file;
            file.bytes = defaultBytesFor(link);
            file.type = typeTextFor(type, script);
            file.checksum = md5Hex(file.bytes);
            file.jobId = jobId;
            file.solverId = solverId;
            file.iteration = script.iteration;
            file.fileType = type;
            files.emplace(link, std::move(file));
        }
    }

    // The iteration state comes as its own argument because getAllSolversIterations may report a
    // state other than the scripted one.
    FileIteration answerFor(const std::string& jobId, const std::string& solverId, const IterationScript& script,
                            std::uint8_t iterationState) const
    {
        FileIteration answer;
        answer.jobStatus = script.jobStatus;
        answer.iterationState = iterationState;
        answer.iteration = script.iteration;
        answer.extraState = script.extraState;
        if (script.withFiles) {
            FileLink* slots[] = {&answer.thumbnail, &answer.preview, &answer.output, &answer.brep};
            for (std::size_t i = 0; i < 4; ++i) {
                slots[i]->path = linkFor(jobId, solverId, script.iteration, kAllTypes[i]);
                // Looked up when the answer is made, so a file replaced after addJob is announced
                // with the checksum of its new bytes.
                auto found = files.find(slots[i]->path);
                slots[i]->checksum = found == files.end() ? std::string() : found->second.checksum;
            }
        }
        return answer;
    }

    // The scripted job or solver, or nullptr with the service's error text in `error`.
    JobState* findJob(const std::string& jobId, std::string& error)
    {
        auto job = jobs.find(jobId);
        if (job == jobs.end()) {
            error = "job not found: " + jobId;
            return nullptr;
        }
        return &job->second;
    }

    // The result points into the maps, so it may be used only while the lock is held: addJob with
    // the same id replaces the job and its solvers.
    SolverState* findSolver(const std::string& jobId, const std::string& solverId, std::string& error)
    {
        JobState* job = findJob(jobId, error);
        if (job == nullptr) {
            return nullptr;
        }
        auto solver = job->solvers.find(solverId);
        if (solver == job->solvers.end()) {
            error = "solver not found: " + solverId;
            return nullptr;
        }
        return &solver->second;
    }

    // These are the scripted initial states, so getJobInfo keeps reporting them however far the
    // timelines have moved on.
    std::unordered_map<std::string, TextIteration> initialStates(const JobState& job) const
    {
        std::unordered_map<std::string, TextIteration> states;
        for (const auto& [solverId, solver] : job.solvers) {
            states.emplace(solverId, solver.script.initial);
        }
        return states;
    }
};

// What admit() decided under the lock, for use without it. The fault is a copy and the gate and
// probes are shared pointers, so clearFaults() during a held call does not take the gate away from
// it.
struct ScriptedJobService::Admission
{
    bool authorised = true;
    std::optional<FaultRule> fault;
    std::vector<std::shared_ptr<InFlightProbe>> probes;
};

namespace {

RecordedCall recordOf(ServiceCall kind, const SDK::CallerInfo& caller)
{
    RecordedCall call;
    call.call = kind;
    call.clientId = caller.clientId;
    call.host = caller.host;
    call.customHost = caller.customHost;
    return call;
}

// Fills the answer's error field whichever form it has.
void setError(std::string& field, const std::string& text) { field = text; }
void setError(std::optional<std::string>& field, const std::string& text) { field = text; }

// The answer a call gets instead of its scripted one, if any.
template <typename Answer>
std::optional<Answer> refusal(bool authorised, const std::optional<FaultRule>& fault)
{
    if (!authorised) {
        Answer answer{};
        setError(answer.error, kNotAuthorised);
        return answer;
    }
    if (fault && fault->kind == FaultKind::eErrorText) {
        Answer answer{};
        setError(answer.error, fault->errorText);
        return answer;
    }
    if (fault && fault->kind == FaultKind::eEmptyAnswer) {
        return Answer{};
    }
    // A blocking fault ends here too: the call is held at its gate and afterwards still gets the
    // scripted answer.
    return std::nullopt;
}

} // namespace

ScriptedJobService::ScriptedJobService() : state_(std::make_unique<State>()) {}

ScriptedJobService::~ScriptedJobService() = default;

void ScriptedJobService::queueModelIds(std::vector<std::string> ids)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::string& id : ids) {
        state_->modelIds.push_back(std::move(id));
    }
}

void ScriptedJobService::addJob(JobScript job)
{
    std::lock_guard<std::mutex> lock(mutex_);
    JobState state;
    state.gcpRequestId = job.gcpRequestId;
    for (auto& [solverId, script] : job.solvers) {
        for (const IterationScript& iteration : script.timeline) {
            state_->registerFiles(job.jobId, solverId, iteration);
        }
        for (const IterationScript& iteration : script.allIterations) {
            state_->registerFiles(job.jobId, solverId, iteration);
        }
        // Comes after the loops, which still read the script that is moved away here.
        state.solvers[solverId].script = std::move(script);
    }
    // A job of the same id is replaced, its counters starting again at 0, while the files
    // registered for it stay.
    state_->jobs[job.jobId] = std::move(state);
    // A job that is not queued is still found by its id; startJob just does not hand it out from
    // the queue.
    if (job.handedOutOnStart) {
        state_->startQueue.push_back(job.jobId);
    }
}

void ScriptedJobService::setFile(const std::wstring& link, std::string bytes, std::wstring type)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // On a link registered by addJob this changes bytes, type and checksum but keeps the job
    // facts, so filters on the job still match.
    ServedFile& file = state_->files[link];
    // Hashed before the bytes are moved away on the next line.
    file.checksum = md5Hex(bytes);
    file.bytes = std::move(bytes);
    file.type = std::move(type);
}

void ScriptedJobService::addFault(FaultRule rule)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_->faults.push_back(std::move(rule));
}

void ScriptedJobService::clearFaults()
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_->faults.clear();
}

// Until this is called, every caller is authorised. Afterwards a caller's settingsDigest must
// equal the MD5 hex text of these settings.
void ScriptedJobService::requireClientSettings(const std::string& settings)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_->requiredDigest = md5Hex(settings);
}

// Probes stay armed for the life of the service; clearFaults() does not touch them.
void ScriptedJobService::armDownloadProbe(std::shared_ptr<InFlightProbe> probe, CallFilter filter)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_->probes.push_back({std::move(probe), std::move(filter)});
}

// A copy in order of admission. It also holds refused calls and calls that are still waiting at a
// gate or probe.
std::vector<RecordedCall> ScriptedJobService::calls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_->record;
}

std::vector<RecordedCall> ScriptedJobService::calls(ServiceCall call) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<RecordedCall> selected;
    std::copy_if(state_->record.begin(), state_->record.end(), std::back_inserter(selected),
                 [&](const RecordedCall& recorded) { return recorded.call == call; });
    return selected;
}

std::size_t ScriptedJobService::callCount(ServiceCall call) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(std::count_if(state_->record.begin(), state_->record.end(),
                                                  [&](const RecordedCall& recorded) { return recorded.call == call; }));
}

std::size_t ScriptedJobService::totalCalls() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_->record.size();
}

// Counts admitted calls, so true does not mean that they were answered: a test can use it to learn
// that a call has been let in and may now be held.
bool ScriptedJobService::waitForCalls(ServiceCall call, std::size_t count, std::chrono::milliseconds bound) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return callArrived_.wait_for(lock, bound, [&] {
        return static_cast<std::size_t>(std::count_if(state_->record.begin(), state_->record.end(),
                                                      [&](const RecordedCall& r) { return r.call == call; }))
            >= count;
    });
}

std::size_t ScriptedJobService::maxConcurrentDownloads() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_->maxDownloads;
}

// An unknown link gives an empty string, just as a file without bytes does.
std::string ScriptedJobService::fileBytes(const std::wstring& link) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = state_->files.find(link);
    return found == state_->files.end() ? std::string() : found->second.bytes;
}

std::string ScriptedJobService::fileChecksum(const std::wstring& link) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = state_->files.find(link);
    return found == state_->files.end() ? std::string() : found->second.checksum;
}

// Depends on its arguments alone, so a test can work out the link that addJob registers. Job
// job-1, solver s/1, iteration 3 and the output type give a link ending in job-1/s%2F1/3/output.
std::wstring ScriptedJobService::linkFor(const std::string& jobId, const std::string& solverId,
                                         std::int32_t iteration, EOutputFileType type)
{
    return L"mem://jobservice/" + escapeId(jobId) + L"/" + escapeId(solverId) + L"/" + std::to_wstring(iteration)
        + L"/" + kindName(type);
}

std::string ScriptedJobService::defaultBytesFor(const std::wstring& link)
{
    // Binary on purpose (a NUL and high bytes), and different for every link.
    std::string bytes("SCRIPTED-FILE");
    // Appended by itself, because a string built from a literal stops at the first NUL.
    bytes.push_back('\0');
    bytes += Ks::OS::wideToUtf8(link);
    bytes.push_back('\n');
    // The link in the text makes the bytes unique; the seed depends only on the length. A link of
    // 40 bytes gives 13 + 1 + 40 + 1 = 55, so the tail starts 55, 92, 129, and its seventh byte
    // wraps from 277 to 21.
    const std::size_t seed = bytes.size();
    for (std::size_t i = 0; i < 64; ++i) {
        bytes.push_back(static_cast<char>((i * 37 + seed) & 0xFF));
    }
    return bytes;
}

ScriptedJobService::Admission ScriptedJobService::admit(RecordedCall call, const std::string& settingsDigest)
{
    Admission admission;
    {
        // One locked section for all that depends on the order of calls: number, download count,
        // fault and record entry. Therefore the call with sequence n stands at index n - 1 of
        // calls().
        std::lock_guard<std::mutex> lock(mutex_);
        State& state = *state_;
        call.sequence = state.record.size() + 1;
        if (call.call == ServiceCall::eGetFile) {
            // Raised before the comparison, so this download is in the maximum: with one inside, a
            // second gives max(1, 2) = 2. Refused downloads count as well, and serve() takes each
            // one off again.
            state.maxDownloads = std::max(state.maxDownloads, ++state.downloadsInside);
        }
        admission.authorised = !state.requiredDigest || *state.requiredDigest == settingsDigest;
        call.authorised = admission.authorised;
        // An unauthorised call takes no fault, so it uses up neither the skips nor the times of a
        // rule.
        if (admission.authorised) {
            admission.fault = state.takeFault(call);
            // Downloads about to be refused with an error or an empty answer stay away from the
            // probes; those without a fault, or with only a gate to wait at, go on to them.
            if (call.call == ServiceCall::eGetFile && !(admission.fault && admission.fault->kind != FaultKind::eBlock)) {
                const CallFacts facts = state.factsOf(call);
                for (const ArmedProbe& armed : state.probes) {
                    if (matches(armed.filter, facts)) {
                        admission.probes.push_back(armed.probe);
                    }
                }
            }
        }
        if (admission.fault) {
            call.fault = admission.fault->kind;
        }
        // Last, since the record takes the call over by move. Waiters are notified once the lock
        // is free.
        state.record.push_back(std::move(call));
    }
    callArrived_.notify_all();
    return admission;
}

// Must run without mutex_: the gate and probes block until another thread acts, and a second
// download could not be admitted to meet the first if this one kept the lock. The gate comes
// first, so a download held there has not yet arrived at a probe.
void ScriptedJobService::hold(const Admission& admission, const RecordedCall& call)
{
    if (admission.fault && admission.fault->kind == FaultKind::eBlock && admission.fault->gate) {
        admission.fault->gate->pass();
    }
    for (const std::shared_ptr<InFlightProbe>& probe : admission.probes) {
        probe->arrive(call.link);
    }
}

template <typename Answer, typename Scripted>
Answer ScriptedJobService::serve(const SDK::CallerInfo& caller, RecordedCall call, Scripted scripted)
{
    // Passes a copy, because the download flag and hold() below still need the call.
    const Admission admission = admit(call, caller.settingsDigest);
    // A download counts as inside the service from its admission until it is answered.
    struct LeaveDownload
    {
        ScriptedJobService& service;
        bool download;
        ~LeaveDownload()
        {
            if (download) {
                std::lock_guard<std::mutex> lock(service.mutex_);
                --service.state_->downloadsInside;
            }
        }
    } leave{*this, call.call == ServiceCall::eGetFile};
    // Returns before the script is touched, so a refused call leaves queued model ids, queued jobs
    // and timelines as they were.
    if (auto refused = refusal<Answer>(admission.authorised, admission.fault)) {
        return *refused;
    }
    hold(admission, call);
    // Has to be declared after `leave`: locals are destroyed in reverse order, so this lock is
    // gone before the destructor of LeaveDownload takes the same mutex. The other way round, the
    // thread would lock a mutex it still holds.
    std::lock_guard<std::mutex> lock(mutex_);
    return scripted(*state_);
}

SDK::Models::CreateModelsResponse ScriptedJobService::createModels(const SDK::CallerInfo& caller,
                                                                   const std::string& modelType,
                                                                   const std::vector<std::wstring>& files)
{
    RecordedCall call = recordOf(ServiceCall::eCreateModels, caller);
    call.modelType = modelType;
    call.files = files;
    return serve<SDK::Models::CreateModelsResponse>(caller, std::move(call), [](State& state) {
        SDK::Models::CreateModelsResponse answer;
        // Queued ids go first, and the counter moves only for generated ones: after two queued ids
        // the third call gets model-1.
        if (!state.modelIds.empty()) {
            answer.modelId = state.modelIds.front();
            state.modelIds.pop_front();
        } else {
            answer.modelId = "model-" + std::to_string(++state.autoModels);
        }
        return answer;
    });
}

SDK::StartJobResult ScriptedJobService::startJob(const SDK::CallerInfo& caller, const SDK::JobStartData& data)
{
    RecordedCall call = recordOf(ServiceCall::eStartJob, caller);
    call.startData = data;
    return serve<SDK::StartJobResult>(caller, std::move(call), [](State& state) {
        SDK::StartJobResult answer;
        if (!state.startQueue.empty()) {
            answer.jobId = state.startQueue.front();
            state.startQueue.pop_front();
        } else {
            answer.jobId = "job-" + std::to_string(++state.autoJobs);
            // Makes the generated job known, without solvers, so that a later getJobInfo finds it.
            // A job already scripted under that id is kept, as emplace does not overwrite.
            state.jobs.emplace(answer.jobId, JobState{});
        }
        const JobState& job = state.jobs[answer.jobId];
        answer.gcpRequestId = job.gcpRequestId;
        answer.solvers = state.initialStates(job);
        return answer;
    });
}

SDK::JobInfoResponse ScriptedJobService::getJobInfo(const SDK::CallerInfo& caller, const std::string& jobId)
{
    RecordedCall call = recordOf(ServiceCall::eGetJobInfo, caller);
    call.jobId = jobId;
    return serve<SDK::JobInfoResponse>(caller, std::move(call), [&](State& state) {
        SDK::JobInfoResponse answer;
        if (const JobState* job = state.findJob(jobId, answer.error)) {
            answer.solvers = state.initialStates(*job);
        }
        return answer;
    });
}

SDK::LastSolverIteration ScriptedJobService::getLastSolverIteration(const SDK::CallerInfo& caller,
                                                                    const std::string& jobId,
                                                                    const std::string& solverId)
{
    RecordedCall call = recordOf(ServiceCall::eGetLastSolverIteration, caller);
    call.jobId = jobId;
    call.solverId = solverId;
    return serve<SDK::LastSolverIteration>(caller, std::move(call), [&](State& state) {
        SDK::LastSolverIteration answer;
        SolverState* solver = state.findSolver(jobId, solverId, answer.error);
        // An unknown job or solver leaves an error text in the answer; a known solver with an
        // empty timeline gives a default answer without one. The empty case must leave here, as
        // size() - 1 below would wrap around.
        if (solver == nullptr || solver->script.timeline.empty()) {
            return answer;
        }
        const std::vector<IterationScript>& timeline = solver->script.timeline;
        // Each call moves one step on and the last step then repeats: with three steps, calls 1 to
        // 4 read the indices 0, 1, 2 and 2.
        const IterationScript& step = timeline[std::min(solver->lastCalls, timeline.size() - 1)];
        ++solver->lastCalls;
        answer.lastIteration = state.answerFor(jobId, solverId, step, step.iterationState);
        return answer;
    });
}

SDK::AllSolverIterations ScriptedJobService::getAllSolversIterations(const SDK::CallerInfo& caller,
                                                                     const std::string& jobId,
                                                                     const std::string& solverId)
{
    RecordedCall call = recordOf(ServiceCall::eGetAllSolversIterations, caller);
    call.jobId = jobId;
    call.solverId = solverId;
    return serve<SDK::AllSolverIterations>(caller, std::move(call), [&](State& state) {
        SDK::AllSolverIterations answer;
        SolverState* solver = state.findSolver(jobId, solverId, answer.error);
        if (solver == nullptr) {
            return answer;
        }
        const std::size_t fetch = ++solver->listFetches;
        for (const IterationScript& entry : solver->script.allIterations) {
            // The fetch number starts at 1. With finalAfterFetches 2, fetches 1 and 2 report the
            // entry as not final and fetch 3 gives its scripted state; with 0 the first fetch
            // does. The clamp keeps a negative value from turning into a huge unsigned one.
            const bool final = entry.finalAfterFetches != IterationScript::kNever
                && fetch > static_cast<std::size_t>(std::max(entry.finalAfterFetches, 0));
            const std::uint8_t reported = final ? entry.iterationState : std::uint8_t{SDK::eIterationNotFinal};
            // Only the state is held back: job status, links and checksums are in the answer from
            // the first fetch on.
            answer.iterations.push_back(state.answerFor(jobId, solverId, entry, reported));
        }
        return answer;
    });
}

SDK::FileStream ScriptedJobService::getFile(const SDK::CallerInfo& caller, const std::wstring& link)
{
    RecordedCall call = recordOf(ServiceCall::eGetFile, caller);
    call.link = link;
    return serve<SDK::FileStream>(caller, std::move(call), [&](State& state) {
        SDK::FileStream answer;
        // Looked up after any hold, so a file replaced while the download waits is served with its
        // new bytes.
        auto found = state.files.find(link);
        if (found == state.files.end()) {
            answer.error = "file not found";
            return answer;
        }
        answer.data = found->second.bytes;
        answer.type = found->second.type;
        return answer;
    });
}

} // namespace MorvaneTesting
