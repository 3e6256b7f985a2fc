#pragma once

#include <string>

namespace Ks {

class TemporaryFile
{
public:
    // A fresh path in the host's temporary directory ending in `extension` (such as L".zip").
    // Only the name is generated; no file is created.
    static std::wstring generate(const std::wstring& extension);
};

} // namespace Ks
