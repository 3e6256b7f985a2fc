#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/base/Status.h"
#include "platform/test/TestValidator.h"

namespace Ka::Ldm {

// Comparison of data-model project folders, for validators.
class LumarekDataUtils
{
public:
    // (object type, JSON path) pairs skipped by a comparison. The type "*" stands for every type; a
    // path names members from the object's JSON down, separated by "/", each step a name or an index
    // where "*" and "?" match as in file names ("attributes/*Id").
    using IgnorePaths = std::vector<std::pair<std::string, std::string>>;

    // Ids, references by id and time stamps, followed by the extra pairs.
    static IgnorePaths standardLumarekCompareJsonIgnorePaths(const IgnorePaths& extra);

    // Compares the projects in two folders object by object, from their root objects along the
    // relationships, member by member, and the data files' bytes. Every difference goes into the
    // status as "<file> <JSON path>: <what>", the file and path being those of the first folder
    // (or of the second where the first has nothing). True when no difference was found.
    static bool compareLumarekFolders(Ks::Test::TestContext* context, const std::wstring& first,
                                      const std::wstring& second, const IgnorePaths& ignorePaths, Ks::Status& status);
};

} // namespace Ka::Ldm
