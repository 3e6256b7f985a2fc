#include "datamodel/core/LoadContext.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <typeinfo>

#include <json/reader.h>

#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/ValueConversions.h"
#include "platform/os/FileSystem.h"

namespace LumarekDataModel {

namespace {

const Json::Value& nullValue()
{
    static const Json::Value value;
    return value;
}

// Reads an object file and its relationships file into one object JSON; no cache involved.
int loadObjectJson(const std::string& folder, const std::string& id, Json::Value& object)
{
    const std::string objectFile = id + ".json";
    if (!fileExists(folder, objectFile)) {
        return eErrorObjectFileNotFound;
    }
    auto file = readJsonFile(joinPath(folder, objectFile));
    if (file.first != eOk) {
        return eErrorReadFailed;
    }
    // Any other shape than {"data": [object, ...]} is a file we cannot use.
    const Json::Value& root = file.second;
    if (!root.isObject() || !root.isMember("data")) {
        return eErrorSyntax;
    }
    const Json::Value& data = root["data"];
    if (!data.isArray() || data.empty() || !data[0u].isObject()) {
        return eErrorSyntax;
    }
    object = data[0u];

    const std::string relationshipsFile = id + ".relationships.json";
    if (fileExists(folder, relationshipsFile)) {
        auto relationships = readJsonFile(joinPath(folder, relationshipsFile));
        if (relationships.first != eOk) {
            return eErrorReadFailed;
        }
        const Json::Value& rootValue = relationships.second;
        if (rootValue.isObject() && rootValue.isMember("relationships") && !rootValue["relationships"].isNull()) {
            object["relationships"] = rootValue["relationships"];
        }
    }
    // Relationships of any other kind than an object would be walked as if they were one.
    if (object.isMember("relationships") && !object["relationships"].isNull() && !object["relationships"].isObject()) {
        return eErrorSyntax;
    }
    return eOk;
}

bool isNonEmptyObject(const Json::Value& value)
{
    return value.isObject() && !value.empty();
}

// An object's own relationships are walked the first time it is collected only: walking them again
// for each further path to it would grow exponentially with the depth of shared objects.
void collectWalk(LoadContext& context, const Json::Value& relationships, std::vector<std::string>& path,
                 std::set<std::string>& expanded, std::vector<LumarekJson>& result)
{
    if (relationships.isNull()) {
        return;
    }
    const Json::Value& walked =
        relationships.isObject() && relationships.isMember("relationships") ? relationships["relationships"] : relationships;
    if (!isNonEmptyObject(walked)) {
        return;
    }
    for (const std::string& key : walked.getMemberNames()) {
        const Json::Value& member = walked[key];
        if (!member.isObject() || !member.isMember("data")) {
            continue;
        }
        const Json::Value& data = member["data"];
        std::vector<const Json::Value*> entries;
        if (data.isArray()) {
            for (const Json::Value& entry : data) {
                entries.push_back(&entry);
            }
        } else {
            entries.push_back(&data);
        }
        for (const Json::Value* entry : entries) {
            if (!entry->isObject()) {
                continue;
            }
            const Json::Value& idValue = (*entry)["id"];
            if (!idValue.isNull() && !idValue.isString()) {
                continue;
            }
            const std::string id = idValue.asString();
            if (!isValidId(id, true, true)) {
                continue;
            }
            // An entry leading back to an object on the walk's own path would never end.
            if (std::find(path.begin(), path.end(), id) != path.end()) {
                continue;
            }
            LumarekJson object;
            LumarekUniqueId lookup = LumarekUniqueId::Undefined();
            lookup.assign(id);
            if (context.getObjectJson(lookup, object) != eOk) {
                continue;
            }
            result.push_back(object);
            const Json::Value& own = *object.getValue();
            if (own.isObject() && own.isMember("relationships") && expanded.insert(id).second) {
                path.push_back(id);
                collectWalk(context, own["relationships"], path, expanded, result);
                path.pop_back();
            }
        }
    }
}

} // namespace

LoadContext::LoadContext(std::string folderText, EStorageMode mode) : folder(std::move(folderText)), storageMode(mode) {}

int LoadContext::getObjectJson(const LumarekUniqueId& id, LumarekJson& out)
{
    const Json::Value* cached = nullptr;
    const int code = findObjectJson(id, cached);
    if (code == eOk) {
        out = LumarekJson(*cached);
    }
    return code;
}

int LoadContext::findObjectJson(const LumarekUniqueId& id, const Json::Value*& out)
{
    const std::string& text = id.toString();
    if (text.empty()) {
        return eErrorUndefinedObjectId;
    }
    const auto cached = jsonCache.find(text);
    if (cached != jsonCache.end()) {
        out = &cached->second;
        return eOk;
    }
    if (storageMode == eSingleFile) {
        return eErrorObjectNotInProject;
    }
    // The id names the files read: it must be a plain id before anything is looked at.
    if (!isValidId(text, true, true)) {
        return eErrorInvalidObjectId;
    }
    Json::Value object;
    try {
        const int code = loadObjectJson(folder, text, object);
        if (code != eOk) {
            return code;
        }
    } catch (const Json::Exception&) {
        return eErrorSyntax;
    }
    const auto stored = jsonCache.emplace(text, std::move(object)).first;
    out = &stored->second;
    return eOk;
}

const Json::Value& LoadContext::getRelationships(const LumarekUniqueId& id)
{
    const Json::Value* cached = nullptr;
    if (findObjectJson(id, cached) != eOk) {
        return nullValue();
    }
    const Json::Value& object = *cached;
    if (!object.isObject() || !object.isMember("relationships")) {
        return nullValue();
    }
    return object["relationships"];
}

bool LoadContext::isOnLoadPath(const std::string& id) const
{
    return std::find(loadPath.begin(), loadPath.end(), id) != loadPath.end();
}

std::pair<int, Json::Value> readJsonFile(const std::string& path)
{
    std::string content;
    if (!Ks::OS::readFile(utf8ToWide(path), content)) {
        return {eErrorCannotLoad, Json::Value()};
    }
    std::istringstream stream(content);
    Json::CharReaderBuilder builder;
    Json::Value root;
    std::string errors;
    if (!Json::parseFromStream(builder, stream, &root, &errors)) {
        return {jsonParseErrorCode(errors), Json::Value()};
    }
    return {eOk, std::move(root)};
}

std::vector<LumarekJson> collectForwardRelatedObjects(LumarekObject& /*object*/, LoadContext& context,
                                                      const LumarekJson& relationships)
{
    std::vector<LumarekJson> result;
    std::vector<std::string> path;
    std::set<std::string> expanded;
    try {
        collectWalk(context, *relationships.getValue(), path, expanded, result);
    } catch (const Json::Exception&) {
        // A malformed entry ends the walk with what was gathered.
    }
    return result;
}

bool isTypeListed(const std::vector<const std::type_info*>& types, const LumarekObject* object)
{
    const std::type_info& type = typeid(*object);
    return std::any_of(types.begin(), types.end(), [&type](const std::type_info* listed) {
        return listed != nullptr && *listed == type;
    });
}

} // namespace LumarekDataModel
