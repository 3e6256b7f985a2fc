#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "datamodel/containers/StoredEntries.h"
#include "datamodel/core/ObjectStates.h"

namespace LumarekDataModel {

// A file as the system tells it apart: one replaced, rewritten or touched since gives another.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;

    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && size == other.size &&
               modifiedNs == other.modifiedNs && changedNs == other.changedNs;
    }
};

// What the saves of one unique object remember between them, made only for the objects that need
// it: the embedded members, the roots of single-file saves.
struct SaveMemo {
    // As an embedded member: its entry under its owner, as the folder stores it.
    StoredEntries asMember;
    // As the root of the last save of it alone that ended well: where it went, how, the project
    // file it left (single file) and what the walk over the objects found then.
    struct LastSave {
        std::string folder;
        EStorageMode mode = eFilePerObject;
        FileIdentity file;
        std::uint64_t structure = 0;
    };
    std::unique_ptr<LastSave> lastSave;
};

} // namespace LumarekDataModel
