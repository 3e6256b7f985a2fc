#include "ldm/JsonProjectWriter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/MessageTexts.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/ValueConversions.h"
#include "datamodel/enums/LumarekEnum.h"
#include "ldm/ProjectLoading.h"
#include "platform/os/FileSystem.h"

namespace Ka::Ldm {

using namespace LumarekDataModel;

namespace {

bool isKnownName(const std::vector<std::string>& known, const std::string& name)
{
    return std::find(known.begin(), known.end(), toLowerCase(name)) != known.end();
}

constexpr const char* kObjectFileStart = "{\n\t\"data\": [\n\t\t";
constexpr const char* kObjectFileEnd = "\n\t]\n}\n";

// Every object is laid out at this depth, in an object file and in the single file alike; its
// attributes' values two below. Values are rendered as they are handed over.
constexpr int kObjectLevel = 2;
constexpr int kAttributeValueLevel = kObjectLevel + 2;

// A real number as the writer renders it: not-a-number is null.
std::string realText(double value) { return std::isnan(value) ? std::string("null") : formatJsonDouble(value); }

std::string objectFileText(const std::string& objectText)
{
    return kObjectFileStart + objectText + kObjectFileEnd;
}

std::string relationshipsFileText(const Json::Value& relationships)
{
    std::string text = "{\n\t\"relationships\": ";
    appendJson(text, relationships, 1);
    text += "\n}\n";
    return text;
}

const Json::Value& nullJson()
{
    static const Json::Value value;
    return value;
}

// The names in the folder that a stat finds: links are followed, so a dangling one is left out,
// as a look-up of the name would find nothing there either.
std::unordered_set<std::string> listFolder(const std::string& folder)
{
    std::unordered_set<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(Ks::OS::toSystemPath(utf8ToWide(folder)), error);
    for (const std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (!it->is_symlink(ignored) || std::filesystem::exists(it->path(), ignored)) {
            names.insert(it->path().filename().string());
        }
    }
    return names;
}

std::string stringMember(const Json::Value& object, const char* key)
{
    if (!object.isObject() || !object.isMember(key) || !object[key].isString()) {
        return std::string();
    }
    return object[key].asString();
}

} // namespace

JsonProjectWriter::JsonProjectWriter(std::string folder, EStorageMode mode, std::uint32_t saveFlags)
    : folder_(std::move(folder)), mode_(mode), saveFlags_(saveFlags)
{
}

JsonProjectWriter::~JsonProjectWriter() = default;

namespace {

// Nothing the target folder or the objects hold may end the caller: what escapes becomes a code.
template <typename Step>
int guarded(MessageLog* messages, Step step)
{
    try {
        return step();
    } catch (const std::exception& error) {
        return messages->addMessage(eErrorCannotSave, (std::string("Cannot save project: ") + error.what()).c_str(),
                                    ObjectRef{});
    }
}

} // namespace

int JsonProjectWriter::save(LumarekObject& root, MessageLog* messages, std::uint8_t dataFileFlag)
{
    int code = begin(messages);
    if (code == eOk) {
        code = writeRoot(root, messages, dataFileFlag);
    }
    const int finished = finish(messages);
    return code != eOk ? code : finished;
}

int JsonProjectWriter::begin(MessageLog* messages)
{
    return guarded(messages, [&] { return beginSave(messages); });
}

int JsonProjectWriter::beginSave(MessageLog* messages)
{
    if (folder_.empty() || !Ks::OS::createDirectories(utf8ToWide(folder_))) {
        return messages->addMessage(eErrorEmptyPath, ("Cannot create folder " + folder_).c_str(), ObjectRef{});
    }
    held_ = std::make_unique<LoadContext>();
    createLoadContext(folder_, mode_, *held_);
    heldCache_.clear();
    listing_ = listFolder(folder_);
    return eOk;
}

int JsonProjectWriter::writeRoot(LumarekObject& root, MessageLog* messages, std::uint8_t dataFileFlag)
{
    const PropertyDescriptor none{nullptr, nullptr, nullptr, 0, ePropertyEnd, false, nullptr};
    // A removal met from here on keeps the files of what this root and the earlier ones still reach.
    saveRoots.push_back(&root);
    rootsWalked = false;
    return guarded(messages, [&] {
        return root.write(none, *this, messages, 0, saveFlags_, LumarekUniqueId::Undefined(), &dataFileFlag);
    });
}

const std::string& JsonProjectWriter::getFolder() const { return folder_; }

std::uint32_t JsonProjectWriter::getSaveFlags() const { return saveFlags_; }

EStorageMode JsonProjectWriter::getStorageMode() const { return mode_; }

JsonProjectWriter::PendingObject& JsonProjectWriter::pending(const std::string& id)
{
    // An object hands over its values one after another: the last one asked for is asked again.
    if (lastPending_ == nullptr || lastPendingId_ != id) {
        lastPending_ = &objects_[id];
        lastPendingId_ = id;
    }
    return *lastPending_;
}

int JsonProjectWriter::writeObjectFile(LumarekUniqueObject& object, const std::string& typeName, MessageLog* messages)
{
    const std::string id = object.getId().toString();
    // The id names the file: nothing but a plain id becomes a file name.
    if (!isValidId(id, false, true)) {
        return messages->addMessage(eErrorInvalidObjectId, MessageTexts::invalidObjectId(id).c_str(),
                                    ObjectRef{id, typeName});
    }
    PendingObject& target = pending(id);
    if (!target.fileRequested) {
        fileOrder_.push_back(id);
    }
    target.fileRequested = true;
    target.typeName = typeName;

    target.externalData = Json::Value();
    for (const auto& group : object.externalData) {
        Json::Value& entries = target.externalData[group.first];
        entries = Json::Value(Json::objectValue);
        for (const auto& entry : group.second) {
            entries[entry.first] = entry.second;
        }
    }

    // What the object kept from a newer version, without what this version writes itself.
    target.keptTopLevel = Json::Value();
    target.keptAttributes = Json::Value();
    const Json::Value& forward = *object.forwardData.getValue();
    if (forward.isObject()) {
        const std::vector<std::string> known = object.getPropertyNames();
        static const char* const ownMembers[] = {"id", "type", "attributes", "relationships", "datafileattributes"};
        for (const std::string& name : forward.getMemberNames()) {
            const bool own = std::find(std::begin(ownMembers), std::end(ownMembers), name) != std::end(ownMembers);
            if (!own && !isKnownName(known, name)) {
                target.keptTopLevel[name] = forward[name];
            }
        }
        const Json::Value& attributes = forward["attributes"];
        if (attributes.isObject()) {
            for (const std::string& name : attributes.getMemberNames()) {
                if (name != "ExternalData" && !isKnownName(known, name)) {
                    target.keptAttributes[name] = attributes[name];
                }
            }
        }
    }
    target.keptRelationships = *object.forwardRelationships.getValue();
    target.keptObjects.clear();
    for (const LumarekJson& kept : object.forwardObjects) {
        target.keptObjects.push_back(*kept.getValue());
    }
    return eOk;
}

int JsonProjectWriter::writeRelationship(const LumarekUniqueId& ownerId, const std::string& propertyName,
                                         const std::string& typeName, const LumarekUniqueId& targetId, bool isArray,
                                         MessageLog* messages, bool /*incrementalEntry*/)
{
    const std::string& owner = ownerId.toString();
    if (!isValidId(owner, false, true)) {
        return messages->addMessage(eErrorInvalidObjectId, MessageTexts::invalidObjectId(owner).c_str(),
                                    ObjectRef{owner, std::string()});
    }
    // An array hands over its entries one after another under one owner and name.
    if (lastRelationship_ == nullptr || lastRelationshipOwner_ != owner || lastRelationshipName_ != propertyName) {
        lastRelationship_ = &relationships_[owner][toLowerCase(propertyName)];
        lastRelationshipOwner_ = owner;
        lastRelationshipName_ = propertyName;
    }
    PendingRelationship& relationship = *lastRelationship_;
    relationship.isArray = isArray;
    // An array emptied by removals sends the empty type with the undefined id: no entry.
    if (typeName.empty() && targetId.isUndefined()) {
        return eOk;
    }
    if (!isArray) {
        relationship.entries = Json::Value(Json::arrayValue);
    }
    Json::Value& entry = relationship.entries.append(Json::Value(Json::objectValue));
    entry["id"] = targetId.toString();
    entry["type"] = typeName;
    return eOk;
}

int JsonProjectWriter::writeString(const LumarekUniqueId& objectId, const std::string& name, const std::string& text)
{
    pending(objectId.toString()).attributes.setText(name, quoteJsonString(text));
    return eOk;
}

int JsonProjectWriter::writeEnum(const LumarekUniqueId& objectId, const std::string& name, const LumarekEnum& value)
{
    pending(objectId.toString()).attributes.setText(name, quoteJsonString(value.toString(true)));
    return eOk;
}

int JsonProjectWriter::writeBool(const LumarekUniqueId& objectId, const std::string& name, bool value)
{
    pending(objectId.toString()).attributes.setText(name, value ? "true" : "false");
    return eOk;
}

int JsonProjectWriter::writeInteger(const LumarekUniqueId& objectId, const std::string& name, std::int64_t value)
{
    pending(objectId.toString()).attributes.setText(name, std::to_string(value));
    return eOk;
}

int JsonProjectWriter::writeUnsigned(const LumarekUniqueId& objectId, const std::string& name, std::uint64_t value)
{
    pending(objectId.toString()).attributes.setText(name, std::to_string(value));
    return eOk;
}

int JsonProjectWriter::writeDouble(const LumarekUniqueId& objectId, const std::string& name, double value)
{
    pending(objectId.toString()).attributes.setText(name, realText(value));
    return eOk;
}

int JsonProjectWriter::writeFloat(const LumarekUniqueId& objectId, const std::string& name, float value)
{
    pending(objectId.toString()).attributes.setText(name, realText(static_cast<double>(value)));
    return eOk;
}

int JsonProjectWriter::writeJson(const LumarekUniqueId& objectId, const std::string& name, const LumarekJson& value)
{
    pending(objectId.toString()).attributes.setText(name, renderJson(*value.getValue(), kAttributeValueLevel));
    return eOk;
}

int JsonProjectWriter::writeArrayText(const LumarekUniqueId& ownerId, const std::string& name,
                                      const std::string& jsonText)
{
    pending(ownerId.toString()).attributes.setText(name, jsonText);
    return eOk;
}

int JsonProjectWriter::writeDataFileAttribute(const LumarekUniqueId& objectId, const std::string& key,
                                              const std::string& text)
{
    pending(objectId.toString()).dataFileAttributes[key] = text;
    return eOk;
}

void JsonProjectWriter::registerForwardDataObject(const LumarekUniqueId& objectId)
{
    forwardDataObjects_.insert(objectId.toString());
}

const Json::Value& JsonProjectWriter::held(const std::string& id)
{
    // An object whose file the folder does not list is not read: most objects of a save are new.
    // A single file that held no object holds none of them. Neither needs a place in the cache.
    if (held_ == nullptr || (mode_ == eSingleFile ? held_->jsonCache.empty() : !isListed(id + ".json"))) {
        return nullJson();
    }
    const auto cached = heldCache_.find(id);
    if (cached != heldCache_.end()) {
        return *cached->second;
    }
    const Json::Value* found = &nullJson();
    // Taken in place from the load context's cache: a copy of a large object would cost as much as
    // its parse.
    LumarekUniqueId lookup = LumarekUniqueId::Undefined();
    const Json::Value* stored = nullptr;
    if (lookup.assign(id) && held_->findObjectJson(lookup, stored) == eOk && stored != nullptr) {
        found = stored;
    }
    return *heldCache_.emplace(id, found).first->second;
}

bool JsonProjectWriter::isListed(const std::string& name) const { return listing_.count(name) != 0; }

bool JsonProjectWriter::isPresent(const std::string& id)
{
    const auto object = objects_.find(id);
    if (object != objects_.end() && object->second.fileRequested) {
        return true;
    }
    if (held_ == nullptr) {
        return false;
    }
    // Against the folder as listed: reading every object file to see that it is there would cost
    // a parse per entry.
    if (mode_ == eSingleFile) {
        return held_->jsonCache.count(id) != 0;
    }
    return isValidId(id, false, true) && isListed(id + ".json");
}

Json::Value JsonProjectWriter::mergedRelationships(const std::string& id)
{
    Json::Value merged(Json::objectValue);
    const auto object = objects_.find(id);
    if (object != objects_.end() && object->second.keptRelationships.isObject()) {
        for (const std::string& key : object->second.keptRelationships.getMemberNames()) {
            merged[key] = object->second.keptRelationships[key];
        }
    }
    const Json::Value& heldObject = held(id);
    if (heldObject.isObject() && heldObject["relationships"].isObject()) {
        const Json::Value& heldRelationships = heldObject["relationships"];
        for (const std::string& key : heldRelationships.getMemberNames()) {
            const Json::Value& heldMember = heldRelationships[key];
            const Json::Value& data = heldMember.isObject() ? heldMember["data"] : nullJson();
            // Entries whose object is gone from the folder would fail the next load.
            if (data.isArray()) {
                Json::Value kept(Json::arrayValue);
                for (const Json::Value& entry : data) {
                    const std::string target = stringMember(entry, "id");
                    if (!target.empty() && isPresent(target)) {
                        kept.append(entry);
                    }
                }
                // Every member but the entries is taken as held.
                Json::Value member(Json::objectValue);
                for (auto it = heldMember.begin(); it != heldMember.end(); ++it) {
                    if (it.name() != "data") {
                        member[it.name()] = *it;
                    }
                }
                member["data"] = std::move(kept);
                merged[key] = std::move(member);
                continue;
            }
            if (data.isObject()) {
                const std::string target = stringMember(data, "id");
                if (target.empty() || !isPresent(target)) {
                    merged.removeMember(key);
                    continue;
                }
            }
            if (heldMember.isObject() && !heldMember.isMember("data")) {
                // Such a member has always been written back with a null "data".
                Json::Value member = heldMember;
                member["data"] = Json::Value();
                merged[key] = std::move(member);
                continue;
            }
            merged[key] = heldMember;
        }
    }
    const auto received = relationships_.find(id);
    if (received != relationships_.end()) {
        // Each owner's relationships are merged once per save: the received entries move over.
        for (auto& entry : received->second) {
            Json::Value member(Json::objectValue);
            PendingRelationship& relationship = entry.second;
            if (relationship.isArray || relationship.entries.empty()) {
                member["data"] = std::move(relationship.entries);
            } else {
                member["data"] = std::move(relationship.entries[relationship.entries.size() - 1]);
            }
            relationship.entries = Json::Value(Json::arrayValue);
            merged[entry.first] = std::move(member);
        }
    }
    return merged;
}

void JsonProjectWriter::renderObject(const std::string& id, Json::Value&& relationships, int level, std::string& out)
{
    // Each object is rendered once per save: what it handed over moves into the text, which is
    // appended to out member by member.
    PendingObject& object = pending(id);
    JsonObjectText& attributes = object.attributes;
    if (object.keptAttributes.isObject()) {
        for (const std::string& name : object.keptAttributes.getMemberNames()) {
            if (!attributes.has(name)) {
                attributes.set(name, std::move(object.keptAttributes[name]));
            }
        }
    }
    if (object.externalData.isObject() && !object.externalData.empty()) {
        attributes.set("ExternalData", std::move(object.externalData));
    }

    bool first = true;
    const auto beginMember = [&](const std::string& name) {
        out += first ? "\n" : ",\n";
        first = false;
        out.append(static_cast<std::size_t>(level + 1), '\t');
        appendQuotedJsonString(out, name);
        out += ": ";
    };
    out += '{';
    if (object.keptTopLevel.isObject()) {
        for (auto it = object.keptTopLevel.begin(); it != object.keptTopLevel.end(); ++it) {
            beginMember(it.name());
            appendJson(out, *it, level + 1);
        }
    }
    beginMember("id");
    appendQuotedJsonString(out, id);
    beginMember("type");
    appendQuotedJsonString(out, object.typeName);
    beginMember("attributes");
    attributes.appendTo(out, level + 1);
    if (!relationships.empty()) {
        beginMember("relationships");
        appendJson(out, relationships, level + 1);
    }
    if (object.dataFileAttributes.isObject() && !object.dataFileAttributes.empty()) {
        beginMember("datafileattributes");
        appendJson(out, object.dataFileAttributes, level + 1);
    }
    out += '\n';
    out.append(static_cast<std::size_t>(level), '\t');
    out += '}';
    attributes = JsonObjectText();
}

int JsonProjectWriter::writeFile(const std::string& name, const std::string& content, MessageLog* messages)
{
    const std::string path = joinPath(folder_, name);
    if (!Ks::OS::writeFileUtf8(path, content)) {
        return messages->addMessage(eErrorCannotSave, ("Cannot write file " + path).c_str(), ObjectRef{});
    }
    writtenFiles_.push_back(name);
    return eOk;
}

int JsonProjectWriter::finish(MessageLog* messages)
{
    const int code = guarded(messages, [&] { return finishSave(messages); });
    // Nothing of this save is kept for the next one, also when it failed half way.
    objects_.clear();
    lastPending_ = nullptr;
    lastPendingId_.clear();
    lastRelationship_ = nullptr;
    saveRoots.clear();
    rootsWalked = false;
    idsReachedFromRoots.clear();
    fileOrder_.clear();
    relationships_.clear();
    heldCache_.clear();
    listing_.clear();
    held_.reset();
    return code;
}

int JsonProjectWriter::finishSave(MessageLog* messages)
{
    // Everything is laid out before the first file is written, so that what the folder held is
    // read before it is replaced.
    std::vector<std::pair<std::string, std::string>> files;
    std::unordered_set<std::string> written(fileOrder_.begin(), fileOrder_.end());
    // The single file's objects are appended to its text as they are rendered.
    std::string project = "{\n\t\"data\": [";
    bool anyObject = false;
    const auto appendToProject = [&](const auto& render) {
        project += anyObject ? ",\n\t\t" : "\n\t\t";
        anyObject = true;
        render(project);
    };

    for (const std::string& id : fileOrder_) {
        Json::Value relationships = mergedRelationships(id);
        if (mode_ == eSingleFile) {
            appendToProject([&](std::string& out) { renderObject(id, std::move(relationships), kObjectLevel, out); });
            continue;
        }
        // A relationships file beside the object file replaces its relationships on load.
        const bool besideFile = isListed(id + ".relationships.json");
        std::string besideText = besideFile ? relationshipsFileText(relationships) : std::string();
        std::string content = kObjectFileStart;
        renderObject(id, std::move(relationships), kObjectLevel, content);
        content += kObjectFileEnd;
        files.emplace_back(id + ".json", std::move(content));
        if (besideFile) {
            files.emplace_back(id + ".relationships.json", std::move(besideText));
        }
    }
    if (mode_ == eFilePerObject) {
        for (const auto& owner : relationships_) {
            const std::string& id = owner.first;
            if (written.count(id) != 0 || held(id).isNull()) {
                continue;
            }
            const Json::Value relationships = mergedRelationships(id);
            static const Json::Value noRelationships(Json::objectValue);
            const Json::Value& heldRelationships = held(id)["relationships"];
            const Json::Value& previous = heldRelationships.isObject() ? heldRelationships : noRelationships;
            if (relationships != previous) {
                files.emplace_back(id + ".relationships.json", relationshipsFileText(relationships));
            }
        }
    }
    // The objects that unknown data leads to go back with their owners.
    for (const std::string& id : fileOrder_) {
        for (const Json::Value& kept : pending(id).keptObjects) {
            const std::string keptId = stringMember(kept, "id");
            if (!isValidId(keptId, false, true) || written.count(keptId) != 0) {
                continue;
            }
            written.insert(keptId);
            if (mode_ == eSingleFile) {
                appendToProject([&](std::string& out) { appendJson(out, kept, kObjectLevel); });
            } else if (held(keptId) != kept) {
                files.emplace_back(keptId + ".json", objectFileText(renderJson(kept, kObjectLevel)));
            }
        }
    }
    if (mode_ == eSingleFile) {
        project += anyObject ? "\n\t]\n}\n" : "]\n}\n";
        files.emplace_back(kProjectFileName, std::move(project));
    }

    int result = eOk;
    for (const auto& file : files) {
        const int code = writeFile(file.first, file.second, messages);
        if (result == eOk) {
            result = code;
        }
    }
    return result;
}

} // namespace Ka::Ldm
