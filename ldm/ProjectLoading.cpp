#include "ldm/ProjectLoading.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/LargeBlockAllocator.h"
#include "datamodel/core/MessageTexts.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/ValueConversions.h"
#include "ldm/ProjectFileParsing.h"
#include "platform/os/FileSystem.h"

namespace Ka::Ldm {

using namespace LumarekDataModel;

EStorageMode detectStorageMode(const std::string& folder)
{
    return fileExists(folder, kProjectFileName) ? eSingleFile : eFilePerObject;
}

namespace {

// An object of "data" as the cache takes it: by its id, found while the object is at hand.
struct CacheEntry {
    std::uint64_t prefix = 0; // the id's first eight bytes, the first byte highest
    const char* begin = nullptr;
    std::size_t size = 0;
    Json::Value* object = nullptr; // null: no object with a valid id
    std::size_t place = 0;         // in the objects' order
};

CacheEntry cacheEntryOf(Json::Value& object, std::size_t place)
{
    static const char idKey[] = "id";
    const Json::Value* idValue = object.isObject() ? object.find(idKey, idKey + sizeof idKey - 1) : nullptr;
    if (idValue == nullptr || !idValue->isString()) {
        return CacheEntry{};
    }
    CacheEntry entry;
    const char* end = nullptr;
    idValue->getString(&entry.begin, &end);
    entry.size = static_cast<std::size_t>(end - entry.begin);
    if (!isValidId(entry.begin, entry.size, false, true)) {
        return CacheEntry{};
    }
    for (std::size_t i = 0; i < 8; ++i) {
        entry.prefix = (entry.prefix << 8) | (i < entry.size ? static_cast<unsigned char>(entry.begin[i]) : 0u);
    }
    entry.object = &object;
    entry.place = place;
    return entry;
}

using CacheEntries = std::vector<CacheEntry, LargeBlockAllocator<CacheEntry>>;

// Puts the objects of the entries into the cache, each moved, not copied. Of objects sharing an id
// the first is kept. The objects are put in id order, each at the end of the map, so that no insert
// walks the tree. count: how many objects there are; shareStarts: where the objects each thread
// parsed begin, in the objects' order.
void moveIntoCache(CacheEntries& entries, std::size_t count, const std::vector<std::size_t>& shareStarts,
                   LoadContext& context)
{
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const CacheEntry& entry) { return entry.object == nullptr; }),
                  entries.end());
    // Stable: of equal ids the one standing first in the file stays first.
    std::stable_sort(entries.begin(), entries.end(), [](const CacheEntry& a, const CacheEntry& b) {
        if (a.prefix != b.prefix) {
            return a.prefix < b.prefix;
        }
        return std::string_view(a.begin, a.size) < std::string_view(b.begin, b.size);
    });
    auto& cache = context.jsonCache;
    std::vector<Json::Value*, LargeBlockAllocator<Json::Value*>> byPlace(count, nullptr);
    const CacheEntry* previous = nullptr;
    for (const CacheEntry& entry : entries) {
        if (previous != nullptr && previous->prefix == entry.prefix
            && std::string_view(previous->begin, previous->size) == std::string_view(entry.begin, entry.size)) {
            continue;
        }
        previous = &entry;
        const std::size_t before = cache.size();
        const auto slot = cache.emplace_hint(cache.end(), std::piecewise_construct,
                                             std::forward_as_tuple(entry.begin, entry.size), std::forward_as_tuple());
        if (cache.size() != before) {
            slot->second.swap(*entry.object);
            byPlace[entry.place] = &slot->second;
        }
    }
    context.indexCache();

    LoadContext::ValueList parsedOrder;
    parsedOrder.reserve(cache.size());
    std::vector<std::size_t> parsedShares;
    std::size_t share = 0;
    for (std::size_t i = 0; i < count; ++i) {
        while (share < shareStarts.size() && shareStarts[share] <= i) {
            parsedShares.push_back(parsedOrder.size());
            ++share;
        }
        if (byPlace[i] != nullptr) {
            parsedOrder.push_back(byPlace[i]);
        }
    }
    context.setParsedOrder(std::move(parsedOrder), std::move(parsedShares));
}

