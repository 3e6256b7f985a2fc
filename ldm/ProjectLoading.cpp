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

int createLoadContext(const std::string& folder, EStorageMode mode, LoadContext& context)
{
    context = LoadContext(folder, mode);
    if (mode != eSingleFile) {
        return eOk;
    }
    if (!fileExists(folder, kProjectFileName)) {
        return eErrorObjectFileNotFound;
    }
    auto file = readJsonFile(joinPath(folder, kProjectFileName));
    if (file.first != eOk) {
        return eErrorReadFailed;
    }
    const Json::Value& root = file.second;
    if (!root.isObject() || !root.isMember("data") || !root["data"].isArray()) {
        return eErrorSyntax;
    }
    for (const Json::Value& object : root["data"]) {
        if (!object.isObject() || !object.isMember("id") || !object["id"].isString()) {
            continue;
        }
        const std::string id = object["id"].asString();
        if (isValidId(id, false, true)) {
            context.jsonCache.emplace(id, object);
        }
    }
    return eOk;
}

int readObject(LoadContext& context, LumarekObject& object, const LumarekUniqueId& id, MessageLog* messages,
               const LoadOptions& options)
{
    LumarekJson json;
    const int code = context.getObjectJson(id, json);
    if (code != eOk) {
        return messages->addMessage(code, MessageTexts::cannotGetObject(id.toString()).c_str(),
                                    ObjectRef{id.toString(), std::string()});
    }
    return object.read(context, json, messages, &options);
}

} // namespace Ka::Ldm
