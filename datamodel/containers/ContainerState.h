#pragma once

// The state bookkeeping that the three container templates share at the end of a successful read
// or write.

#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LoadOptions.h"
#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/SaveContext.h"
#include "datamodel/containers/StoredEntries.h"

namespace LumarekDataModel {
namespace detail {

// Loaded, or partially loaded under any partial load, with the load's folder and storage mode (the
// number taken as it is).
inline void markRead(LumarekObject& container, const LoadContext& context, const LoadOptions& options)
{
    container.setLoaded(options.partialLoad != 0);
    container.folder = context.getFolder();
    container.storageMode = context.getStorageMode();
}

// Saved, with the save's folder and storage mode (only the two known modes taken); put back should
// the save fail.
inline void markWritten(LumarekObject& container, SaveContext& context)
{
    context.savedStates.remember(container, context.getFolder());
    container.setSaved();
    container.folder = context.getFolder();
    container.setStorageMode(context.getStorageMode());
}

// Whether the container's entries may still be what the folder being written holds: unchanged
// since it read or saved them, in a save of one file per object. The fingerprint tells the rest.
inline bool mayHoldStoredEntries(const LumarekObject& container, const SaveContext& context)
{
    return (container.state == eLoaded || container.state == eSaved) && !container.isModified() &&
           context.getStorageMode() == eFilePerObject;
}

} // namespace detail
} // namespace LumarekDataModel
