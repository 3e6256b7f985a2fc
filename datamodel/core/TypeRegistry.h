#pragma once

#include <memory>
#include <string>

#include "datamodel/core/LumarekUniqueObject.h"

namespace LumarekDataModel {

// Creates an object of a data-model class from the type name stored in a file.
class TypeRegistry {
public:
    // A new default-constructed object of the class whose type name equals typeName without regard
    // to ASCII case; an empty pointer when no class of the schema has that name. Reports nothing.
    static std::shared_ptr<LumarekUniqueObject> createObject(const std::string& typeName);
    // As above, the object made with the given id instead of a new one.
    static std::shared_ptr<LumarekUniqueObject> createObject(const std::string& typeName, const LumarekUniqueId& id);
};

} // namespace LumarekDataModel
