#include "datamodel/core/SavedStates.h"

#include "datamodel/core/LumarekObject.h"

namespace LumarekDataModel {

void SavedStates::remember(LumarekObject& object, const std::string& folder)
{
    // Most saves go back into the folder the objects came from: no copy of it then.
    const bool changed = object.folder != folder;
    entries_.push_back(Entry{&object, object.state, object.storageMode, object.hasExtraRelationshipFiles, changed,
                             changed ? object.folder : std::string()});
}

void SavedStates::takeBack()
{
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
        LumarekObject& object = *entry->object;
        object.state = entry->state;
        object.storageMode = entry->storageMode;
        object.hasExtraRelationshipFiles = entry->hasExtraRelationshipFiles;
        if (entry->folderChanged) {
            object.folder = std::move(entry->folder);
        }
    }
    entries_.clear();
}

} // namespace LumarekDataModel
