#include "ldm/ProjectLoading.h"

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
    // objects sharing an id the first is kept.
    static const char idKey[] = "id";
    for (Json::Value& object : *data) {
        const Json::Value* idValue = object.isObject() ? object.find(idKey, idKey + sizeof idKey - 1) : nullptr;
        if (idValue == nullptr || !idValue->isString()) {
            continue;
        }
        const char* begin = nullptr;
        const char* end = nullptr;
        idValue->getString(&begin, &end);
        std::string id(begin, end);
        if (isValidId(id, false, true)) {
            const auto slot = context.jsonCache.try_emplace(std::move(id));
            if (slot.second) {
                slot.first->second.swap(object);
            }
        }
    }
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
