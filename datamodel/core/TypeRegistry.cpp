/*
 * Gives a new object a chosen id by keeping a PresetId alive around the one-argument createObject.
 */
#include "datamodel/core/TypeRegistry.h"

namespace LumarekDataModel {

std::shared_ptr<LumarekUniqueObject> TypeRegistry::createObject(const std::string& typeName, const LumarekUniqueId& id)
{
    const LumarekUniqueObject::PresetId preset(id);
    return createObject(typeName);
}

} // namespace LumarekDataModel
