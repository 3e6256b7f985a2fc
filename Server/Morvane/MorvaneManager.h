#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "Server/Morvane/FileCache.h"
#include "Server/Morvane/JobController.h"
#include "Server/Morvane/MorvaneExport.h"
#include "Server/Morvane/TaskData.h"
#include "platform/MorvaneSDK/Records.h"
#include "platform/MorvaneSDK/Responses.h"

namespace Ka::Morvane {

// The manager's own log scale: any value other than 0 turns the file log on, 2 the console log,
// 3 the time trace. Callers may store other values.
enum ELogLevel : std::int32_t
{
    eLogOff = 0,
    eLogFile = 1,
    eLogConsole = 2,
    eLogTimeTrace = 3,
};

enum EFeatureLoadType : std::int32_t
{
    SmoothMesh = 0,
    SmoothBRep = 1,
};

MORVANE_EXPORT std::wstring EFeatureLoadTypeToString(EFeatureLoadType type);
MORVANE_EXPORT std::wstring EShapeTypeToString(Ks::MorvaneSDK::EShapeType type);

// Results-cache and polling operations: how a fetch of a solver's full iteration list ended.
enum DownloadMissingSolversIterationsStatus : std::int32_t
{
    eAllFinal = 0,
    eSomeNotFinal = 1,
    eFailed = 2,
};

// The process-wide owner of the pipeline's state and settings, reached through get().
//
// Settings and session records are read by the job tasks while host threads change them, so they
// are kept under one mutex and handed out as copies.
class MORVANE_EXPORT MorvaneManager
{
public:
    struct Intervals
    {
        double pollSeconds = 6.0;                       // used as whole seconds by the solver pollers
        std::int64_t extraInterval = 1800;              // carried for the calling modules; unused here
        double missingIterationsTimeoutSeconds = 120.0; // how long unfinished iterations are fetched
        std::int64_t extraCount = 50;                   // carried for the calling modules; unused here
    };

    using SolverResults = std::map<std::int32_t, Ks::MorvaneSDK::SolverIteration<std::wstring>>;
    using JobResults = std::unordered_map<std::string, SolverResults>;
    using ResultsCache = std::unordered_map<std::string, JobResults>;

    static MorvaneManager& get();

    MorvaneManager(const MorvaneManager&) = delete;
    MorvaneManager& operator=(const MorvaneManager&) = delete;

    void logLevel(const ELogLevel& level);
    ELogLevel logLevel() const;
    bool isFileLogOn() const;
    bool isConsoleLogOn() const;
    bool isTimeTraceLogOn() const;

    void intervals(const Intervals& intervals);
    Intervals intervals() const;

    // An empty host switches the override off.
    void customHost(const std::string& host);
    std::string customHost() const;
    // The host option "synthoUrl"; empty when it is not set.
    std::string defaultHost() const;
    std::string currentHost() const;

    // An empty path removes the entry for the name.
    void configFile(const std::string& name, const boost::filesystem::path& path);
    // The stored path, or an empty one.
    boost::filesystem::path configFile(const std::string& name) const;
    bool isAnyCustomConfig() const;

    void addWorkerEnvVariable(const std::string& name, std::wstring value);
    void clearWorkerEnvVariables();
    std::map<std::string, std::wstring> getWorkerEnvVariablesString() const;

    void setYAxisTop(bool yAxisTop);

    // Both raise std::out_of_range("invalid bitset position") for a value other than 0 or 1.
    bool featureState(EFeatureLoadType type) const;
    void toggleFeatureState(EFeatureLoadType type);

    // Values above 1 are ignored.
    void tabSwitchDialogDefaultChoice(std::int32_t choice);
    std::int32_t tabSwitchDialogDefaultChoice() const;

    void cachePreviewThicknessSliderPos(const std::string& jobId, const std::string& solverId, std::int32_t pos);
    std::optional<std::int32_t> getPreviewThicknessSliderPos(const std::string& jobId,
                                                             const std::string& solverId) const;

    // A fresh temporary path with the extension, recorded as a session file to delete later.
    std::wstring generateTempFileName(const std::wstring& extension);
    // Deletes the session's temporary files and forgets the archives by upload and the uploaded models.
    void cleanSession();

    const FileCache& fileCache() const;

    // Writes "MorvaneManager: time HH:MM:SS.ffffff " and the text at log level 4, only at level 3.
    void logTimeTrace(const std::wstring& text) const;

    // --- Upload/job-start and result-download operations -------------------------------------
    // Packs the project folder's files flat into a session temporary zip; its path, or empty on failure.
    std::wstring zipLDM(const std::wstring& folder);
    // Zips the folder and registers it as a model; the model id, or empty on failure.
    std::string uploadLDM(const std::wstring& folder);
    // Starts a job on a model uploaded in this session: the job id and each solver's initial state,
    // or nothing and an empty map on failure.
    std::pair<std::optional<std::string>, std::unordered_map<std::string, Ks::MorvaneSDK::SolverIteration<std::wstring>>>
    startJob(const std::string& modelId);
    // --- end of the upload/job-start and result-download operations -------------------------

