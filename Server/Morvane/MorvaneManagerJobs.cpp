// The manager's job controllers: the list, the active controller, cleaning and shutdown.

#include "Server/Morvane/MorvaneManager.h"

#include <vector>

namespace Ka::Morvane {

JobController* MorvaneManager::executeJobController(std::unique_ptr<TaskData> record)
{
    if (record != nullptr && record->jobId.has_value()) {
        // The controllers are asked outside the list's lock; the copies keep them alive meanwhile.
        std::vector<std::shared_ptr<JobController>> listed;
        {
            std::lock_guard<std::mutex> lock(controllersMutex_);
            listed.assign(jobControllers_.begin(), jobControllers_.end());
        }
        for (const std::shared_ptr<JobController>& controller : listed) {
            if (!controller->followsJob(*record->jobId)) {
                continue;
            }
            {
                std::lock_guard<std::mutex> lock(controllersMutex_);
                // A cleanAll in between has discarded it: the job is started afresh below.
                bool stillListed = false;
                for (const std::shared_ptr<JobController>& current : jobControllers_) {
                    stillListed = stillListed || current == controller;
                }
                if (!stillListed) {
                    break;
                }
                activeJobController_ = controller;
            }
            controller->updateTaskData(std::move(record));
            return controller.get();
        }
    }
    auto controller = std::make_shared<JobController>(std::move(record));
    std::lock_guard<std::mutex> lock(controllersMutex_);
    jobControllers_.push_front(controller);
    activeJobController_ = controller;
    return controller.get();
}

JobController* MorvaneManager::getLastActivatedJobController()
{
    std::lock_guard<std::mutex> lock(controllersMutex_);
    return jobControllers_.empty() ? nullptr : jobControllers_.front().get();
}

std::optional<JobController::HandlerRef> MorvaneManager::getSolverHandler(const std::string& solverId) const
{
    std::shared_ptr<JobController> active;
    {
        std::lock_guard<std::mutex> lock(controllersMutex_);
        active = activeJobController_.lock();
    }
    if (active == nullptr) {
        return std::nullopt;
    }
    return active->solverHandler(solverId);
}

std::list<std::shared_ptr<JobController>> MorvaneManager::takeAndStopControllers()
{
    std::list<std::shared_ptr<JobController>> controllers;
    {
        std::lock_guard<std::mutex> lock(controllersMutex_);
        controllers.swap(jobControllers_);
        activeJobController_.reset();
    }
    for (const std::shared_ptr<JobController>& controller : controllers) {
        controller->stop();
    }
    return controllers;
}

void MorvaneManager::cleanAll()
{
    std::list<std::shared_ptr<JobController>> controllers = takeAndStopControllers();

    std::set<std::wstring> deleted;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        deleted = sessionTemporaryFiles_;
    }
    for (const std::wstring& path : deleted) {
        removeFile(path);
    }

    // Each destruction waits for the controller's task and handlers; no lock is held.
    while (!controllers.empty()) {
        controllers.pop_front();
    }

    std::set<std::wstring> remaining;
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        remaining.swap(sessionTemporaryFiles_);
        archivesByUpload_.clear();
        modelsByUpload_.clear();
    }
    // Every file again, those of the first pass too: a session file written by a job while it was
    // stopping must not be left behind because its name was seen before it was written.
    for (const std::wstring& path : remaining) {
        removeFile(path);
    }

    {
        std::lock_guard<std::mutex> lock(resultsMutex_);
        resultsCache_.clear();
    }
    fileCache_.clearFiles();
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        previewThicknessSliderPositions_.clear();
    }
    {
        std::lock_guard<std::mutex> lock(stateMutex_);
        uploadedModels_.clear();
    }
}

void MorvaneManager::shutdown()
{
    std::list<std::shared_ptr<JobController>> controllers = takeAndStopControllers();
    cleanSession();
    while (!controllers.empty()) {
        controllers.pop_front();
    }
    // What a job zipped while it was stopping.
    cleanSession();
}

} // namespace Ka::Morvane
