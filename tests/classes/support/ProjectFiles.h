#pragma once

// Writing objects through the project writer and reading them back, for the tests of the classes:
// the JSON of the stored files, ids from their text, and the messages a log holds.

#include <cstdint>
#include <memory>
#include <string>

#include <json/value.h>

#include "datamodel/core/LoadOptions.h"
#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/PropertyDescriptor.h"
#include "tests/core/TempFolder.h"

namespace ProjectFiles {

// The JSON of a text; a text that does not parse fails the test.
Json::Value parse(const std::string& text);

// The stored object of a file written one file per object: its "data"[0].
Json::Value storedObject(const TempFolder& folder, const LumarekDataModel::LumarekUniqueObject& object);
Json::Value storedAttributes(const TempFolder& folder, const LumarekDataModel::LumarekUniqueObject& object);

// An id from its text; a text that is no id fails the test.
LumarekDataModel::LumarekUniqueId idOf(const std::string& text);

// Every error, warning and information of the log, one line each with code, type and object id.
std::string allMessages(const LumarekDataModel::MessageLog& log);

// Writes the tree below root into the folder; the writer's code.
int save(LumarekDataModel::LumarekObject& root, const TempFolder& folder, LumarekDataModel::EStorageMode mode,
         LumarekDataModel::MessageLog& log, std::uint32_t flags = 0);

// Reads the object with this id from the folder into object; the first code that is not 0.
int load(LumarekDataModel::LumarekObject& object, const LumarekDataModel::LumarekUniqueId& id, const TempFolder& folder,
         LumarekDataModel::EStorageMode mode, LumarekDataModel::MessageLog& log);

// A table entry whose three names are the key, without a member.
LumarekDataModel::PropertyDescriptor property(const char* name, LumarekDataModel::EPropertyKind kind);

// Load options that delete the files of what a load takes out.
LumarekDataModel::LoadOptions cleanUp();

// An object as if read from the folder: loaded, with its object and relationships files there.
template <class T>
std::shared_ptr<T> storedIn(const TempFolder& folder)
{
    auto object = std::make_shared<T>();
    object->folder = folder.path();
    object->setLoaded(false);
    folder.write(object->getId().toString() + ".json", "{}");
    folder.write(object->getId().toString() + ".relationships.json", "{}");
    return object;
}

} // namespace ProjectFiles
