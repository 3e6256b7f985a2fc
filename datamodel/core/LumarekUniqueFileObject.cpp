/*
 * Constructs and copies unique objects that carry a persistence setting: it starts as ePersistent,
 * the base supplies the id, and a copy keeps both.
 */
#include "datamodel/core/LumarekUniqueFileObject.h"

namespace LumarekDataModel {

LumarekUniqueFileObject::LumarekUniqueFileObject(const char* typeName)
    : LumarekUniqueObject(typeName), persistence(PersistenceType::ePersistent)
{
}

LumarekUniqueFileObject::LumarekUniqueFileObject(const LumarekUniqueFileObject& other) = default;

LumarekUniqueFileObject& LumarekUniqueFileObject::operator=(const LumarekUniqueFileObject& other) = default;

LumarekUniqueFileObject::~LumarekUniqueFileObject() = default;

} // namespace LumarekDataModel