    // --- Results-cache and polling operations -----------------------------------------------
    // Pollers write the cache while host threads read it: every read and change holds the results
    // mutex, only copies are handed out, and no lock is held across a service call or download.

    // A copy of the cached iterations of the job and solver (empty when there are none).
    SolverResults getSolverResults(const std::string& jobId, const std::string& solverId) const;
    // Each solver's highest cached iteration when the job is cached; else the service's job information.
    std::unordered_map<std::string, Ks::MorvaneSDK::SolverIteration<std::wstring>>
    getInitialJobInfo(const std::string& jobId);
    // The service's full iteration list; empty on failure.
    std::vector<Ks::MorvaneSDK::SolverIteration<Ks::MorvaneSDK::FileLink>>
    downloadAllSolversInfo(const std::string& jobId, const std::string& solverId);
    // Polls the latest iteration and caches what is new; the empty iteration when nothing usable came.
    Ks::MorvaneSDK::SolverIteration<std::wstring>
    downloadLastSolverInfo(const std::string& jobId, const std::string& solverId,
                           const Ks::MorvaneSDK::SolverIteration<std::wstring>& last);
    DownloadMissingSolversIterationsStatus downloadMissingSolversIterations(const std::string& jobId,
                                                                            const std::string& solverId);
    // The same, asking `stopRequested` before each download of the walk: a long list must not keep a
    // stopped poller busy. A stop ends the walk with eFailed (what was handled keeps its effect).
    DownloadMissingSolversIterationsStatus downloadMissingSolversIterations(const std::string& jobId,
                                                                            const std::string& solverId,
                                                                            const std::function<bool()>& stopRequested);
    // Downloads the output and body of the valid cached iteration at `index`; the empty iteration
    // when there is no such iteration.
    Ks::MorvaneSDK::SolverIteration<std::wstring>
    downloadParticularSolverOutcome(const std::string& jobId, const std::string& solverId, std::int32_t index);
    // --- end of the results-cache and polling operations ------------------------------------

    // --- Job controllers ---------------------------------------------------------------------
    // Host threads read the list while others change it: it is guarded, and no lock is held while a
    // controller is waited for. A controller lives until cleanAll or unload.

    // Reuses the listed controller that follows the same job id (only the caller-side fields of the
    // record are taken over), else starts a new one at the front of the list; either becomes active.
    JobController* executeJobController(std::unique_ptr<TaskData> record);
    // The most recently created controller, or null.
    JobController* getLastActivatedJobController();
    // The active controller's handler for the solver.
    std::optional<JobController::HandlerRef> getSolverHandler(const std::string& solverId) const;
    // Stops and discards every job and empties the session records and caches; settings stay. The
    // cached files stay on disk.
    void cleanAll();
    // --- end of the job controllers ---------------------------------------------------------

private:
    // --- Upload/job-start and result-download operations (private) ---------------------------
    friend struct MorvaneManagerTestAccess;
    friend class JobController;

    // What one upload left in the session records, so that a failed job takes back only its own.
    struct UploadTrace
    {
        std::wstring archivePath; // empty when no archive name was drawn
        std::string uploadId;     // empty when the archive was not made
        std::string modelId;      // empty when the registration failed
    };
    std::wstring zipLDM(const std::wstring& folder, std::wstring& archivePath);
    std::string uploadLDM(const std::wstring& folder, UploadTrace& trace);
    // Deletes the upload's archive and forgets its records and its model; other uploads stay.
    void discardUpload(const UploadTrace& trace);
    // Adds the path to the session files that cleanSession, cleanAll and the unload delete.
    void recordSessionFile(const std::wstring& path);
    // The destructor's work: stop every job, clean the session, discard the controllers.
    void shutdown();
    // Takes the list out (no controller is active afterwards) and asks each job to stop.
    std::list<std::shared_ptr<JobController>> takeAndStopControllers();

