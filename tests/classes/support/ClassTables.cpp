/*
 * Walks the property tables of an object and turns descriptors, and the members they point at,
 * into keys, kinds and text. descriptorsOf does the walking and the chain, order and lookup
 * functions build on it. The pointers it returns refer to the table entries themselves, so they
 * outlast the vectors. describe reads a member through a descriptor, which must belong to the
 * class of the object passed in or to one of its bases.
 */
#include "ClassTables.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>

#include "datamodel/core/LumarekUniqueId.h"
#include "datamodel/core/PropertyAccess.h"
#include "datamodel/enums/LumarekEnum.h"

using namespace LumarekDataModel;

namespace ClassTables {

std::vector<std::vector<const PropertyDescriptor*>> descriptorsOf(const LumarekObject& object)
{
    std::vector<std::vector<const PropertyDescriptor*>> levels;
    // A table without entries ends the walk before a level is added, so the result can be empty.
    for (PropertyTable table = object.getPropertyTable(); table.entries != nullptr;) {
        std::vector<const PropertyDescriptor*> level;
        // An entry of kind ePropertyEnd closes each table. There is no stored length, so a table
        // lacking it would be read past its end.
        for (const PropertyDescriptor* entry = table.entries; entry->kind != ePropertyEnd; ++entry) {
            level.push_back(entry);
        }
        levels.push_back(level);
        // The root level has already been stored here. Stopping now avoids calling a null getter.
        if (table.baseGetter == nullptr) {
            break;
        }
        table = table.baseGetter();
    }
    return levels;
}

std::vector<Level> chainOf(const LumarekObject& object)
{
    std::vector<Level> levels;
    for (const auto& descriptors : descriptorsOf(object)) {
        Level level;
        for (const PropertyDescriptor* entry : descriptors) {
            level.push_back({entry->name, entry->kind});
        }
        levels.push_back(level);
    }
    return levels;
}

std::vector<std::string> ownKeysByMemberPosition(const LumarekObject& object)
{
    const auto levels = descriptorsOf(object);
    // front() on an empty vector is undefined, so an object without levels gets an empty list.
    if (levels.empty()) {
        return {};
    }
    std::vector<const PropertyDescriptor*> own = levels.front();
    // Sorting by offset recovers the declaration order. Entries with equal offsets keep their
    // table order.
    std::stable_sort(own.begin(), own.end(), [](const PropertyDescriptor* a, const PropertyDescriptor* b) {
        return a->memberOffset < b->memberOffset;
    });
    std::vector<std::string> keys;
    for (const PropertyDescriptor* entry : own) {
        keys.push_back(entry->name);
    }
    return keys;
}

const PropertyDescriptor* findProperty(const LumarekObject& object, const std::string& key)
{
    for (const auto& level : descriptorsOf(object)) {
        for (const PropertyDescriptor* entry : level) {
            // The match is exact, including case. The object's own level is searched first, so a
            // key repeated in a base yields the most derived entry.
            if (key == entry->name) {
                return entry;
            }
        }
    }
    return nullptr;
}

std::string describe(const LumarekObject& object, const PropertyDescriptor& property)
{
    switch (property.kind) {
    case ePropertyString:
        // The "Id" entry has the string kind, but its member is a LumarekUniqueId. It must be
        // singled out before the member is read as a std::string.
        if (std::string(property.name) == "Id") {
            return propertyMember<LumarekUniqueId>(object, property).toString();
        }
        return propertyMember<std::string>(object, property);
    case ePropertyEnum: {
        const auto& value = propertyMember<LumarekEnum>(object, property);
        return std::string(value.toString(true)) + " " + std::to_string(value.value);
    }
    case ePropertyBool:
        return propertyMember<bool>(object, property) ? "true" : "false";
    case ePropertyInt32:
        return std::to_string(propertyMember<std::int32_t>(object, property));
    case ePropertyUInt32:
        return std::to_string(propertyMember<std::uint32_t>(object, property));
    case ePropertyInt64:
        return std::to_string(propertyMember<std::int64_t>(object, property));
    case ePropertyUInt64:
        return std::to_string(propertyMember<std::uint64_t>(object, property));
    case ePropertyDouble: {
        char text[64];
        // Seventeen significant digits tell any two different doubles apart.
        std::snprintf(text, sizeof text, "%.17g", propertyMember<double>(object, property));
        return text;
    }
    case ePropertyUniqueId:
        return propertyMember<LumarekUniqueId>(object, property).toString();
    default:
        // Other kinds, such as arrays, give just their number and nothing of their contents.
        return "<kind " + std::to_string(property.kind) + ">";
    }
}

} // namespace ClassTables

std::ostream& operator<<(std::ostream& out, const ClassTables::Entry& entry)
{
    return out << '"' << entry.key << "\" " << entry.kind;
}
