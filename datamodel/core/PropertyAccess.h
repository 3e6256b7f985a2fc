#pragma once

#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/PropertyDescriptor.h"

namespace LumarekDataModel {

// The member that a descriptor addresses in an object: getDataBase plus the member offset. T must be
// the member type that the descriptor's kind stands for.
template <typename T>
T& propertyMember(LumarekObject& object, const PropertyDescriptor& descriptor)
{
    return *reinterpret_cast<T*>(static_cast<char*>(object.getDataBase()) + descriptor.memberOffset);
}

// getDataBase is not const; reading a member of a const object goes through the same address.
template <typename T>
const T& propertyMember(const LumarekObject& object, const PropertyDescriptor& descriptor)
{
    return propertyMember<T>(const_cast<LumarekObject&>(object), descriptor);
}

// The levels of a table chain above the given table, nearest first; stops at the first getter
// that is null or answers no entries.
template <typename Visit>
void forEachBaseLevel(const PropertyTable& table, Visit visit)
{
    for (auto getter = table.baseGetter; getter != nullptr;) {
        const PropertyTable level = getter();
        if (level.entries == nullptr) {
            return;
        }
        visit(level);
        getter = level.baseGetter;
    }
}

} // namespace LumarekDataModel
