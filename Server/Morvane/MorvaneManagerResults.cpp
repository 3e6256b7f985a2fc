#include "Server/Morvane/MorvaneManager.h"

#include <algorithm>

#include "Server/Morvane/LogTimeTraceHelper.h"
#include "Server/Morvane/ServiceClient.h"
#include "platform/MorvaneSDK/Jobs.h"
#include "platform/base/AppLogMgr.h"
#include "platform/base/StringConversion.h"

// The manager's results-cache and polling operations. The cache is read and changed only under the
// results mutex, and only copies leave it: pollers insert into the same maps that host threads read.
// No lock is held across a service call or a download.

namespace Ka::Morvane {

namespace {

using TextIteration = Ks::MorvaneSDK::SolverIteration<std::wstring>;
using FileIteration = Ks::MorvaneSDK::SolverIteration<Ks::MorvaneSDK::FileLink>;

// One request on a client built for it, as every service call is made.
template <typename Request>
auto callJobs(const std::string& customHost, Request request)
{
    Ks::MorvaneSDK::Jobs jobs(serviceClientSettings());
    useCustomHost(jobs, customHost);
    return request(jobs);
}

void logError(const std::string& text) { Ks::AppLogMgr::get().appLog(Ks::eAppLogError, text); }

} // namespace

MorvaneManager::SolverResults MorvaneManager::getSolverResults(const std::string& jobId,
                                                               const std::string& solverId) const
{
    std::lock_guard<std::mutex> lock(resultsMutex_);
    const auto job = resultsCache_.find(jobId);
    if (job == resultsCache_.end()) {
        return {};
    }
    const auto solver = job->second.find(solverId);
    return solver == job->second.end() ? SolverResults() : solver->second;
}

std::unordered_map<std::string, TextIteration> MorvaneManager::getInitialJobInfo(const std::string& jobId)
{
    {
        std::lock_guard<std::mutex> lock(resultsMutex_);
        const auto job = resultsCache_.find(jobId);
        if (job != resultsCache_.end()) {
            std::unordered_map<std::string, TextIteration> latest;
            for (const auto& [solverId, results] : job->second) {
                if (!results.empty()) {
                    latest.emplace(solverId, results.rbegin()->second);
                }
            }
            return latest;
        }
    }
    return downloadInitialJobInfo(jobId);
}

std::unordered_map<std::string, TextIteration> MorvaneManager::downloadInitialJobInfo(const std::string& jobId)
{
    Ks::MorvaneSDK::JobInfoResponse response =
        callJobs(customHost(), [&](const Ks::MorvaneSDK::Jobs& jobs) { return jobs.getJobInfo(jobId); });
    if (!response.error.empty()) {
        logError(response.error);
        Ks::AppLogMgr::get().appLog(Ks::eAppLogWarning,
                                    std::string("Morvane Download Initial Job Info - Failed to get job status response"));
    }
    return std::move(response.solvers);
}

std::vector<FileIteration> MorvaneManager::downloadAllSolversInfo(const std::string& jobId, const std::string& solverId)
{
    Ks::MorvaneSDK::AllSolverIterations response = callJobs(customHost(), [&](const Ks::MorvaneSDK::Jobs& jobs) {
        return jobs.getAllSolversIterations(jobId, solverId);
    });
    if (!response.error.empty()) {
        logError(response.error);
    }
    return std::move(response.iterations);
}

TextIteration MorvaneManager::downloadLastSolverInfo(const std::string& jobId, const std::string& solverId,
                                                     const TextIteration& last)
{
    const Ks::MorvaneSDK::LastSolverIteration response = callJobs(
        customHost(), [&](const Ks::MorvaneSDK::Jobs& jobs) { return jobs.getLastSolverIteration(jobId, solverId); });
    if (!response.error.empty()) {
        logError(response.error);
        return TextIteration();
    }
    return handleNewSolverInfo(jobId, response.lastIteration, solverId, last);
}

TextIteration MorvaneManager::handleNewSolverInfo(const std::string& jobId, const FileIteration& fresh,
                                                  const std::string& solverId, const TextIteration& last)
{
    if (!Ks::MorvaneSDK::hasProperStatus(fresh.jobStatus)) {
        logError("MorvaneManager: failed to get proper job status for " + solverId);
        return TextIteration();
    }
    // `last` may be the service's initial state, whose file texts are links, not cache keys: a
    // repeated number keeps the known files only when that number is cached already.
    const bool repeatsCached =
        fresh.iteration == last.iteration && cachedResult(jobId, solverId, fresh.iteration).has_value();
    if (repeatsCached || Ks::MorvaneSDK::hasFailed(fresh.jobStatus)) {
        // Nothing new to download: a repeated number keeps the known files, a failed one has none.
        TextIteration entry;
        entry.jobStatus = fresh.jobStatus;
        entry.iterationState = Ks::MorvaneSDK::eIterationNotFinal;
        entry.iteration = fresh.iteration;
        if (repeatsCached) {
            entry.thumbnail = last.thumbnail;
            entry.preview = last.preview;
        }
        entry.extraState = fresh.extraState;
        insertResultIfMissing(jobId, solverId, entry);
    } else {
        const LogTimeTraceHelper trace(L"translateS3UrlToLocalPathForPreview, solverId=" + Ks::ToIString(solverId));
        if (!downloadAndCacheFilesForPreview(jobId, solverId, fresh)) {
            return TextIteration();
        }
    }
    std::optional<TextIteration> cached = cachedResult(jobId, solverId, fresh.iteration);
    if (!cached) {
        return TextIteration();
    }
    // The cached copy may predate the failure (same number reported again): the caller must see it.
    if (Ks::MorvaneSDK::hasFailed(fresh.jobStatus)) {
        cached->jobStatus = Ks::MorvaneSDK::eJobFailed;
    }
    return *cached;
}

DownloadMissingSolversIterationsStatus MorvaneManager::downloadMissingSolversIterations(const std::string& jobId,
                                                                                        const std::string& solverId)
{
    return downloadMissingSolversIterations(jobId, solverId, [] { return false; });
}

DownloadMissingSolversIterationsStatus
MorvaneManager::downloadMissingSolversIterations(const std::string& jobId, const std::string& solverId,
                                                 const std::function<bool()>& stopRequested)
{
    const std::vector<FileIteration> all = downloadAllSolversInfo(jobId, solverId);
    if (all.empty()) {
        return eFailed;
    }
    for (const FileIteration& element : all) {
        if (updateResultState(jobId, solverId, element.iteration, element.iterationState)) {
            continue;
        }
        if (stopRequested && stopRequested()) {
            return eFailed;
        }
        if (!downloadAndCacheFilesForPreview(jobId, solverId, element)) {
            return eFailed;
        }
    }
    // Any state but not-yet-final counts as final here, unlike in the valid-iteration test.
    const bool someNotFinal = std::any_of(all.begin(), all.end(), [](const FileIteration& element) {
        return Ks::MorvaneSDK::isNotYetFinal(element.iterationState);
    });
    return someNotFinal ? eSomeNotFinal : eAllFinal;
}

TextIteration MorvaneManager::downloadParticularSolverOutcome(const std::string& jobId, const std::string& solverId,
                                                              std::int32_t index)
{
    const std::vector<FileIteration> all = downloadAllSolversInfo(jobId, solverId);
    if (index < 0 || static_cast<std::size_t>(index) >= all.size()) {
        return TextIteration();
    }
    std::optional<std::int32_t> picked;
    std::int32_t position = 0;
    for (const auto& [number, iteration] : getSolverResults(jobId, solverId)) {
        if (!Ks::MorvaneSDK::isValidIteration(iteration)) {
            continue;
        }
        if (position == index) {
            picked = number;
            break;
        }
        ++position;
    }
    if (!picked) {
        return TextIteration();
    }
    const auto element = std::find_if(all.begin(), all.end(),
                                      [&](const FileIteration& candidate) { return candidate.iteration == *picked; });
    if (element == all.end()) {
        return TextIteration();
    }
    const FileIteration chosen = *element;
    downloadAndCacheFilesForOutput(jobId, solverId, chosen);
    return cachedResult(jobId, solverId, *picked).value_or(TextIteration());
}

void MorvaneManager::insertResultIfMissing(const std::string& jobId, const std::string& solverId,
                                           const TextIteration& iteration)
{
    std::lock_guard<std::mutex> lock(resultsMutex_);
    resultsCache_[jobId][solverId].emplace(iteration.iteration, iteration);
}

bool MorvaneManager::updateResultState(const std::string& jobId, const std::string& solverId, std::int32_t number,
                                       std::uint8_t iterationState)
{
    std::lock_guard<std::mutex> lock(resultsMutex_);
    const auto job = resultsCache_.find(jobId);
    if (job == resultsCache_.end()) {
        return false;
    }
    const auto solver = job->second.find(solverId);
    if (solver == job->second.end()) {
        return false;
    }
    const auto cached = solver->second.find(number);
    if (cached == solver->second.end()) {
        return false;
    }
    cached->second.iterationState = iterationState;
    return true;
}

std::optional<TextIteration> MorvaneManager::cachedResult(const std::string& jobId, const std::string& solverId,
                                                          std::int32_t number) const
{
    std::lock_guard<std::mutex> lock(resultsMutex_);
    const auto job = resultsCache_.find(jobId);
    if (job == resultsCache_.end()) {
        return std::nullopt;
    }
    const auto solver = job->second.find(solverId);
    if (solver == job->second.end()) {
        return std::nullopt;
    }
    const auto cached = solver->second.find(number);
    if (cached == solver->second.end()) {
        return std::nullopt;
    }
    return cached->second;
}

} // namespace Ka::Morvane
