#include "platform/base/OptionMgr.h"

#include <unistd.h>

namespace Ks {

OptionMgr& OptionMgr::get()
{
    // Never destroyed: whatever runs at exit (the manager, test fixtures) may still use it.
    static OptionMgr* const instance = new OptionMgr();
    return *instance;
}

OptionMgr::OptionMgr() : userFolderId_(std::to_wstring(::getuid())) {}

std::wstring OptionMgr::userFolderId() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return userFolderId_;
}

void OptionMgr::setUserFolderId(const std::wstring& id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    userFolderId_ = id;
}

} // namespace Ks
