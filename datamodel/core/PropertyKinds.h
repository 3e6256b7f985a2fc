#pragma once

#include <cstdint>
#include <string>

#include "datamodel/core/BinarySerializer.h"
#include "datamodel/core/ExternalFile.h"
#include "datamodel/core/ExternalSerializer.h"
#include "datamodel/core/LumarekDateTime.h"
#include "datamodel/core/LumarekJson.h"
#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/LumarekUniqueId.h"
#include "datamodel/core/LumarekVersion.h"
#include "datamodel/core/PropertyDescriptor.h"
#include "datamodel/enums/LumarekEnum.h"

namespace LumarekDataModel {

// How a kind's value stands in an object's JSON: the last column of PropertyKinds.def.
enum class EJsonFamily {
    eNone,     // no value: the closing entry and unknown kinds
    eText,     // a string
    eBool,     // true or false
    eSigned,   // an integer number
    eUnsigned, // an integer number that is never negative
    eReal,     // a number, null for not-a-number
    eAny,      // any JSON value, kept as it is
    eObject,   // an embedded object
    eRelated,  // a container: a relationship or an array
    eDataFile, // an entry of a file beside the object's
};

// What visitKind hands its function: the kind, the type of the member it addresses (void for none)
// and its JSON family, all known at compile time.
template <EPropertyKind Kind, class Type, EJsonFamily Family>
struct PropertyKindTag {
    using type = Type;
    static constexpr EPropertyKind kind = Kind;
    static constexpr EJsonFamily family = Family;
};

using NoPropertyKindTag = PropertyKindTag<ePropertyEnd, void, EJsonFamily::eNone>;

// For a final else of an if-constexpr chain over the tags: a kind it does not handle fails to compile.
template <class Tag>
constexpr bool unhandledKind = false;

// Calls f with the tag of the kind; ePropertyEnd and codes of no kind give NoPropertyKindTag.
// Every call of f must give the same type.
template <class F>
decltype(auto) visitKind(EPropertyKind kind, F&& f)
{
    switch (kind) {
#define LUMAREK_PROPERTY_KIND(Name, code, Type, Family)                                                          \
    case eProperty##Name:                                                                                     \
        return f(PropertyKindTag<eProperty##Name, Type, EJsonFamily::e##Family>{});
#define LUMAREK_PROPERTY_KIND_NAMED(Name, code, Base, Family) LUMAREK_PROPERTY_KIND(Name, code, Base, Family)
#define LUMAREK_VALUE_ARRAY_ELEMENT(Type)
#include "datamodel/core/PropertyKinds.def"
#undef LUMAREK_PROPERTY_KIND
#undef LUMAREK_PROPERTY_KIND_NAMED
#undef LUMAREK_VALUE_ARRAY_ELEMENT
    case ePropertyEnd:
        break;
    }
    return f(NoPropertyKindTag{});
}

} // namespace LumarekDataModel
