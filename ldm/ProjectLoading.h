#pragma once

#include <string>

#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LoadOptions.h"
#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/ObjectStates.h"

namespace Ka::Ldm {

// The single project file of a project stored in eSingleFile mode:
//   {"data": [object, object, ...]}
// where each object is shaped exactly as the first element of "data" in an object file of the
// one-file-per-object mode: {"id", "type", "attributes", "relationships", "datafileattributes"}.
constexpr const char* kProjectFileName = "project.json";

// eSingleFile when the folder holds "project.json", else eFilePerObject.
LumarekDataModel::EStorageMode detectStorageMode(const std::string& folder);

// Prepares the load context of a project folder. In single-file mode every object of "project.json" goes into
// the context's cache by its id (objects without a valid id are left out); in file-per-object mode the
// context reads the object files itself. 0, or eErrorObjectFileNotFound (no project file), eErrorReadFailed
// (it cannot be read: a folder, a FIFO, a link, above the read bound; or the folder's text is no UTF-8, in
// either mode), eErrorSyntax (it does not parse, nests too deeply, or is not of the shape above). Never throws.
int createLoadContext(const std::string& folder, LumarekDataModel::EStorageMode mode,
                      LumarekDataModel::LoadContext& context);

// Reads the object with this id through the context: its JSON, then its read. 0 or the code of the
// failing step (a failed lookup is reported as "Cannot get object", or with the folder's path when
// its text is no UTF-8). Through a fresh context of a one-file-per-object folder that holds many
// object files, further threads read and parse the folder's object files while the object is read,
// and stop when it is.
int readObject(LumarekDataModel::LoadContext& context, LumarekDataModel::LumarekObject& object,
               const LumarekDataModel::LumarekUniqueId& id, LumarekDataModel::MessageLog* messages,
               const LumarekDataModel::LoadOptions& options);

} // namespace Ka::Ldm
