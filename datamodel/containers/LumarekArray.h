#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "datamodel/core/LumarekObject.h"

namespace LumarekDataModel {

// The member container of an inline list of plain values (numbers, flags, texts, ids, enumeration
// values), stored as one JSON array in the owner's attributes. It keeps a state of its own, which
// the owner's isModified consults.
//
// The member functions are defined in LumarekArrayImpl.h and instantiated once per element type, in a
// translation unit of its own.
template <class T>
class LumarekArray : public LumarekObject {
public:
    LumarekArray();
    LumarekArray(const LumarekArray& other);
    ~LumarekArray() override;

    // Equal to an array of the same element type with equal values in the same order (not-a-number
    // equals not-a-number); never equal to a container of another kind.
    bool isEqual(const LumarekObject& other, bool ignoreVersions, bool compareFileContents) const override;
    // Replaces the values with the JSON array's elements.
    int read(LoadContext& context, const LumarekJson& value, MessageLog* messages, const LoadOptions* options) override;
    // Hands the values to the writer as JSON array text.
    int write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages, int indentLevel,
              std::uint32_t saveFlags, const LumarekUniqueId& ownerId, const std::uint8_t* dataFileFlag) override;

    // The values as JSON array text, each on a line of its own indented by level + 3 TABs.
    std::string toJsonText(int level) const;

    // Changes that mark the array modified.
    void append(const T& value);
    void set(std::size_t index, const T& value);
    void clear();

    std::deque<T> values;
};

} // namespace LumarekDataModel
