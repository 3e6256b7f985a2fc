#pragma once

// The member functions of LumarekArray<T>. Included only by the translation units that instantiate
// the template for one element type.

#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>

#include "datamodel/containers/ContainerState.h"
#include "datamodel/containers/LumarekArray.h"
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

// Converts one JSON element; 0, or the conversion's code. Enumeration names this library does not
// know are kept by the enumeration.
template <class T>
int readArrayElement(const Json::Value& json, T& element)
{
    if constexpr (std::is_base_of<LumarekEnum, T>::value) {
        const JsonValueResult<std::string> text = readJsonValue<std::string>(json);
        if (text.code != eOk) {
            return text.code;
        }
        element.fromString(text.value.c_str(), true);
        return eOk;
    } else {
        using Read = std::conditional_t<std::is_same<T, std::int32_t>::value, int, T>;
        const JsonValueResult<Read> result = readJsonValue<Read>(json);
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
