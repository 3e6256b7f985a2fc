#pragma once

// The state bookkeeping that the three container templates share at the end of a successful read
// or write.

#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LoadOptions.h"
#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/SaveContext.h"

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

// Saved, with the save's folder and storage mode (only the two known modes taken).
inline void markWritten(LumarekObject& container, const SaveContext& context)
{
    container.setSaved();
    container.folder = context.getFolder();
    container.setStorageMode(context.getStorageMode());
}

} // namespace detail
} // namespace LumarekDataModel
