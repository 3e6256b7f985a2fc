/*
 * Carries a list of plain values between its JSON array and memory. Reading empties the list and
 * fills it again through the conversion chosen by the element type; writing hands the text that
 * toJsonText builds to the save context. The methods that change the list mark the array modified
 * first, while reading and writing settle its state through the shared container helpers.
 */
#pragma once

// The member functions of LumarekArray<T>. Included only by the translation units that instantiate
// the template for one element type.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "datamodel/containers/ArrayElementConversion.h"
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

// Not-a-number is unequal to itself under ==, so without the second test an array holding one
// would differ from its own copy. Zero and minus zero count as equal.
template <class T>
bool sameArrayValue(const T& a, const T& b)
{
    if constexpr (std::is_floating_point<T>::value) {
        return a == b || (std::isnan(a) && std::isnan(b));
    } else {
        return a == b;
    }
}

template <class T>
std::string arrayElementText(const T& value)
{
    // Stops the build with a readable message when the element type has no conversion; toJsonText
    // comes here for types other than signed integers.
    static_assert(hasArrayElementConversion<T>::value, "no JSON conversion for this value-array element type");
    return ArrayElementConversion<T>::text(value);
}

template <class T>
int readArrayElement(const Json::Value& json, T& element)
{
    static_assert(hasArrayElementConversion<T>::value, "no JSON conversion for this value-array element type");
    return ArrayElementConversion<T>::read(json, element);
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
    // The cast gives null for a container of another kind or another element type. Equal sizes
    // must be settled here, as the loop below uses one index for both lists.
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

// JSON that is not an array leaves the list empty and still counts as read. An element that fails
// to convert ends the read with its code: the values before it stay in the list and the array is
// not marked read.
template <class T>
int LumarekArray<T>::read(LoadContext& context, const LumarekJson& value, MessageLog* /*messages*/,
                          const LoadOptions* options)
{
    values.clear();
    if (value.isArray()) {
        const Json::Value& elements = value.value();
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
    // The state is settled even when the context takes no values of this owner; the text, which
    // can be long, is then not built at all.
    detail::markWritten(*this, context);
    if (context.takesValuesOf(ownerId)) {
        context.writeArrayText(ownerId, descriptor.name, toJsonText(indentLevel));
    }
    return eOk;
}

// For level 1 and the values 5 and -7 the text is "[", then 5 and -7 on lines of their own after
// four TABs with a comma behind the 5, then "]" after three TABs. An empty list gives "[]" with no
// line break.
template <class T>
std::string LumarekArray<T>::toJsonText(int level) const
{
    if (values.empty()) {
        return "[]";
    }
    const std::string indent = makeIndent(level + 2);
    // Appended piece by piece: a large array makes no text per element beyond its own.
    const std::string beforeElement = "\n" + indent + "\t";
    std::string text = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += beforeElement;
        if constexpr (std::is_integral<T>::value && std::is_signed<T>::value) {
            // The digits std::to_string gives, without a text of their own.
            char digits[24];
            // to_chars writes no terminating zero, so the end it returns bounds the text. The
            // longest 64-bit value, -9223372036854775808, takes 20 of the 24 characters.
            text.append(digits, std::to_chars(digits, digits + sizeof digits, values[i]).ptr);
        } else {
            text += detail::arrayElementText(values[i]);
        }
    }
    text += '\n';
    text += indent;
    text += ']';
    return text;
}

template <class T>
void LumarekArray<T>::append(const T& value)
{
    setModified();
    values.push_back(value);
}

// The index must be below values.size(): at throws std::out_of_range otherwise, and the list does
// not grow here.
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
