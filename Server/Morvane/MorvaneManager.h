#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include <boost/filesystem/path.hpp>

#include "Server/Morvane/FileCache.h"
#include "Server/Morvane/MorvaneExport.h"
#include "platform/MorvaneSDK/Records.h"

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

private:
    MorvaneManager();
    ~MorvaneManager();

    // Order of declaration follows the members' roles; the mutexes guard as noted.
    std::atomic<ELogLevel> logLevel_{eLogOff};
    std::map<std::string, boost::filesystem::path> configFiles_;    // stateMutex_
    std::map<std::string, std::wstring> archivesByUpload_;          // stateMutex_
    std::map<std::string, std::string> modelsByUpload_;             // stateMutex_
    std::set<std::string> uploadedModels_;                          // stateMutex_
    ResultsCache resultsCache_;                                     // changed under resultsMutex_
    std::mutex resultsMutex_;
    std::unordered_map<std::string, std::unordered_map<std::string, std::int32_t>>
        previewThicknessSliderPositions_;                           // stateMutex_
    std::set<std::wstring> sessionTemporaryFiles_;                  // stateMutex_
    FileCache fileCache_;
    std::bitset<2> featureStates_;                                  // stateMutex_
    Intervals intervals_;                                           // stateMutex_
    std::string customHost_;                                        // stateMutex_
    std::map<std::string, std::wstring> workerEnvVariables_;        // stateMutex_
    bool yAxisTop_ = false;                                         // stateMutex_
    // The job controllers and the active controller come here.
    std::int32_t tabSwitchDialogDefaultChoice_ = 0;                 // stateMutex_
    mutable std::mutex stateMutex_;
};

} // namespace Ka::Morvane
