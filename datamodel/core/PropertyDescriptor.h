#pragma once

#include <cstddef>
#include <cstdint>

namespace LumarekDataModel {

// The value kind of a property and so the type of the member it addresses: one enumerator per row
// of PropertyKinds.def, with the code given there.
enum EPropertyKind : std::int32_t {
    ePropertyEnd = 0, // closes a table
#define LUMAREK_PROPERTY_KIND(Name, code, Type, family) eProperty##Name = code,
#define LUMAREK_PROPERTY_KIND_NAMED(Name, code, Base, family) eProperty##Name = code,
#define LUMAREK_VALUE_ARRAY_ELEMENT(Type)
#include "datamodel/core/PropertyKinds.def"
#undef LUMAREK_PROPERTY_KIND
#undef LUMAREK_PROPERTY_KIND_NAMED
#undef LUMAREK_VALUE_ARRAY_ELEMENT
};

// One constant entry of a class's property table. A plain aggregate, so that tables are constant
// data built into the program. All three names hold the JSON key; an entry of kind ePropertyEnd
// (all fields zero) closes the table.
struct PropertyDescriptor {
    const char* name;        // the key under "attributes", exactly as stored; lower-cased under "relationships"
    const char* secondName;  // the same text as name
    const char* thirdName;   // the same text as name; nothing reads it
    std::int32_t memberOffset; // from the address that getDataBase returns
    EPropertyKind kind;
    bool hasDefault;
    const char* defaultText; // may be null
};

} // namespace LumarekDataModel

// Member offsets for property tables. The classes are polymorphic, for which offsetof is only
// conditionally supported; GCC and Clang give the single-inheritance layout the tables rely on.
// Wrap a table definition in LUMAREK_PROPERTY_TABLE_BEGIN / LUMAREK_PROPERTY_TABLE_END to silence
// the warning about it.
#define LUMAREK_PROPERTY_OFFSET(Class, member) static_cast<std::int32_t>(offsetof(Class, member))

#define LUMAREK_PROPERTY_TABLE_BEGIN                                                                  \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
#define LUMAREK_PROPERTY_TABLE_END _Pragma("GCC diagnostic pop")

// One entry whose three names are the key, without a default; and the closing entry.
#define LUMAREK_PROPERTY(key, Class, member, kind)                                                    \
    ::LumarekDataModel::PropertyDescriptor { key, key, key, LUMAREK_PROPERTY_OFFSET(Class, member), kind, false, nullptr }
#define LUMAREK_PROPERTY_WITH_DEFAULT(key, Class, member, kind, defaultText)                          \
    ::LumarekDataModel::PropertyDescriptor { key, key, key, LUMAREK_PROPERTY_OFFSET(Class, member), kind, true, defaultText }
#define LUMAREK_PROPERTY_TABLE_CLOSE                                                                  \
    ::LumarekDataModel::PropertyDescriptor { nullptr, nullptr, nullptr, 0, ::LumarekDataModel::ePropertyEnd, false, nullptr }
