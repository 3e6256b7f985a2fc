#pragma once

#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/enums/LumarekEnums.h"

namespace LumarekDataModel {

// A unique object with a persistence setting, stored under "datafileattributes" / "Persistence"
// (not an entry of the property table, so type name and table are those of LumarekUniqueObject).
class LumarekUniqueFileObject : public LumarekUniqueObject {
public:
    explicit LumarekUniqueFileObject(const char* typeName);
    LumarekUniqueFileObject(const LumarekUniqueFileObject& other);
    LumarekUniqueFileObject& operator=(const LumarekUniqueFileObject& other);
    ~LumarekUniqueFileObject() override;

    int read(LoadContext& context, const LumarekJson& json, MessageLog* messages, const LoadOptions* options) override;
    int write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages, int indentLevel,
              std::uint32_t saveFlags, const LumarekUniqueId& ownerId, const std::uint8_t* dataFileFlag) override;

    PersistenceType persistence;
};

} // namespace LumarekDataModel
