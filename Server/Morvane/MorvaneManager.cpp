#include "Server/Morvane/MorvaneManager.h"

#include <sstream>
#include <stdexcept>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "platform/base/AppLogMgr.h"
#include "platform/base/ApplicationOptions.h"
#include "platform/base/StringConversion.h"
#include "platform/base/TemporaryFile.h"

namespace Ka::Morvane {

namespace {

std::size_t featureBit(EFeatureLoadType type)
{
    if (type != SmoothMesh && type != SmoothBRep) {
        throw std::out_of_range("invalid bitset position");
    }
    return static_cast<std::size_t>(type);
}

} // namespace

std::wstring EFeatureLoadTypeToString(EFeatureLoadType type)
{
    switch (type) {
    case SmoothMesh:
        return L"SmoothMesh";
    case SmoothBRep:
        return L"SmoothBRep";
    }
    return L"unknown";
}

std::wstring EShapeTypeToString(Ks::MorvaneSDK::EShapeType type)
{
    switch (type) {
    case Ks::MorvaneSDK::eSmooth:
        return L"smooth";
    case Ks::MorvaneSDK::eSmoothCrisp:
        return L"smooth+crisp";
    }
    return L"unknown";
}

MorvaneManager& MorvaneManager::get()
{
    static MorvaneManager manager;
    return manager;
}

MorvaneManager::MorvaneManager()
{
    featureStates_.set();
}

MorvaneManager::~MorvaneManager() { shutdown(); }

void MorvaneManager::logLevel(const ELogLevel& level) { logLevel_.store(level, std::memory_order_relaxed); }

ELogLevel MorvaneManager::logLevel() const { return logLevel_.load(std::memory_order_relaxed); }

bool MorvaneManager::isFileLogOn() const { return logLevel() != eLogOff; }

bool MorvaneManager::isConsoleLogOn() const { return logLevel() == eLogConsole; }

bool MorvaneManager::isTimeTraceLogOn() const { return logLevel() == eLogTimeTrace; }

void MorvaneManager::intervals(const Intervals& intervals)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    intervals_ = intervals;
}

MorvaneManager::Intervals MorvaneManager::intervals() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return intervals_;
}

void MorvaneManager::customHost(const std::string& host)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    customHost_ = host;
}

std::string MorvaneManager::customHost() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return customHost_;
}

std::string MorvaneManager::defaultHost() const
{
    std::wstring url;
    Ks::ApplicationOptions::get().tryGet(L"synthoUrl", url);
    return Ks::ToHString(url);
}

std::string MorvaneManager::currentHost() const
{
    std::string host = customHost();
    return host.empty() ? defaultHost() : host;
}

void MorvaneManager::configFile(const std::string& name, const boost::filesystem::path& path)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    if (path.empty()) {
        configFiles_.erase(name);
    } else {
        configFiles_[name] = path;
    }
}

boost::filesystem::path MorvaneManager::configFile(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    auto it = configFiles_.find(name);
    return it == configFiles_.end() ? boost::filesystem::path() : it->second;
}

bool MorvaneManager::isAnyCustomConfig() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return !configFiles_.empty();
}

void MorvaneManager::addWorkerEnvVariable(const std::string& name, std::wstring value)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    workerEnvVariables_[name] = std::move(value);
}

void MorvaneManager::clearWorkerEnvVariables()
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    workerEnvVariables_.clear();
}

std::map<std::string, std::wstring> MorvaneManager::getWorkerEnvVariablesString() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return workerEnvVariables_;
}

void MorvaneManager::setYAxisTop(bool yAxisTop)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    yAxisTop_ = yAxisTop;
}

bool MorvaneManager::featureState(EFeatureLoadType type) const
{
    const std::size_t bit = featureBit(type);
    std::lock_guard<std::mutex> lock(stateMutex_);
    return featureStates_.test(bit);
}

void MorvaneManager::toggleFeatureState(EFeatureLoadType type)
{
    const std::size_t bit = featureBit(type);
    std::lock_guard<std::mutex> lock(stateMutex_);
    featureStates_.flip(bit);
}

void MorvaneManager::tabSwitchDialogDefaultChoice(std::int32_t choice)
{
    if (choice > 1) {
        return;
    }
    std::lock_guard<std::mutex> lock(stateMutex_);
    tabSwitchDialogDefaultChoice_ = choice;
}

std::int32_t MorvaneManager::tabSwitchDialogDefaultChoice() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return tabSwitchDialogDefaultChoice_;
}

void MorvaneManager::cachePreviewThicknessSliderPos(const std::string& jobId, const std::string& solverId,
                                                    std::int32_t pos)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    previewThicknessSliderPositions_[jobId][solverId] = pos;
}

std::optional<std::int32_t> MorvaneManager::getPreviewThicknessSliderPos(const std::string& jobId,
                                                                         const std::string& solverId) const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    auto job = previewThicknessSliderPositions_.find(jobId);
    if (job == previewThicknessSliderPositions_.end()) {
        return std::nullopt;
    }
    auto solver = job->second.find(solverId);
    if (solver == job->second.end()) {
        return std::nullopt;
    }
    return solver->second;
}

std::wstring MorvaneManager::generateTempFileName(const std::wstring& extension)
{
    std::wstring path = Ks::TemporaryFile::generate(extension);
    recordSessionFile(path);
    return path;
}

void MorvaneManager::recordSessionFile(const std::wstring& path)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    sessionTemporaryFiles_.insert(path);
}

void MorvaneManager::cleanSession()
{
    std::set<std::wstring> files;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        files.swap(sessionTemporaryFiles_);
        archivesByUpload_.clear();
        uploadedModels_.clear();
    }
    for (const std::wstring& path : files) {
        removeFile(path);
    }
}

const FileCache& MorvaneManager::fileCache() const { return fileCache_; }

void MorvaneManager::logTimeTrace(const std::wstring& text) const
{
    if (logLevel() != eLogTimeTrace) {
        return;
    }
    const boost::posix_time::ptime now = boost::posix_time::microsec_clock::local_time();
    std::ostringstream stamp;
    // The locale owns the facet.
    stamp.imbue(std::locale(std::locale::classic(),
                            new boost::posix_time::time_facet("MorvaneManager: time %H:%M:%S.%f ")));
    stamp << now;
    Ks::AppLogMgr::get().appLog(Ks::eAppLogTimeTrace, Ks::ToIString(stamp.str()) + text);
}

} // namespace Ka::Morvane
