#include "datamodel/enums/LumarekEnum.h"

#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>

#include "datamodel/core/ValueConversions.h"

namespace LumarekDataModel {

namespace {

// Texts met by enumeration classes that do not know them, per class name in first-met order.
// Position i of class C's list is the value C::maxValue() + 1 + i. A deque never moves its
// elements when it grows, and texts are never removed, so a kept text lives for the process.
// Each class keeps at most kMaxUnknownNamesPerType texts: files from elsewhere must not grow the
// process without bound. Loads and saves run on different threads, hence the one mutex.
class UnknownNameRegistry {
public:
    // The position of text in the list of typeName, appended when new; -1 when the list is full.
    long keep(const std::string& typeName, const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        KeptNames& kept = lists_[typeName];
        const auto known = kept.positions.find(text);
        if (known != kept.positions.end())
            return static_cast<long>(known->second);
        if (kept.texts.size() >= LumarekEnum::kMaxUnknownNamesPerType)
            return -1;
        kept.texts.push_back(text);
        kept.positions.emplace(text, kept.texts.size() - 1);
        return static_cast<long>(kept.texts.size() - 1);
    }

    // The text at position of typeName's list, nullptr when there is none.
    const char* find(const std::string& typeName, std::size_t position) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto list = lists_.find(typeName);
        if (list == lists_.end() || position >= list->second.texts.size())
            return nullptr;
        return list->second.texts[position].c_str();
    }

private:
    struct KeptNames {
        std::deque<std::string> texts;
        std::unordered_map<std::string, std::size_t> positions;
    };
    mutable std::mutex mutex_;
    std::map<std::string, KeptNames> lists_;
};

UnknownNameRegistry& unknownNames()
{
    // Never destroyed: kept texts must stay readable by static objects destroyed at exit.
    static UnknownNameRegistry* const registry = new UnknownNameRegistry;
    return *registry;
}

const char kEmptyText[] = "";

} // namespace

const char* LumarekEnumInfo::nameOf(uint32_t number) const
{
    // Entries ascend, so a binary search finds a value in the banded classes too.
    std::size_t low = 0;
    std::size_t high = count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (entries[middle].value < number)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < count && entries[low].value == number)
        return entries[low].name;
    return nullptr;
}

LumarekEnumNameTable::LumarekEnumNameTable(const LumarekEnumInfo& info)
{
    entries_.reserve(info.count);
    for (std::size_t i = 0; i < info.count; ++i)
        entries_.push_back(Entry{toLowerCase(info.entries[i].name), info.entries[i].value});
}

bool LumarekEnumNameTable::find(const std::string& lowerName, uint32_t* value) const
{
    for (const Entry& entry : entries_) {
        if (entry.name.size() == lowerName.size() && entry.name == lowerName) {
            *value = entry.value;
            return true;
        }
    }
    return false;
}

const char* LumarekEnum::emptyText()
{
    return kEmptyText;
}

std::string LumarekEnum::stripScopePrefix(const char* text) const
{
    const char* colon = std::strchr(text, ':');
    if (colon != nullptr && colon[1] == ':')
        return std::string(colon + 2);
    // No scope, or a first colon that is not doubled: the whole text is the name, so that a
    // kept "A:b" is written back as "A:b".
    return std::string(text);
}

bool LumarekEnum::registerUnknownValue(const std::string& enumTypeName, const std::string& text, uint32_t* target)
{
    if (target == nullptr)
        return false;
    const long position = unknownNames().keep(enumTypeName, text);
    if (position < 0)
        return false;
    *target = static_cast<uint32_t>(maxValue()) + 1u + static_cast<uint32_t>(position);
    return true;
}

const char* LumarekEnum::getUnknownValueText(const std::string& enumTypeName, uint32_t number) const
{
    const int32_t position = static_cast<int32_t>(number - static_cast<uint32_t>(maxValue()) - 1u);
    if (position < 0)
        return kEmptyText;
    const char* text = unknownNames().find(enumTypeName, static_cast<std::size_t>(position));
    return text != nullptr ? text : kEmptyText;
}

const char* LumarekEnum::toStringWith(const LumarekEnumInfo& info, bool keepUnknown) const
{
    if (const char* name = info.nameOf(value))
        return name;
    if (!keepUnknown)
        return kEmptyText;
    return getUnknownValueText(info.typeName, value);
}

bool LumarekEnum::fromStringWith(const LumarekEnumInfo& info, const LumarekEnumNameTable& names, const char* text,
                                 bool keepUnknown)
{
    const std::string name = stripScopePrefix(text);
    const std::string lowerName = toLowerCase(name);
    value = info.resetValue;
    if (names.find(lowerName, &value))
        return true;
    if (!keepUnknown)
        return false;
    return registerUnknownValue(info.typeName, name, &value);
}

} // namespace LumarekDataModel
