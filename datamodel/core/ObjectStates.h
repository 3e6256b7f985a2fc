#pragma once

#include <cstdint>

namespace LumarekDataModel {

enum EObjectState : std::uint32_t {
    eNew = 0,
    ePartiallyLoaded = 1,
    eLoaded = 2,
    eModified = 3,
    eSaved = 4,
};

enum EStorageMode : std::uint32_t {
    eFilePerObject = 0, // one "<id>.json" per unique object, with an optional "<id>.relationships.json"
    eSingleFile = 1,    // the whole project in "project.json"
};

enum ESaveFlags : std::uint32_t {
    eSaveIncremental = 2, // only new objects need saving, unless eSaveCheckFolder is set too
    eSaveCheckFolder = 4, // compare each object's folder with the target; keep removed objects' files
};

} // namespace LumarekDataModel
