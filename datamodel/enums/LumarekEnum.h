#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace LumarekDataModel {

// One named value of an enumeration class, as the catalogue spells it.
struct LumarekEnumEntry {
    uint32_t value;
    const char* name;
};

// Everything that differs between two enumeration classes: the class name and its
// (value, name) table in ascending value order. The largest and the reset value follow from it.
struct LumarekEnumInfo {
    const char* typeName;
    const LumarekEnumEntry* entries;
    std::size_t count;
    uint32_t maxValue;   // largest named value
    uint32_t resetValue; // lowest named value: what fromString sets before its search

    // The PascalCase name of a named value, nullptr for any other value.
    const char* nameOf(uint32_t value) const;
};

// A class's names lower-cased, in table order: what fromString searches. Built once per class.
class LumarekEnumNameTable {
public:
    explicit LumarekEnumNameTable(const LumarekEnumInfo& info);
    // The value whose lower-cased name is exactly lowerName; false when none is.
    bool find(const std::string& lowerName, uint32_t* value) const;

private:
    struct Entry {
        std::string name;
        uint32_t value;
    };
    std::vector<Entry> entries_;
};

// Base of the data model's enumeration classes: one unsigned 32-bit value.
// A value above maxValue() stands for a name the class does not know, kept in the
// process-wide unknown-name registry so that it can be written back as it was read.
class LumarekEnum {
public:
    uint32_t value = 0;

    virtual ~LumarekEnum() = default;

    // The name of the value; for a kept unknown value, with keepUnknown, the kept text.
    // Anything else gives the empty text. The pointer stays valid for the whole process.
    virtual const char* toString(bool keepUnknown) const = 0;

    // Sets value from a name (any ASCII case, optional "Scope::" prefix). A miss leaves the
    // class's reset value and answers false, unless keepUnknown keeps the text (answer true).
    virtual bool fromString(const char* text, bool keepUnknown) = 0;

    virtual int maxValue() const { return 0; }

    // The enumeration class name ("SolveStateType"); the registry key of its kept texts.
    virtual const char* enumTypeName() const = 0;

    // The part of a text after a leading "Scope::"; a text with a single first colon is kept whole.
    std::string stripScopePrefix(const char* text) const;

    // Each class keeps at most this many unknown texts for the life of the process.
    static constexpr std::size_t kMaxUnknownNamesPerType = 10000;

    // Keeps text for the class enumTypeName, numbered from maxValue() + 1; the same text always
    // gets the same number. False (and nothing kept, the value unchanged) for a null value pointer
    // and for a new text once the class keeps kMaxUnknownNamesPerType texts.
    bool registerUnknownValue(const std::string& enumTypeName, const std::string& text, uint32_t* value);

    // The text kept for value in enumTypeName's list, or the empty text. Never changes the registry.
    const char* getUnknownValueText(const std::string& enumTypeName, uint32_t value) const;

    // The one shared empty text.
    static const char* emptyText();

protected:
    LumarekEnum() = default;
    explicit LumarekEnum(uint32_t initialValue) : value(initialValue) {}
    LumarekEnum(const LumarekEnum&) = default;
    // Protected so that one enumeration class cannot be assigned to another through the base.
    LumarekEnum& operator=(const LumarekEnum&) = default;

    // The shared algorithms every enumeration class runs over its own table.
    const char* toStringWith(const LumarekEnumInfo& info, bool keepUnknown) const;
    bool fromStringWith(const LumarekEnumInfo& info, const LumarekEnumNameTable& names, const char* text,
                        bool keepUnknown);
};

} // namespace LumarekDataModel
