#pragma once

// The member functions of LumarekArray<T>. Included only by the translation units that instantiate
// the template for one element type.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "datamodel/containers/ContainerState.h"
#include "datamodel/containers/LumarekArray.h"
#include "datamodel/containers/RelationshipLoading.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LoadOptions.h"
#include "datamodel/core/LumarekUniqueId.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/SaveContext.h"
#include "datamodel/core/ValueConversions.h"
#include "datamodel/enums/LumarekEnum.h"

namespace LumarekDataModel {

namespace detail {

template <class T>
bool sameArrayValue(const T& a, const T& b)
{
    if constexpr (std::is_floating_point<T>::value) {
        return a == b || (std::isnan(a) && std::isnan(b));
    } else {
        return a == b;
    }
}

// The JSON text of one element.
template <class T>
std::string arrayElementText(const T& value)
{
    if constexpr (std::is_base_of<LumarekEnum, T>::value) {
        return elementToJsonText(value);
    } else if constexpr (std::is_same<T, double>::value) {
        return formatJsonDouble(value);
    } else if constexpr (std::is_same<T, float>::value) {
        return formatJsonFloat(value);
    } else if constexpr (std::is_same<T, bool>::value) {
        return value ? "true" : "false";
    } else if constexpr (std::is_same<T, std::string>::value) {
        return quoteJsonString(value);
    } else if constexpr (std::is_same<T, LumarekUniqueId>::value) {
        return quoteJsonString(value.toString());
    } else {
        static_assert(std::is_integral<T>::value, "no JSON text for this element type");
        return std::to_string(value);
    }
}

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

// Converts one JSON element; 0, or the code of an element the type cannot hold. The kind is tested
// before the JSON library converts, so that no element makes it throw: -9974 for a text, an array or an
// object in a number array, -9975 for a number out of an integer type's range, -9995 for a flag, text
// or enumeration element of the wrong kind, -9978 for an id element that is not a valid id (a fresh id in
// its place would silently change a reference). Enumeration names this library does not know are kept
// by the enumeration.
template <class T>
int readArrayElement(const Json::Value& json, T& element)
{
    if constexpr (std::is_base_of<LumarekEnum, T>::value) {
        if (!hasText(json)) {
            return eErrorSyntax;
        }
        element.fromString(json.asString().c_str(), true);
        return eOk;
    } else if constexpr (std::is_same<T, LumarekUniqueId>::value) {
        if (!json.isString() && !json.isNull()) {
            return eErrorInvalidObjectId;
        }
        LumarekUniqueId id = LumarekUniqueId::Undefined();
        if (!id.assign(json.asString())) {
            return eErrorInvalidObjectId;
        }
        element = id;
        return eOk;
    } else if constexpr (std::is_same<T, bool>::value) {
        if (!json.isNull() && !json.isBool() && !json.isNumeric()) {
            return eErrorSyntax;
        }
        element = readJsonValue<bool>(json).value;
        return eOk;
    } else if constexpr (std::is_same<T, std::string>::value) {
        if (!hasText(json)) {
            return eErrorSyntax;
        }
        element = readJsonValue<std::string>(json).value;
        return eOk;
    } else if constexpr (std::is_integral<T>::value) {
        if (!json.isNull() && !json.isBool() && !json.isNumeric()) {
            return eErrorNotANumber;
        }
        if (!fitsInteger<T>(json)) {
            return eErrorIntegerValue;
        }
        using Read = std::conditional_t<std::is_same<T, std::int32_t>::value, int, T>;
        element = static_cast<T>(readJsonValue<Read>(json).value);
        return eOk;
    } else {
        const JsonValueResult<T> result = readJsonValue<T>(json);
        if (result.code == eOk) {
            element = result.value;
        }
        return result.code;
    }
}

} // namespace detail

template <class T>
LumarekArray<T>::LumarekArray() = default;

template <class T>
LumarekArray<T>::LumarekArray(const LumarekArray& other) = default;

template <class T>
LumarekArray<T>::~LumarekArray() = default;

template <class T>
bool LumarekArray<T>::isEqual(const LumarekObject& other, bool ignoreVersions, bool) const
{
    if (!LumarekObject::isEqual(other, ignoreVersions, false)) {
        return false;
    }
    const auto* array = dynamic_cast<const LumarekArray<T>*>(&other);
    if (array == nullptr || array->values.size() != values.size()) {
        return false;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!detail::sameArrayValue(values[i], array->values[i])) {
            return false;
        }
    }
    return true;
}

template <class T>
int LumarekArray<T>::read(LoadContext& context, const LumarekJson& value, MessageLog* /*messages*/,
                          const LoadOptions* options)
{
    values.clear();
    if (value.isArray()) {
        const Json::Value& elements = *value.getValue();
        for (Json::ArrayIndex i = 0; i < elements.size(); ++i) {
            T element{};
            const int code = detail::readArrayElement(elements[i], element);
            if (code != eOk) {
                return code;
            }
            values.push_back(element);
        }
    }
    detail::markRead(*this, context, *options);
    return eOk;
}

template <class T>
int LumarekArray<T>::write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* /*messages*/,
                           int indentLevel, std::uint32_t /*saveFlags*/, const LumarekUniqueId& ownerId,
                           const std::uint8_t* /*dataFileFlag*/)
{
    detail::markWritten(*this, context);
    context.writeArrayText(ownerId, descriptor.name, toJsonText(indentLevel));
    return eOk;
}

template <class T>
std::string LumarekArray<T>::toJsonText(int level) const
{
    if (values.empty()) {
        return "[]";
    }
    const std::string indent = makeIndent(level + 2);
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            text += ",";
        }
        text += "\n" + indent + "\t" + detail::arrayElementText(values[i]);
    }
    text += "\n" + indent + "]";
    return text;
}

template <class T>
void LumarekArray<T>::append(const T& value)
{
    setModified();
    values.push_back(value);
}

template <class T>
void LumarekArray<T>::set(std::size_t index, const T& value)
{
    setModified();
    values.at(index) = value;
}

template <class T>
void LumarekArray<T>::clear()
{
    setModified();
    values.clear();
}

} // namespace LumarekDataModel
