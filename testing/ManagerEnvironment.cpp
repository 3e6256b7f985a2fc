#include "testing/ManagerEnvironment.h"

#include <locale>

#include "Server/Morvane/MorvaneManager.h"
#include "platform/os/TextEncoding.h"

namespace MorvaneTesting {

namespace {

// The task runner's boost::format lines fill the ctype facet's lazy narrow cache; filled once
// here, before any task runs, the tasks only read it.
void warmNarrowCache()
{
    const auto& ctype = std::use_facet<std::ctype<char>>(std::locale());
    for (int c = 1; c < 256; ++c) {
        ctype.narrow(static_cast<char>(c), 0);
    }
}

} // namespace

ManagerEnvironment::ManagerEnvironment(std::wstring userFolderId) : userFolderId_(std::move(userFolderId)) {}

void ManagerEnvironment::SetUp()
{
    temporary_ = std::make_unique<ScopedTemporaryDirectory>();
    user_ = std::make_unique<ScopedUserFolderId>(userFolderId_);
    folder_ = temporary_->path();
    Ka::Morvane::MorvaneManager::get();
    warmNarrowCache();
}

void ManagerEnvironment::TearDown()
{
    user_.reset();
    temporary_.reset();
}

boost::filesystem::path ManagerEnvironment::cacheFolder() const
{
    return folder_ / ("TC_" + Ks::OS::wideToUtf8(userFolderId_));
}

ScopedIntervals::ScopedIntervals(double pollSeconds, double missingIterationsTimeoutSeconds)
    : previous_(Ka::Morvane::MorvaneManager::get().intervals())
{
    Ka::Morvane::MorvaneManager::Intervals intervals = previous_;
    intervals.pollSeconds = pollSeconds;
    intervals.missingIterationsTimeoutSeconds = missingIterationsTimeoutSeconds;
    Ka::Morvane::MorvaneManager::get().intervals(intervals);
}

ScopedIntervals::~ScopedIntervals() { Ka::Morvane::MorvaneManager::get().intervals(previous_); }

void ScopedIntervals::setTimeout(double seconds)
{
    Ka::Morvane::MorvaneManager::Intervals intervals = Ka::Morvane::MorvaneManager::get().intervals();
    intervals.missingIterationsTimeoutSeconds = seconds;
    Ka::Morvane::MorvaneManager::get().intervals(intervals);
}

} // namespace MorvaneTesting
