#pragma once

#include <memory>
#include <string>

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include "Server/Morvane/MorvaneManager.h"
#include "testing/HostControls.h"

namespace MorvaneTesting {

// A test program's host set-up for the manager: a fresh temporary directory and a user folder id,
// both in place before the manager (and its file cache, which scans the cache folder) is first
// built here. Register one with ::testing::AddGlobalTestEnvironment.
class ManagerEnvironment : public ::testing::Environment
{
public:
    explicit ManagerEnvironment(std::wstring userFolderId);

    void SetUp() override;
    void TearDown() override;

    const boost::filesystem::path& temporaryDirectory() const { return folder_; }
    // "TC_" and the user folder id, under the temporary directory.
    boost::filesystem::path cacheFolder() const;

private:
    std::wstring userFolderId_;
    boost::filesystem::path folder_;
    std::unique_ptr<ScopedTemporaryDirectory> temporary_;
    std::unique_ptr<ScopedUserFolderId> user_;
};

// Sets the manager's poll period and time limit for its lifetime, then restores them.
class ScopedIntervals
{
public:
    explicit ScopedIntervals(double pollSeconds, double missingIterationsTimeoutSeconds = 120.0);
    ~ScopedIntervals();
    ScopedIntervals(const ScopedIntervals&) = delete;
    ScopedIntervals& operator=(const ScopedIntervals&) = delete;

    // Changes only the time limit, as a host thread may while pollers run.
    static void setTimeout(double seconds);

private:
    Ka::Morvane::MorvaneManager::Intervals previous_;
};

} // namespace MorvaneTesting
