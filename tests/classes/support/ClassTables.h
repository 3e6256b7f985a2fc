#pragma once

// Reading a generated object through its property tables, the way the core's engines reach it.

#include <string>
#include <vector>

#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/PropertyDescriptor.h"

namespace ClassTables {

struct Entry {
    std::string key;
    int kind;

    bool operator==(const Entry& other) const { return key == other.key && kind == other.kind; }
};
using Level = std::vector<Entry>;

// The descriptors of each level of the object's table chain, its own level first, up to the level
// whose getter ends the chain; the closing entries left out.
std::vector<std::vector<const LumarekDataModel::PropertyDescriptor*>> descriptorsOf(
    const LumarekDataModel::LumarekObject& object);

// The levels of the object's table chain as keys and kinds, its own level first.
std::vector<Level> chainOf(const LumarekDataModel::LumarekObject& object);

// The keys of the object's own level in the order their members lie in the object.
std::vector<std::string> ownKeysByMemberPosition(const LumarekDataModel::LumarekObject& object);

// The descriptor of key along the chain, nullptr when there is none.
const LumarekDataModel::PropertyDescriptor* findProperty(const LumarekDataModel::LumarekObject& object,
                                                         const std::string& key);

// The member's value as text: a string as it is, an enumeration as "Name number", a bool as true or
// false, numbers in decimal (doubles with 17 significant digits), an id as its text.
std::string describe(const LumarekDataModel::LumarekObject& object, const LumarekDataModel::PropertyDescriptor& property);

} // namespace ClassTables

std::ostream& operator<<(std::ostream& out, const ClassTables::Entry& entry);
