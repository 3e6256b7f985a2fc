#pragma once

// How one element of a value array goes to and from JSON: one specialisation of
// ArrayElementConversion per kind of element, each with
//   static std::string text(const T& value);                  its JSON text
//   static int read(const Json::Value& json, T& element);     0, or the code of an element T cannot hold
// Every value-array element type of PropertyKinds.def must have one; a type without it fails to
// compile here, not to link later.
//
// The kind of a JSON element is tested before the JSON library converts, so that no element makes it
// throw: eErrorNotANumber for a text, an array or an object in a number array, eErrorIntegerValue
// for a number out of an integer type's range, eErrorSyntax for a flag, text or enumeration element
// of the wrong kind, eErrorInvalidObjectId for an id element that is not a valid id (a fresh id in its place would silently change a reference).
// Enumeration names this library does not know are kept by the enumeration.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include <json/value.h>

#include "datamodel/containers/RelationshipLoading.h"
#include "datamodel/core/LumarekUniqueId.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/ValueConversions.h"
#include "datamodel/enums/LumarekEnum.h"

namespace LumarekDataModel {

// Left undefined: a type without a specialisation has no conversion.
template <class T, class Enable = void>
struct ArrayElementConversion;

template <class T, class = void>
struct hasArrayElementConversion : std::false_type {
};

template <class T>
struct hasArrayElementConversion<T, std::void_t<decltype(sizeof(ArrayElementConversion<T>))>> : std::true_type {
};

namespace detail {

// Whether the JSON value converts to an integer of type I: null, a boolean, or a number whose integral
// part fits (a fraction is cut off, 3.7 gives 3).
template <class I>
bool fitsInteger(const Json::Value& json)
{
    if (json.isNull() || json.isBool()) {
        return true;
    }
    if (json.isIntegral()) {
        return json.isInt64() ? json.asInt64() >= std::numeric_limits<I>::min() && json.asInt64() <= std::numeric_limits<I>::max()
                              : false;
    }
    if (json.isDouble()) {
        const double value = std::trunc(json.asDouble());
        return value >= static_cast<double>(std::numeric_limits<I>::min()) &&
               value < -static_cast<double>(std::numeric_limits<I>::min());
    }
    return false;
}

} // namespace detail

template <class E>
struct ArrayElementConversion<E, std::enable_if_t<std::is_base_of<LumarekEnum, E>::value>> {
    static std::string text(const E& value) { return elementToJsonText(value); }
    static int read(const Json::Value& json, E& element)
    {
        if (!detail::hasText(json)) {
            return eErrorSyntax;
        }
        element.fromString(json.asString().c_str(), true);
        return eOk;
    }
};

template <>
struct ArrayElementConversion<LumarekUniqueId> {
    static std::string text(const LumarekUniqueId& value) { return quoteJsonString(value.toString()); }
    static int read(const Json::Value& json, LumarekUniqueId& element)
    {
        if (!json.isString() && !json.isNull()) {
            return eErrorInvalidObjectId;
        }
        LumarekUniqueId id = LumarekUniqueId::Undefined();
        if (!id.assign(json.asString())) {
            return eErrorInvalidObjectId;
        }
        element = id;
        return eOk;
    }
};

template <>
struct ArrayElementConversion<bool> {
    static std::string text(const bool& value) { return value ? "true" : "false"; }
    static int read(const Json::Value& json, bool& element)
    {
        if (!json.isNull() && !json.isBool() && !json.isNumeric()) {
            return eErrorSyntax;
        }
        element = readJsonValue<bool>(json).value;
        return eOk;
    }
};

template <>
struct ArrayElementConversion<std::string> {
    static std::string text(const std::string& value) { return quoteJsonString(value); }
    static int read(const Json::Value& json, std::string& element)
    {
        if (!detail::hasText(json)) {
            return eErrorSyntax;
        }
        element = readJsonValue<std::string>(json).value;
        return eOk;
    }
};

// Signed integers up to 64 bits; those no wider than int read through int, as the JSON library's
// asInt converts, the others through int64.
template <class I>
struct ArrayElementConversion<I, std::enable_if_t<std::is_integral<I>::value && std::is_signed<I>::value
                                                  && sizeof(I) <= sizeof(std::int64_t)>> {
    static std::string text(const I& value) { return std::to_string(value); }
    static int read(const Json::Value& json, I& element)
    {
        if (!json.isNull() && !json.isBool() && !json.isNumeric()) {
            return eErrorNotANumber;
        }
        if (!detail::fitsInteger<I>(json)) {
            return eErrorIntegerValue;
        }
        using Read = std::conditional_t<sizeof(I) <= sizeof(int), int, std::int64_t>;
        element = static_cast<I>(readJsonValue<Read>(json).value);
        return eOk;
    }
};

// double and float: null gives not-a-number, numbers and booleans their value, anything else eErrorNotANumber.
template <class R>
struct ArrayElementConversion<R, std::enable_if_t<std::is_same<R, double>::value || std::is_same<R, float>::value>> {
    static std::string text(const R& value)
    {
        if constexpr (std::is_same<R, double>::value) {
            return formatJsonDouble(value);
        } else {
            return formatJsonFloat(value);
        }
    }
    static int read(const Json::Value& json, R& element)
    {
        const JsonValueResult<R> result = readJsonValue<R>(json);
        if (result.code == eOk) {
            element = result.value;
        }
        return result.code;
    }
};

#define LUMAREK_PROPERTY_KIND(Name, code, Type, family)
#define LUMAREK_PROPERTY_KIND_NAMED(Name, code, Base, family)
#define LUMAREK_VALUE_ARRAY_ELEMENT(Type)                                                                    \
    static_assert(hasArrayElementConversion<Type>::value,                                                     \
                  "the value-array element type " #Type " has no ArrayElementConversion");
#include "datamodel/core/PropertyKinds.def"
#undef LUMAREK_PROPERTY_KIND
#undef LUMAREK_PROPERTY_KIND_NAMED
#undef LUMAREK_VALUE_ARRAY_ELEMENT

} // namespace LumarekDataModel
