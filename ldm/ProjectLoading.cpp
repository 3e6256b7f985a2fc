#include "ldm/ProjectLoading.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <vector>

#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/MessageTexts.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/ValueConversions.h"

namespace Ka::Ldm {

using namespace LumarekDataModel;

EStorageMode detectStorageMode(const std::string& folder)
{
    return fileExists(folder, kProjectFileName) ? eSingleFile : eFilePerObject;
}

namespace {

int fillLoadContext(const std::string& folder, EStorageMode mode, LoadContext& context)
{
    context = LoadContext(folder, mode);
    if (mode != eSingleFile) {
        return eOk;
    }
    if (!fileExists(folder, kProjectFileName)) {
        return eErrorObjectFileNotFound;
    }
    const std::string path = joinPath(folder, kProjectFileName);
    if (!isRegularFileInFolder(path, folder)) {
        return eErrorReadFailed;
    }
    auto file = readJsonFile(path);
    if (file.first == eErrorCannotLoad) {
        return eErrorReadFailed;
    }
    if (file.first != eOk) {
        return eErrorSyntax;
    }
    Json::Value& root = file.second;
    static const char dataKey[] = "data";
    const Json::Value* found = root.isObject() ? root.find(dataKey, dataKey + sizeof dataKey - 1) : nullptr;
    if (found == nullptr || !found->isArray()) {
        return eErrorSyntax;
    }
    Json::Value* data = &root[dataKey];
    // The parsed file is dropped afterwards: each object is moved into the cache, not copied. Of
    // objects sharing an id the first is kept. The objects are put in id order, each at the end of
    // the map, so that no insert walks the tree.
    struct Entry {
        std::uint64_t prefix; // the id's first eight bytes, the first byte highest
        const char* begin;
        std::size_t size;
        Json::Value* object;
    };
    std::vector<Entry> entries;
    entries.reserve(data->size());
    static const char idKey[] = "id";
    for (Json::Value& object : *data) {
        const Json::Value* idValue = object.isObject() ? object.find(idKey, idKey + sizeof idKey - 1) : nullptr;
        if (idValue == nullptr || !idValue->isString()) {
            continue;
        }
        const char* begin = nullptr;
        const char* end = nullptr;
        idValue->getString(&begin, &end);
        const std::size_t size = static_cast<std::size_t>(end - begin);
        if (!isValidId(begin, size, false, true)) {
            continue;
        }
        std::uint64_t prefix = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            prefix = (prefix << 8) | (i < size ? static_cast<unsigned char>(begin[i]) : 0u);
        }
        entries.push_back(Entry{prefix, begin, size, &object});
    }
    // Stable: of equal ids the one standing first in the file stays first.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.prefix != b.prefix) {
            return a.prefix < b.prefix;
        }
        return std::string_view(a.begin, a.size) < std::string_view(b.begin, b.size);
    });
    auto& cache = context.jsonCache;
    const Entry* previous = nullptr;
    for (const Entry& entry : entries) {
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
        }
    }
    context.indexCache();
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