int fillLoadContext(const std::string& folder, EStorageMode mode, LoadContext& context)
{
    context = LoadContext(folder, mode);
    if (!context.isFolderUsable()) {
        return eErrorReadFailed;
    }
    if (mode != eSingleFile) {
        return eOk;
    }
    // Opened without following a link, then checked on the open file.
    std::string content;
    if (!context.openFolder().readFile(kProjectFileName, content)) {
        const bool absent = context.openFolder().entry(kProjectFileName) == Ks::OS::OpenFolder::Entry::eAbsent;
        return absent ? eErrorObjectFileNotFound : eErrorReadFailed;
    }
    // A large project shares its objects' parse out among threads; any text that way declines is
    // parsed whole, as a small one is.
    DataElementsParse elements;
    if (elements.find(content.data(), content.data() + content.size())) {
        DataElementsParse::Elements objects;
        std::vector<std::size_t> shareStarts;
        CacheEntries entries(elements.count());
        const bool parsed = elements.parse(objects, shareStarts, [&entries](std::size_t place, Json::Value& object) {
            entries[place] = cacheEntryOf(object, place);
        });
        if (parsed) {
            std::string().swap(content);
            moveIntoCache(entries, objects.size(), shareStarts, context);
            return eOk;
        }
    }
    auto file = parseJsonText(content.data(), content.data() + content.size());
    std::string().swap(content);
    if (file.first != eOk) {
        return eErrorSyntax;
    }
    Json::Value& root = file.second;
    static const char dataKey[] = "data";
    const Json::Value* found = root.isObject() ? root.find(dataKey, dataKey + sizeof dataKey - 1) : nullptr;
    if (found == nullptr || !found->isArray()) {
        return eErrorSyntax;
    }
    Json::Value& data = root[dataKey];
    // Only the objects with a valid id get an entry: a "data" of numbers or empty arrays, each
    // element a few bytes, would otherwise take an entry as large as the element's value.
    CacheEntries entries;
    for (Json::ArrayIndex i = 0; i < data.size(); ++i) {
        const CacheEntry entry = cacheEntryOf(data[i], i);
        if (entry.object != nullptr) {
            entries.push_back(entry);
        }
    }
    moveIntoCache(entries, data.size(), {0}, context);
    return eOk;
}

} // namespace

int createLoadContext(const std::string& folder, EStorageMode mode, LoadContext& context)
{
    try {
        return fillLoadContext(folder, mode, context);
    } catch (const Json::Exception&) {
        context = LoadContext(folder, mode);
        return eErrorSyntax;
    } catch (const std::exception&) {
        context = LoadContext(folder, mode);
        return eErrorReadFailed;
    }
}

int readObject(LoadContext& context, LumarekObject& object, const LumarekUniqueId& id, MessageLog* messages,
               const LoadOptions& options)
{
    const Json::Value* cached = nullptr;
    const int code = context.findObjectJson(id, cached);
    if (code != eOk && !context.isFolderUsable()) {
        return messages->addMessage(code, MessageTexts::pathNotUtf8(context.getFolder()).c_str(), ObjectRef{});
    }
    if (code != eOk) {
        return messages->addMessage(code, MessageTexts::cannotGetObject(id.toString()).c_str(),
                                    ObjectRef{id.toString(), std::string()});
    }
    // Nothing a file holds may end the caller: whatever escapes the read becomes a code.
    try {
        return object.read(context, LumarekJson::viewOf(*cached), messages, &options);
    } catch (const Json::Exception& error) {
        return messages->addMessage(eErrorSyntax, MessageTexts::malformedJson(id.toString(), error.what()).c_str(),
                                    ObjectRef{id.toString(), std::string()});
    } catch (const std::exception& error) {
        return messages->addMessage(eErrorReadFailed, MessageTexts::readFailed(id.toString(), error.what()).c_str(),
                                    ObjectRef{id.toString(), std::string()});
    }
}

} // namespace Ka::Ldm
