#pragma once

// Every enumeration class of the data model. Each one is a LumarekEnum holding one number and
// is declared from its line block in EnumCatalogue.def. Per class Name:
//   Name()                    holds the class's reset value, its lowest named value (0 in all
//                             classes that name 0, 1 in the few that start at 1)
//   explicit Name(uint32_t)   holds exactly that number
//   Name::eValueName          the number of each named value (LoadType::eForce is 6)
//   toString, fromString, maxValue, enumTypeName   as in LumarekEnum
//   Name::staticTypeName()    the class name ("LoadType")
//   Name::info()              the class's (value, name) table

#include <cstddef>
#include <cstdint>
#include <string>

#include "datamodel/enums/LumarekEnum.h"

namespace LumarekDataModel {

#define LUMAREK_ENUM(Name)                                                                         \
    class Name final : public LumarekEnum {                                                        \
    public:                                                                                        \
        Name();                                                                                    \
        explicit Name(uint32_t initialValue) : LumarekEnum(initialValue) {}                        \
        const char* toString(bool keepUnknown) const override;                                     \
        bool fromString(const char* text, bool keepUnknown) override;                              \
        int maxValue() const override;                                                             \
        const char* enumTypeName() const override;                                                 \
        static const char* staticTypeName();                                                       \
        static const LumarekEnumInfo& info();                                                      \
        bool operator==(const Name& other) const { return value == other.value; }                  \
        bool operator!=(const Name& other) const { return value != other.value; }
#define LUMAREK_ENUM_VALUE(number, ValueName) static constexpr uint32_t e##ValueName = number;
#define LUMAREK_ENUM_END(Name)                                                                     \
    };

#include "datamodel/enums/EnumCatalogue.def"

#undef LUMAREK_ENUM
#undef LUMAREK_ENUM_VALUE
#undef LUMAREK_ENUM_END

// The tables of all enumeration classes, in catalogue order.
const LumarekEnumInfo* const* lumarekEnumCatalogue(std::size_t* count);

// The table of the class named exactly typeName ("LoadType"), nullptr when there is none.
const LumarekEnumInfo* findLumarekEnumInfo(const std::string& typeName);

} // namespace LumarekDataModel
