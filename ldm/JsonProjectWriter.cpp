#include "ldm/JsonProjectWriter.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>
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


template <class Integer>
void appendNumber(std::string& out, Integer value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

std::string objectFileText(const std::string& objectText)
{
    return kObjectFileStart + objectText + kObjectFileEnd;
}

void appendTabs(std::string& out, int level) { out.append(static_cast<std::size_t>(level), '\t'); }

void appendEntry(std::string& out, const char* id, std::size_t idSize, const std::string& typeName, int level)
{
    out += "{\n";
    appendTabs(out, level + 1);
    out += "\"id\": ";
    appendQuotedJsonString(out, id, idSize);
    out += ",\n";
    appendTabs(out, level + 1);
    out += "\"type\": ";
    appendQuotedJsonString(out, typeName);
    out += '\n';
    appendTabs(out, level);
    out += '}';
}

// Laid out as appendJson lays out {"data": entries}: one array of entries, or the last entry
// alone for a single relationship.
template <class Received>
void appendReceived(std::string& out, const Received& received, int level)
{
    out += "{\n";
    appendTabs(out, level + 1);
    out += "\"data\": ";
    const int dataLevel = level + 1;
    const auto& entries = received.entries;
    if (!received.isArray && !entries.empty()) {
        const auto& last = entries.back();
        appendEntry(out, received.ids.data() + last.idBegin, last.idSize, *last.typeName, dataLevel);
    } else if (entries.empty()) {
        out += "[]";
    } else {
        out += '[';
        bool first = true;
        for (const auto& entry : entries) {
            out += first ? "\n" : ",\n";
            first = false;
            appendTabs(out, dataLevel + 1);
            appendEntry(out, received.ids.data() + entry.idBegin, entry.idSize, *entry.typeName, dataLevel + 1);
        }
        out += '\n';
        appendTabs(out, dataLevel);
        out += ']';
    }
    out += '\n';
    appendTabs(out, level);
    out += '}';
}

template <class Relationships>
void appendRelationships(std::string& out, const Relationships& relationships, int level)
{
    if (relationships.empty()) {
        out += "{}";
        return;
    }
    out += '{';
    bool first = true;
    for (const auto& member : relationships) {
        out += first ? "\n" : ",\n";
        first = false;
        appendTabs(out, level + 1);
        appendQuotedJsonString(out, member.first);
        out += ": ";
        if (member.second.received != nullptr) {
            appendReceived(out, *member.second.received, level + 1);
        } else {
            appendJson(out, member.second.kept, level + 1);
        }
    }
    out += '\n';
    appendTabs(out, level);
    out += '}';
}

template <class Relationships>
std::string relationshipsFileText(const Relationships& relationships)
{
    std::string text = "{\n\t\"relationships\": ";
    appendRelationships(text, relationships, 1);
    text += "\n}\n";
    return text;
}

template <class Received>
Json::Value receivedJson(const Received& received)
{
    Json::Value entries(Json::arrayValue);
    for (const auto& entry : received.entries) {
        Json::Value& value = entries.append(Json::Value(Json::objectValue));
        value["id"] = std::string(received.ids, entry.idBegin, entry.idSize);
        value["type"] = *entry.typeName;
    }
    Json::Value member(Json::objectValue);
    if (received.isArray || entries.empty()) {
        member["data"] = std::move(entries);
    } else {
        member["data"] = std::move(entries[entries.size() - 1]);
    }
    return member;
}

// The relationships as one JSON value, for comparing them with what the folder holds.
template <class Relationships>
Json::Value toJson(const Relationships& relationships)
{
    Json::Value value(Json::objectValue);
    for (const auto& member : relationships) {
        value[member.first] = member.second.received != nullptr ? receivedJson(*member.second.received)
                                                                : member.second.kept;
    }
    return value;
}

bool isStringEqual(const Json::Value* value, const char* text, std::size_t size)
{
    const char* begin = nullptr;
    const char* end = nullptr;
    return value != nullptr && value->isString() && value->getString(&begin, &end) &&
           static_cast<std::size_t>(end - begin) == size && std::equal(begin, end, text);
}

bool isSameEntry(const Json::Value& held, const char* id, std::size_t idSize, const std::string& typeName)
{
    static const char idKey[] = "id";
    static const char typeKey[] = "type";
    return held.isObject() && held.size() == 2 && isStringEqual(held.find(idKey, idKey + 2), id, idSize) &&
           isStringEqual(held.find(typeKey, typeKey + 4), typeName.data(), typeName.size());
}

// Whether the held member is exactly {"data": what was received}.
template <class Received>
bool isSameAsReceived(const Json::Value& heldMember, const Received& received)
{
    static const char dataKey[] = "data";
    const Json::Value* data = heldMember.isObject() && heldMember.size() == 1
                                  ? heldMember.find(dataKey, dataKey + 4)
                                  : nullptr;
    if (data == nullptr) {
        return false;
    }
    const auto& entries = received.entries;
    if (!received.isArray && !entries.empty()) {
        const auto& last = entries.back();
        return isSameEntry(*data, received.ids.data() + last.idBegin, last.idSize, *last.typeName);
    }
    if (!data->isArray() || data->size() != entries.size()) {
        return false;
    }
    // Walked side by side: an index into a JSON array is a look-up of its own.
    auto held = data->begin();
    for (const auto& entry : entries) {
        if (!isSameEntry(*held, received.ids.data() + entry.idBegin, entry.idSize, *entry.typeName)) {
            return false;
        }
        ++held;
    }
    return true;
}

const Json::Value& nullJson()
{
    static const Json::Value value;
    return value;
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
    storedMarks_.clear();
    outcome_ = std::make_shared<bool>(false);
    rootFailed_ = false;
    // Taken now: what the objects delete while they write themselves was there when the save began.
    listing_ = mode_ == eFilePerObject ? held_->folderListing() : nullptr;
    return eOk;
}

int JsonProjectWriter::writeRoot(LumarekObject& root, MessageLog* messages, std::uint8_t dataFileFlag)
{
    const PropertyDescriptor none{nullptr, nullptr, nullptr, 0, ePropertyEnd, false, nullptr};
    // A removal met from here on keeps the files of what this root and the earlier ones still reach.
    saveRoots.push_back(&root);
    rootsWalked = false;
    const int code = guarded(messages, [&] {
        return root.write(none, *this, messages, 0, saveFlags_, LumarekUniqueId::Undefined(), &dataFileFlag);
    });
    if (code != eOk) {
        rootFailed_ = true;
    }
    return code;
}

const std::string& JsonProjectWriter::getFolder() const { return folder_; }

std::uint32_t JsonProjectWriter::getSaveFlags() const { return saveFlags_; }

EStorageMode JsonProjectWriter::getStorageMode() const { return mode_; }

JsonProjectWriter::PendingObject& JsonProjectWriter::pending(const std::string& id)
{
    // An object hands over its values one after another: the last one asked for is asked again.
    if (lastPending_ == nullptr || *lastPendingId_ != id) {
        const auto slot = objects_.try_emplace(id).first;
        lastPending_ = &slot->second;
        lastPendingId_ = &slot->first;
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
        fileOrder_.emplace_back(lastPendingId_, &target);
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
    ++relationship.calls;
    // An array emptied by removals sends the empty type with the undefined id: no entry.
    if (typeName.empty() && targetId.isUndefined()) {
        return eOk;
    }
    if (!isArray) {
        relationship.entries.clear();
        relationship.ids.clear();
    }
    const std::string& target = targetId.toString();
    relationship.entries.push_back({relationship.ids.size(), target.size(), &internTypeName(typeName)});
    relationship.ids += target;
    return eOk;
}

void JsonProjectWriter::relationshipAsStored(const LumarekUniqueId& ownerId, const std::string& propertyName,
                                             std::size_t entries)
{
    StoredMarks::Key& key = storedMarks_[ownerId.toString()].keys[toLowerCase(propertyName)];
    key.entries = entries;
    ++key.marks;
}

void JsonProjectWriter::relationshipLeftAsHeld(const LumarekUniqueId& ownerId, const std::string& /*propertyName*/)
{
    storedMarks_[ownerId.toString()].leftAsHeld = true;
}

std::shared_ptr<const bool> JsonProjectWriter::saveOutcome() const { return outcome_; }

bool JsonProjectWriter::receivedAsStored(const std::string& id,
                                         const std::map<std::string, PendingRelationship>& received) const
{
    const auto marks = storedMarks_.find(id);
    if (marks == storedMarks_.end() || marks->second.leftAsHeld) {
        return false;
    }
    // A key two members handed over (two objects under one id) is what neither read.
    for (const auto& key : received) {
        const auto marked = marks->second.keys.find(key.first);
        if (marked == marks->second.keys.end() || marked->second.marks != 1 ||
            marked->second.entries != key.second.calls) {
            return false;
        }
    }
    return true;
}

const std::string& JsonProjectWriter::internTypeName(const std::string& typeName)
{
    // The entries of one array mostly share their type.
    if (lastTypeName_ == nullptr || *lastTypeName_ != typeName) {
        lastTypeName_ = &*typeNames_.insert(typeName).first;
    }
    return *lastTypeName_;
}

JsonProjectWriter::PendingObject* JsonProjectWriter::valuesOf(const std::string& id)
{
    if (lastPending_ != nullptr && *lastPendingId_ == id) {
        return lastPending_;
    }
    if (lastSkipped_ != nullptr && *lastSkipped_ == id) {
        return nullptr;
    }
    for (std::string& skipped : recentSkips_) {
        if (skipped == id && !skipped.empty()) {
            lastSkipped_ = &skipped;
            return nullptr;
        }
    }
    return &pending(id);
}

void JsonProjectWriter::beginObjectValues(const LumarekUniqueId& objectId, bool fileWritten)
{
    const std::string& id = objectId.toString();
    if (fileWritten) {
        for (std::string& skipped : recentSkips_) {
            if (skipped == id) {
                skipped.clear();
            }
        }
        lastSkipped_ = nullptr;
        return;
    }
    // Only the objects whose file is written are laid out: what the others hand over is never read.
    // One that already handed over values keeps them. An object hands over its values while it
    // writes itself, so the most recent ones are enough to remember: one forgotten keeps its values
    // as any object does.
    if (id.empty() || (lastPending_ != nullptr && *lastPendingId_ == id) || objects_.count(id) != 0) {
        return;
    }
    std::string& slot = recentSkips_[nextSkip_];
    nextSkip_ = (nextSkip_ + 1) % recentSkips_.size();
    slot = id;
    lastSkipped_ = &slot;
}

int JsonProjectWriter::writeString(const LumarekUniqueId& objectId, const std::string& name, const std::string& text)
{
    if (PendingObject* target = valuesOf(objectId.toString())) {
        target->attributes.setTextWith(name, [&](std::string& out) { appendQuotedJsonString(out, text); });
    }
    return eOk;
}

int JsonProjectWriter::writeEnum(const LumarekUniqueId& objectId, const std::string& name, const LumarekEnum& value)
{
    if (PendingObject* target = valuesOf(objectId.toString())) {
        target->attributes.setTextWith(name, [&](std::string& out) { appendQuotedJsonString(out, value.toString(true)); });
    }
    return eOk;
}

int JsonProjectWriter::writeBool(const LumarekUniqueId& objectId, const std::string& name, bool value)
{
    if (PendingObject* target = valuesOf(objectId.toString())) {
        target->attributes.setTextWith(name, [&](std::string& out) { out += value ? "true" : "false"; });
    }
    return eOk;
}

int JsonProjectWriter::writeInteger(const LumarekUniqueId& objectId, const std::string& name, std::int64_t value)
{
    if (PendingObject* target = valuesOf(objectId.toString())) {
        target->attributes.setTextWith(name, [&](std::string& out) { appendNumber(out, value); });
    }
    return eOk;
}

int JsonProjectWriter::writeUnsigned(const LumarekUniqueId& objectId, const std::string& name, std::uint64_t value)
{
    if (PendingObject* target = valuesOf(objectId.toString())) {
        target->attributes.setTextWith(name, [&](std::string& out) { appendNumber(out, value); });
    }
    return eOk;
}

int JsonProjectWriter::writeDouble(const LumarekUniqueId& objectId, const std::string& name, double value)
{
    if (PendingObject* target = valuesOf(objectId.toString())) {
        target->attributes.setTextWith(name, [&](std::string& out) { appendJsonDouble(out, value); });
    }
    return eOk;
}

int JsonProjectWriter::writeFloat(const LumarekUniqueId& objectId, const std::string& name, float value)
{
    if (PendingObject* target = valuesOf(objectId.toString())) {
        target->attributes.setTextWith(name, [&](std::string& out) { appendJsonDouble(out, static_cast<double>(value)); });
    }
    return eOk;
}

int JsonProjectWriter::writeJson(const LumarekUniqueId& objectId, const std::string& name, const LumarekJson& value)
{
    if (PendingObject* target = valuesOf(objectId.toString())) {
        target->attributes.setTextWith(
            name, [&](std::string& out) { appendJson(out, *value.getValue(), kAttributeValueLevel); });
    }
    return eOk;
}

int JsonProjectWriter::writeArrayText(const LumarekUniqueId& ownerId, const std::string& name,
                                      const std::string& jsonText)
{
    if (PendingObject* target = valuesOf(ownerId.toString())) {
        target->attributes.setText(name, jsonText);
    }
    return eOk;
}

int JsonProjectWriter::writeDataFileAttribute(const LumarekUniqueId& objectId, const std::string& key,
                                              const std::string& text)
{
    if (PendingObject* target = valuesOf(objectId.toString())) {
        target->dataFileAttributes[key] = text;
    }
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
    if (held_ == nullptr || (mode_ == eSingleFile ? held_->jsonCache.empty() : !isListed(id, ".json"))) {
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

bool JsonProjectWriter::isListed(const std::string& id, const char* suffix) const
{
    // A new folder lists nothing: no name needs making.
    if (listing_ == nullptr || listing_->empty()) {
        return false;
    }
    const std::string name = id + suffix;
    const auto found = listing_->find(name);
    if (found == listing_->end()) {
        return false;
    }
    if (found->second) {
        return true;
    }
    // Another kind of entry counts when a stat finds it: a link is followed, so a dangling one is
    // left out, as a look-up of the name would find nothing there either.
    std::error_code ignored;
    const std::filesystem::path path = Ks::OS::toSystemPath(utf8ToWide(joinPath(folder_, name)));
    return !std::filesystem::is_symlink(path, ignored) || std::filesystem::exists(path, ignored);
}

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
    return isValidId(id, false, true) && isListed(id, ".json");
}

std::vector<JsonProjectWriter::Relationships::Member>::iterator
JsonProjectWriter::Relationships::lowerBound(const std::string& key)
{
    // Keys mostly come in order: the place is then at the end.
    if (members_.empty() || members_.back().first < key) {
        return members_.end();
    }
    return std::lower_bound(members_.begin(), members_.end(), key,
                            [](const Member& member, const std::string& wanted) { return member.first < wanted; });
}

JsonProjectWriter::RelationshipMember& JsonProjectWriter::Relationships::operator[](const std::string& key)
{
    const auto place = lowerBound(key);
    if (place != members_.end() && place->first == key) {
        return place->second;
    }
    return members_.insert(place, Member{key, RelationshipMember{}})->second;
}

void JsonProjectWriter::Relationships::erase(const std::string& key)
{
    const auto place = lowerBound(key);
    if (place != members_.end() && place->first == key) {
        members_.erase(place);
    }
}

JsonProjectWriter::Relationships JsonProjectWriter::mergedRelationships(const std::string& id,
                                                                       const PendingObject* object)
{
    Relationships merged;
    if (object != nullptr && object->keptRelationships.isObject()) {
        const Json::Value& kept = object->keptRelationships;
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            merged[it.name()].kept = *it;
        }
    }
    const Json::Value& heldObject = held(id);
    if (heldObject.isObject() && heldObject["relationships"].isObject()) {
        const Json::Value& heldRelationships = heldObject["relationships"];
        for (auto it = heldRelationships.begin(); it != heldRelationships.end(); ++it) {
            const std::string key = it.name();
            const Json::Value& heldMember = *it;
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
                for (auto field = heldMember.begin(); field != heldMember.end(); ++field) {
                    if (field.name() != "data") {
                        member[field.name()] = *field;
                    }
                }
                member["data"] = std::move(kept);
                merged[key].kept = std::move(member);
                continue;
            }
            if (data.isObject()) {
                const std::string target = stringMember(data, "id");
                if (target.empty() || !isPresent(target)) {
                    merged.erase(key);
                    continue;
                }
            }
            if (heldMember.isObject() && !heldMember.isMember("data")) {
                // Such a member has always been written back with a null "data".
                Json::Value member = heldMember;
                member["data"] = Json::Value();
                merged[key].kept = std::move(member);
                continue;
            }
            merged[key].kept = heldMember;
        }
    }
    const auto received = relationships_.find(id);
    if (received != relationships_.end()) {
        for (const auto& entry : received->second) {
            RelationshipMember& member = merged[entry.first];
            member.kept = Json::Value();
            member.received = &entry.second;
        }
    }
    return merged;
}

bool JsonProjectWriter::keepsHeldRelationships(const std::string& id, const Json::Value& heldRelationships,
                                               const std::map<std::string, PendingRelationship>& received)
{
    const auto object = objects_.find(id);
    if (!heldRelationships.isObject() ||
        (object != objects_.end() && !object->second.keptRelationships.isNull())) {
        return false;
    }
    std::size_t receivedKeys = 0;
    for (auto it = heldRelationships.begin(); it != heldRelationships.end(); ++it) {
        const Json::Value& heldMember = *it;
        const auto fresh = received.find(it.name());
        if (fresh != received.end()) {
            ++receivedKeys;
            if (!isSameAsReceived(heldMember, fresh->second)) {
                return false;
            }
            continue;
        }
        // A held key stays as it is when every object it leads to is still there.
        if (!heldMember.isObject()) {
            continue;
        }
        if (!heldMember.isMember("data")) {
            return false;
        }
        const Json::Value& data = heldMember["data"];
        if (data.isArray()) {
            for (const Json::Value& entry : data) {
                const std::string target = stringMember(entry, "id");
                if (target.empty() || !isPresent(target)) {
                    return false;
                }
            }
        } else if (data.isObject()) {
            const std::string target = stringMember(data, "id");
            if (target.empty() || !isPresent(target)) {
                return false;
            }
        }
    }
    return receivedKeys == received.size();
}

void JsonProjectWriter::renderObject(const std::string& id, PendingObject& object, const Relationships& relationships,
                                     int level, std::string& out)
{
    // Each object is rendered once per save: what it handed over moves into the text, which is
    // appended to out member by member.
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
        appendRelationships(out, relationships, level + 1);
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

int JsonProjectWriter::writeFiles(const std::vector<std::pair<std::string, std::string>>& files, MessageLog* messages)
{
    // Most of a large save's time is the system making each file, which other threads can do
    // meanwhile; a small save is written on this thread. What is reported, and in which order,
    // does not depend on it.
    constexpr std::size_t kFilesPerThread = 256;
    constexpr std::size_t kMostThreads = 4;
    const std::size_t hardware = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    const std::size_t threads = std::min({kMostThreads, hardware, std::max<std::size_t>(1, files.size() / kFilesPerThread)});

    std::vector<char> written(files.size(), 0);
    std::atomic<std::size_t> next{0};
    std::exception_ptr escaped;
    std::atomic<bool> anyEscaped{false};
    const auto work = [&]() noexcept {
        try {
            for (std::size_t i = next++; i < files.size(); i = next++) {
                written[i] = Ks::OS::writeFileUtf8(joinPath(folder_, files[i].first), files[i].second) ? 1 : 0;
            }
        } catch (...) {
            // Only the first escape is kept; the other threads stop at their next file.
            if (!anyEscaped.exchange(true)) {
                escaped = std::current_exception();
            }
            next = files.size();
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break; // No further thread: the ones running and this one write the rest.
        }
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (escaped) {
        std::rethrow_exception(escaped);
    }

    int result = eOk;
    for (std::size_t i = 0; i < files.size(); ++i) {
        int code = eOk;
        if (written[i] != 0) {
            writtenFiles_.push_back(files[i].first);
        } else {
            const std::string path = joinPath(folder_, files[i].first);
            code = messages->addMessage(eErrorCannotSave, ("Cannot write file " + path).c_str(), ObjectRef{});
        }
        if (result == eOk) {
            result = code;
        }
    }
    return result;
}

int JsonProjectWriter::finish(MessageLog* messages)
{
    const int code = guarded(messages, [&] { return finishSave(messages); });
    if (outcome_ != nullptr) {
        *outcome_ = code == eOk && !rootFailed_;
        outcome_.reset();
    }
    storedMarks_.clear();
    // Nothing of this save is kept for the next one, also when it failed half way.
    objects_.clear();
    for (std::string& skipped : recentSkips_) {
        skipped.clear();
    }
    lastSkipped_ = nullptr;
    lastPending_ = nullptr;
    lastPendingId_ = nullptr;
    lastRelationship_ = nullptr;
    saveRoots.clear();
    rootsWalked = false;
    idsReachedFromRoots.clear();
    fileOrder_.clear();
    relationships_.clear();
    typeNames_.clear();
    lastTypeName_ = nullptr;
    heldCache_.clear();
    listing_ = nullptr;
    held_.reset();
    return code;
}

int JsonProjectWriter::finishSave(MessageLog* messages)
{
    // Everything is laid out before the first file is written, so that what the folder held is
    // read before it is replaced.
    std::vector<std::pair<std::string, std::string>> files;
    // Besides the objects that asked for their file, the kept objects written with their owners.
    std::unordered_set<std::string> keptWritten;
    const auto isWritten = [&](const std::string& id) {
        const auto object = objects_.find(id);
        return (object != objects_.end() && object->second.fileRequested) || keptWritten.count(id) != 0;
    };
    // The single file's objects are appended to its text as they are rendered.
    std::string project = "{\n\t\"data\": [";
    bool anyObject = false;
    const auto appendToProject = [&](const auto& render) {
        project += anyObject ? ",\n\t\t" : "\n\t\t";
        anyObject = true;
        render(project);
    };

    for (const auto& file : fileOrder_) {
        const std::string& id = *file.first;
        PendingObject& object = *file.second;
        const Relationships relationships = mergedRelationships(id, &object);
        if (mode_ == eSingleFile) {
            appendToProject([&](std::string& out) { renderObject(id, object, relationships, kObjectLevel, out); });
            continue;
        }
        // A relationships file beside the object file replaces its relationships on load.
        const bool besideFile = isListed(id, ".relationships.json");
        std::string besideText = besideFile ? relationshipsFileText(relationships) : std::string();
        std::string content;
        content.reserve(object.attributes.sizeHint() + 512);
        content += kObjectFileStart;
        renderObject(id, object, relationships, kObjectLevel, content);
        content += kObjectFileEnd;
        files.emplace_back(id + ".json", std::move(content));
        if (besideFile) {
            files.emplace_back(id + ".relationships.json", std::move(besideText));
        }
    }
    if (mode_ == eFilePerObject) {
        // In the order of their ids, as the files have always been written.
        std::vector<const decltype(relationships_)::value_type*> owners;
        for (const auto& owner : relationships_) {
            if (!isWritten(owner.first)) {
                owners.push_back(&owner);
            }
        }
        std::sort(owners.begin(), owners.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
        for (const auto* ownerEntry : owners) {
            const auto& owner = *ownerEntry;
            const std::string& id = owner.first;
            // Its members vouch that the folder holds what they handed over: nothing to read.
            if (receivedAsStored(id, owner.second) || held(id).isNull()) {
                continue;
            }
            const Json::Value& heldRelationships = held(id)["relationships"];
            if (keepsHeldRelationships(id, heldRelationships, owner.second)) {
                continue;
            }
            const auto object = objects_.find(id);
            const Relationships relationships =
                mergedRelationships(id, object != objects_.end() ? &object->second : nullptr);
            static const Json::Value noRelationships(Json::objectValue);
            const Json::Value& previous = heldRelationships.isObject() ? heldRelationships : noRelationships;
            if (toJson(relationships) != previous) {
                files.emplace_back(id + ".relationships.json", relationshipsFileText(relationships));
            }
        }
    }
    // The objects that unknown data leads to go back with their owners.
    for (const auto& file : fileOrder_) {
        for (const Json::Value& kept : file.second->keptObjects) {
            const std::string keptId = stringMember(kept, "id");
            if (!isValidId(keptId, false, true) || isWritten(keptId)) {
                continue;
            }
            keptWritten.insert(keptId);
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

    return writeFiles(files, messages);
}

} // namespace Ka::Ldm