    Ks::MorvaneSDK::JobStartData createStartJobData(const std::string& modelId) const;
    // Fetches and registers thumbnail and preview unless both are cached, then inserts the results
    // entry when missing; false only when a download came back empty.
    bool downloadAndCacheFilesForPreview(const std::string& jobId, const std::string& solverId,
                                         const Ks::MorvaneSDK::SolverIteration<Ks::MorvaneSDK::FileLink>& it);
    // Fetches and registers output and body unless both are cached; the results entry gets both keys.
    void downloadAndCacheFilesForOutput(const std::string& jobId, const std::string& solverId,
                                        const Ks::MorvaneSDK::SolverIteration<Ks::MorvaneSDK::FileLink>& it);
    std::pair<Ks::MorvaneSDK::FileLink, Ks::MorvaneSDK::FileLink>
    downloadPreviewFiles(const std::string& jobId, const std::string& solverId,
                         const Ks::MorvaneSDK::SolverIteration<Ks::MorvaneSDK::FileLink>& it);
    std::pair<Ks::MorvaneSDK::FileLink, Ks::MorvaneSDK::FileLink>
    downloadOutputFiles(const std::string& jobId, const std::string& solverId,
                        const Ks::MorvaneSDK::SolverIteration<Ks::MorvaneSDK::FileLink>& it);
    // Downloads two files of one iteration on two tasks at once; their links in that order.
    std::pair<Ks::MorvaneSDK::FileLink, Ks::MorvaneSDK::FileLink>
    downloadFilePair(const std::string& jobId, const std::string& solverId, std::int32_t iteration,
                     const std::wstring& firstUrl, Ks::MorvaneSDK::EOutputFileType firstType,
                     const std::wstring& secondUrl, Ks::MorvaneSDK::EOutputFileType secondType);
    std::future<Ks::MorvaneSDK::FileLink> runFileDownloadAsync(const std::wstring& url, const std::string& jobId,
                                                               const std::string& solverId, std::int32_t iteration,
                                                               Ks::MorvaneSDK::EOutputFileType type);
    // The written file and the MD5 of its bytes; empty on any failure.
    Ks::MorvaneSDK::FileLink downloadResultFile(const std::wstring& url, const std::string& jobId,
                                                const std::string& solverId, std::int32_t iteration,
                                                Ks::MorvaneSDK::EOutputFileType type);
    // --- end of the upload/job-start and result-download operations (private) ---------------

    // --- Results-cache and polling operations (private) -------------------------------------
    std::unordered_map<std::string, Ks::MorvaneSDK::SolverIteration<std::wstring>>
    downloadInitialJobInfo(const std::string& jobId);
    Ks::MorvaneSDK::SolverIteration<std::wstring>
    handleNewSolverInfo(const std::string& jobId, const Ks::MorvaneSDK::SolverIteration<Ks::MorvaneSDK::FileLink>& fresh,
                        const std::string& solverId, const Ks::MorvaneSDK::SolverIteration<std::wstring>& last);
    // Each takes the results mutex for the one lookup or change.
    void insertResultIfMissing(const std::string& jobId, const std::string& solverId,
                               const Ks::MorvaneSDK::SolverIteration<std::wstring>& iteration);
    bool updateResultState(const std::string& jobId, const std::string& solverId, std::int32_t number,
                           std::uint8_t iterationState);
    std::optional<Ks::MorvaneSDK::SolverIteration<std::wstring>>
    cachedResult(const std::string& jobId, const std::string& solverId, std::int32_t number) const;
    // --- end of the results-cache and polling operations (private) --------------------------

    MorvaneManager();
    ~MorvaneManager();

    // Order of declaration follows the members' roles; the mutexes guard as noted.
    std::atomic<ELogLevel> logLevel_{eLogOff};
    std::map<std::string, boost::filesystem::path> configFiles_;    // stateMutex_
    std::map<std::string, std::wstring> archivesByUpload_;          // stateMutex_
    std::map<std::string, std::string> modelsByUpload_;             // stateMutex_
    std::set<std::string> uploadedModels_;                          // stateMutex_
    ResultsCache resultsCache_;                                     // changed under resultsMutex_
    mutable std::mutex resultsMutex_;
    std::unordered_map<std::string, std::unordered_map<std::string, std::int32_t>>
        previewThicknessSliderPositions_;                           // stateMutex_
    std::set<std::wstring> sessionTemporaryFiles_;                  // stateMutex_
    FileCache fileCache_;
    std::bitset<2> featureStates_;                                  // stateMutex_
    Intervals intervals_;                                           // stateMutex_
    std::string customHost_;                                        // stateMutex_
    std::map<std::string, std::wstring> workerEnvVariables_;        // stateMutex_
    bool yAxisTop_ = false;                                         // stateMutex_
    std::list<std::shared_ptr<JobController>> jobControllers_;      // controllersMutex_; newest first
    std::weak_ptr<JobController> activeJobController_;              // controllersMutex_
    mutable std::mutex controllersMutex_;
    std::int32_t tabSwitchDialogDefaultChoice_ = 0;                 // stateMutex_
    mutable std::mutex stateMutex_;
};

// --- Upload/job-start and result-download helpers ------------------------------------------
// Job id, solver id, the file type's name and the iteration number, joined with kFileCacheKeySeparator.
// In the ids, "%", "+" and (in an id that is not UTF-8) every byte above 0x7F are written as %XX, so
// distinct ids never share a key.
MORVANE_EXPORT extern const wchar_t* const kFileCacheKeySeparator;
MORVANE_EXPORT std::wstring makeFileCacheKey(const std::string& jobId, const std::string& solverId,
                                             Ks::MorvaneSDK::EOutputFileType type, std::int32_t iteration);
// Writes the bytes under the file name in the cache folder, through a temporary file renamed over it.
MORVANE_EXPORT std::optional<std::wstring> writeResultFile(const std::string& bytes, const std::wstring& fileName);
// The file name's path directly in the cache folder (created when missing); nothing when there is no
// cache folder or the name is not one plain file name.
MORVANE_EXPORT std::optional<std::wstring> resultsFilePath(const std::wstring& fileName);
// --- end of the upload/job-start and result-download helpers --------------------------------

} // namespace Ka::Morvane
