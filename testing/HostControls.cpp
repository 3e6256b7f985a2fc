#include "testing/HostControls.h"

#include <boost/filesystem/operations.hpp>
#include <boost/system/error_code.hpp>

#include "platform/base/ApplicationOptions.h"
#include "platform/base/OptionMgr.h"
#include "platform/base/Uuid.h"
#include "platform/hostplatform/PathInfo.h"

namespace MorvaneTesting {

namespace {

boost::filesystem::path makeFreshFolder()
{
    boost::filesystem::path folder = boost::filesystem::temp_directory_path()
        / ("ks-test-" + Ks::HStringfromUuid(Ks::UuidGenerator::generateRandomUuid()));
    boost::filesystem::create_directories(folder);
    return folder;
}

void removeFolder(const boost::filesystem::path& folder)
{
    boost::system::error_code ignored;
    boost::filesystem::remove_all(folder, ignored);
}

} // namespace

ScopedOption::ScopedOption(std::wstring key, std::optional<std::wstring> value) : key_(std::move(key))
{
    std::wstring previous;
    if (Ks::ApplicationOptions::get().tryGet(key_, previous)) {
        previous_ = previous;
    }
    if (value) {
        Ks::ApplicationOptions::get().set(key_, *value);
    } else {
        Ks::ApplicationOptions::get().erase(key_);
    }
}

ScopedOption::~ScopedOption()
{
    if (previous_) {
        Ks::ApplicationOptions::get().set(key_, *previous_);
    } else {
        Ks::ApplicationOptions::get().erase(key_);
    }
}

ScopedUserFolderId::ScopedUserFolderId(const std::wstring& id) : previous_(Ks::OptionMgr::get().userFolderId())
{
    Ks::OptionMgr::get().setUserFolderId(id);
}

ScopedUserFolderId::~ScopedUserFolderId() { Ks::OptionMgr::get().setUserFolderId(previous_); }

ScopedTemporaryDirectory::ScopedTemporaryDirectory()
    : path_(makeFreshFolder()), previous_(Ks::PathInfo::temporaryDirectory(false))
{
    Ks::PathInfo::setTemporaryDirectory(path_);
}

ScopedTemporaryDirectory::~ScopedTemporaryDirectory()
{
    Ks::PathInfo::setTemporaryDirectory(previous_);
    removeFolder(path_);
}

ScratchFolder::ScratchFolder() : path_(makeFreshFolder()) {}

ScratchFolder::~ScratchFolder() { removeFolder(path_); }

} // namespace MorvaneTesting
