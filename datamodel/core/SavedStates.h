#pragma once

#include <string>
#include <vector>

#include "datamodel/core/ObjectStates.h"

namespace LumarekDataModel {

class LumarekObject;

// What a save changed in the bookkeeping of the objects it wrote (state, folder, storage mode,
// extra relationship files). A save that fails puts it all back, so the next save finds the
// objects as unsaved as they were and writes the whole new state.
class SavedStates {
public:
    // Called before the object's bookkeeping is changed for a save into folder.
    void remember(LumarekObject& object, const std::string& folder);
    // The save succeeded: what was remembered is forgotten.
    void keep() { entries_.clear(); }
    // The save failed: every object remembered gets back what it had, the first remembered last.
    void takeBack();

private:
    struct Entry {
        LumarekObject* object;
        EObjectState state;
        EStorageMode storageMode;
        bool hasExtraRelationshipFiles;
        bool folderChanged;
        std::string folder;
    };
    std::vector<Entry> entries_;
};

} // namespace LumarekDataModel
