#pragma once

// A project of the real classes shaped like a user's, and the changes a user makes to it between
// two saves: what the save fault tests and the benchmarks of saves in place share.

#include <cstdint>
#include <memory>
#include <string>

#include "datamodel/classes/ProjectSimulation.h"
#include "datamodel/core/LumarekUniqueId.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/ObjectStates.h"

namespace MorvaneTesting {

// A project of about `objects` objects: studies with force loads and materials whose parts hang on
// pointers, geometry with meshes, derivation data and, on every fourth body, a data file; the root
// has a thumbnail. The data files' sources are written into sourceFolder.
std::unique_ptr<LumarekDataModel::ProjectSimulation> makeUserProject(int objects, const std::string& sourceFolder);

// What changeAsAUser did, for a failure message.
struct Changes {
    int changed = 0;
    int added = 0;
    int removed = 0;
    int targetsReplaced = 0;
};

// The changes a user makes to a project read from a folder before saving it in place: the root
// renamed and given a new thumbnail, loads and materials changed, loads, materials and bodies (with
// their data files) added, materials and bodies removed with their files, pointer targets replaced.
// The same project read from the same folder is changed the same way each time, added objects
// taking the same ids, so that a redo of the changes makes the same new state.
Changes changeAsAUser(LumarekDataModel::ProjectSimulation& project, const std::string& sourceFolder);

// Saves the tree below root into the folder (in place when root was read from it); the writer's code.
int saveProject(LumarekDataModel::LumarekObject& root, const std::string& folder, LumarekDataModel::EStorageMode mode,
                std::uint32_t flags, LumarekDataModel::MessageLog& log);

// Reads the project of this id from the folder, in the storage mode the folder holds; code is the
// first failing step's code, 0 when it loaded.
std::unique_ptr<LumarekDataModel::ProjectSimulation> loadProject(const std::string& folder,
                                                               const LumarekDataModel::LumarekUniqueId& id, int& code,
                                                               LumarekDataModel::MessageLog& log);

// Makes target a copy of the files of source (target emptied first).
void copyFolder(const std::string& source, const std::string& target);

} // namespace MorvaneTesting
