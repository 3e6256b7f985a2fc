#include "datamodel/enums/LumarekEnums.h"

#include <cstring>

namespace LumarekDataModel {

namespace {

constexpr bool ascending(const LumarekEnumEntry* entries, std::size_t count)
{
    for (std::size_t i = 1; i < count; ++i) {
        if (entries[i - 1].value >= entries[i].value)
            return false;
    }
    return true;
}

} // namespace

// Each class: its entry array, its info, and its operations as one-liners over the shared algorithms.
#define LUMAREK_ENUM(Name) constexpr LumarekEnumEntry k##Name##Entries[] = {
#define LUMAREK_ENUM_VALUE(number, ValueName) {number, #ValueName},
#define LUMAREK_ENUM_END(Name)                                                                     \
    }                                                                                              \
    ;                                                                                              \
    constexpr std::size_t k##Name##Count = sizeof(k##Name##Entries) / sizeof(k##Name##Entries[0]); \
    static_assert(ascending(k##Name##Entries, k##Name##Count), #Name " values must ascend");       \
    static_assert(k##Name##Entries[k##Name##Count - 1].value <= 0x7fffffffu, #Name " too large"); \
    constexpr LumarekEnumInfo k##Name##Info = {#Name, k##Name##Entries, k##Name##Count,             \
                                               k##Name##Entries[k##Name##Count - 1].value,        \
                                               k##Name##Entries[0].value};                        \
    Name::Name() : LumarekEnum(k##Name##Info.resetValue) {}                                        \
    const char* Name::toString(bool keepUnknown) const                                             \
    {                                                                                              \
        return toStringWith(k##Name##Info, keepUnknown);                                           \
    }                                                                                              \
    bool Name::fromString(const char* text, bool keepUnknown)                                      \
    {                                                                                              \
        static const LumarekEnumNameTable names(k##Name##Info);                                    \
        return fromStringWith(k##Name##Info, names, text, keepUnknown);                            \
    }                                                                                              \
    int Name::maxValue() const { return static_cast<int>(k##Name##Info.maxValue); }                \
    const char* Name::enumTypeName() const { return k##Name##Info.typeName; }                      \
    const char* Name::staticTypeName() { return k##Name##Info.typeName; }                          \
    const LumarekEnumInfo& Name::info() { return k##Name##Info; }

#include "datamodel/enums/EnumCatalogue.def"

#undef LUMAREK_ENUM
#undef LUMAREK_ENUM_VALUE
#undef LUMAREK_ENUM_END

namespace {

#define LUMAREK_ENUM(Name) &k##Name##Info,
#define LUMAREK_ENUM_VALUE(number, ValueName)
#define LUMAREK_ENUM_END(Name)
const LumarekEnumInfo* const kCatalogue[] = {
#include "datamodel/enums/EnumCatalogue.def"
};
#undef LUMAREK_ENUM
#undef LUMAREK_ENUM_VALUE
#undef LUMAREK_ENUM_END

} // namespace

const LumarekEnumInfo* const* lumarekEnumCatalogue(std::size_t* count)
{
    if (count != nullptr)
        *count = sizeof(kCatalogue) / sizeof(kCatalogue[0]);
    return kCatalogue;
}

const LumarekEnumInfo* findLumarekEnumInfo(const std::string& typeName)
{
    for (const LumarekEnumInfo* info : kCatalogue) {
        if (typeName == info->typeName)
            return info;
    }
    return nullptr;
}

} // namespace LumarekDataModel
