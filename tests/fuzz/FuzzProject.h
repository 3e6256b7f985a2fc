#pragma once

// Loading, writing back and loading again, as every data-model fuzz target does it.

#include <memory>
#include <string>

#include "datamodel/classes/UnstructuredMesh.h"
#include "datamodel/classes/VolumetricModel.h"

#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/ObjectStates.h"

namespace FuzzSupport {

// The object of the type its JSON names (an UnstructuredMesh when the type is unknown).
std::shared_ptr<LumarekDataModel::LumarekUniqueObject> objectFor(const Json::Value& json);

// Reads the id from the folder; when that succeeds, writes the object to the output folder in the
// mode and reads it from there again, which must then succeed as well.
void loadSaveReload(const std::string& inputFolder, const std::string& outputFolder,
                    LumarekDataModel::EStorageMode mode, const std::string& id);

// Reads the id from the input folder; when that succeeds, saves the object into the output folder
// and again in place, into the input folder, and reads it from each. A folder a save answered 0 for
// must read back; one a save failed in must still read, as the input folder did before.
void loadSaveInPlaceReload(const std::string& inputFolder, const std::string& outputFolder,
                           LumarekDataModel::EStorageMode mode, const std::string& id);

// The sample owners the seeds and the relationships target start from: a named mesh with two
// fields, and a volumetric model whose data file is copied from `source` (written here).
void fillSampleMesh(LumarekDataModel::UnstructuredMesh& mesh);
void fillSampleModel(LumarekDataModel::VolumetricModel& model, const std::string& source);

} // namespace FuzzSupport
