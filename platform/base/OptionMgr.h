#pragma once

#include <mutex>
#include <string>

namespace Ks {

// The host's option manager: the per-user settings the host keeps outside the application options.
class OptionMgr
{
public:
    static OptionMgr& get();

    // The id of the signed-in user's folder; by default the numeric id of the process's user.
    std::wstring userFolderId() const;
    void setUserFolderId(const std::wstring& id);

private:
    OptionMgr();

    mutable std::mutex mutex_;
    std::wstring userFolderId_;
};

} // namespace Ks
