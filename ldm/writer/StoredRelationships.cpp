#include "ldm/JsonProjectWriter.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/ValueConversions.h"
#include "ldm/ProjectLoading.h"
#include "platform/os/FileSystem.h"

// The merge of what the folder holds for an object, what the object kept from a newer version and
// what it received in this save, and the look-ups of the folder it takes.
namespace Ka::Ldm {

namespace JsonWriting {

namespace {

template <class Received, class Arena>
Json::Value receivedJson(const Received& received, const Arena& arena)
{
    Json::Value entries(Json::arrayValue);
    for (auto i = received.first; i != kNoEntry; i = arena.entries[i].next) {
        const auto& entry = arena.entries[i];
        Json::Value& value = entries.append(Json::Value(Json::objectValue));
        value["id"] = std::string(arena.ids, entry.idBegin, entry.idSize);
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

} // namespace

Json::Value toJson(const Relationships& relationships, const RelationshipEntries& entries)
{
    Json::Value value(Json::objectValue);
    for (const auto& member : relationships) {
        value[member.first] = member.second.received != nullptr ? receivedJson(*member.second.received, entries)
                                                                : member.second.kept;
    }
    return value;
}

bool isSameAsReceived(const Json::Value& heldMember, const PendingRelationship& received,
                      const RelationshipEntries& arena)
{
    static const char dataKey[] = "data";
    const Json::Value* data = heldMember.isObject() && heldMember.size() == 1
                                  ? heldMember.find(dataKey, dataKey + 4)
                                  : nullptr;
    if (data == nullptr) {
        return false;
    }
    if (!received.isArray && received.size != 0) {
        const auto& last = arena.entries[received.last];
        return isSameEntry(*data, arena.ids.data() + last.idBegin, last.idSize, *last.typeName);
    }
    if (!data->isArray() || data->size() != received.size) {
        return false;
    }
    // Walked side by side: an index into a JSON array is a look-up of its own.
    auto held = data->begin();
    for (auto i = received.first; i != kNoEntry; i = arena.entries[i].next) {
        const auto& entry = arena.entries[i];
        if (!isSameEntry(*held, arena.ids.data() + entry.idBegin, entry.idSize, *entry.typeName)) {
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

std::vector<Relationships::Member>::iterator Relationships::lowerBound(const std::string& key)
{
    // Keys mostly come in order: the place is then at the end.
    if (members_.empty() || members_.back().first < key) {
        return members_.end();
    }
    return std::lower_bound(members_.begin(), members_.end(), key,
                            [](const Member& member, const std::string& wanted) { return member.first < wanted; });
}

RelationshipMember& Relationships::operator[](const std::string& key)
{
    const auto place = lowerBound(key);
    if (place != members_.end() && place->first == key) {
        return place->second;
    }
    return members_.insert(place, Member{key, RelationshipMember{}})->second;
}

void Relationships::erase(const std::string& key)
{
    const auto place = lowerBound(key);
    if (place != members_.end() && place->first == key) {
        members_.erase(place);
    }
}

bool RelationshipsView::empty() const
{
    return merged != nullptr ? merged->empty() : received == nullptr || received->relationships.empty();
}

} // namespace JsonWriting

using namespace LumarekDataModel;
using namespace JsonWriting;

LoadContext* JsonProjectWriter::heldContext()
{
    if (heldDeferred_) {
        heldDeferred_ = false;
        held_ = std::make_unique<LoadContext>();
        createLoadContext(folder_, mode_, *held_);
    }
    return held_.get();
}

const Json::Value& JsonProjectWriter::held(const std::string& id)
{
    // An object whose file the folder does not list is not read: most objects of a save are new.
    // A single file that held no object holds none of them. Neither needs a place in the cache.
    if (heldContext() == nullptr || (mode_ == eSingleFile ? held_->jsonCache.empty() : !isListed(id, ".json"))) {
        return nullJson();
    }
    Record& record = records_.get(id);
    if (record.heldLooked) {
        return *record.held;
    }
    const Json::Value* found = &nullJson();
    // Taken in place from the load context's cache: a copy of a large object would cost as much as
    // its parse.
    LumarekUniqueId lookup = LumarekUniqueId::Undefined();
    const Json::Value* stored = nullptr;
    if (lookup.assign(id) && held_->findObjectJson(lookup, stored) == eOk && stored != nullptr) {
        found = stored;
    }
    record.heldLooked = true;
    record.held = found;
    return *found;
}

bool JsonProjectWriter::isListed(const std::string& id, const char* suffix) const
{
    // A new folder lists nothing: no name needs making.
    if (listing_ == nullptr || listing_->empty()) {
        return false;
    }
    // One text for every look-up of a save: a name of its own each would be a heap block each.
    std::string& name = listedName_;
    name.assign(id).append(suffix);
    bool isPlainRegularFile = false;
    if (!listing_->find(name, &isPlainRegularFile)) {
        return false;
    }
    if (isPlainRegularFile) {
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
    const Record* record = records_.find(id);
    if (record != nullptr && record->object.fileRequested) {
        return true;
    }
    if (heldContext() == nullptr) {
        return false;
    }
    // Against the folder as listed: reading every object file to see that it is there would cost
    // a parse per entry.
    if (mode_ == eSingleFile) {
        return held_->jsonCache.count(id) != 0;
    }
    return isValidId(id, false, true) && isListed(id, ".json");
}

Relationships JsonProjectWriter::mergedRelationships(const std::string& id, const Record* record)
{
    Relationships merged;
    const ObjectExtras* extras = record != nullptr ? record->object.extras.get() : nullptr;
    if (extras != nullptr && extras->keptRelationships.isObject()) {
        const Json::Value& kept = extras->keptRelationships;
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
    if (record != nullptr) {
        for (const auto& entry : record->relationships) {
            RelationshipMember& member = merged[*entry.first];
            member.kept = Json::Value();
            member.received = &entry.second;
        }
    }
    return merged;
}

bool JsonProjectWriter::isReceivedOnly(const std::string& id, const Record& record)
{
    if (record.object.extras != nullptr && record.object.extras->keptRelationships.isObject()) {
        return false;
    }
    const Json::Value& heldObject = held(id);
    return !heldObject.isObject() || !heldObject["relationships"].isObject();
}

bool JsonProjectWriter::keepsHeldRelationships(const Record& record, const Json::Value& heldRelationships)
{
    if (!heldRelationships.isObject() ||
        (record.hasObject && record.object.extras != nullptr && !record.object.extras->keptRelationships.isNull())) {
        return false;
    }
    std::size_t receivedKeys = 0;
    for (auto it = heldRelationships.begin(); it != heldRelationships.end(); ++it) {
        const Json::Value& heldMember = *it;
        const PendingRelationship* fresh = record.findRelationship(it.name());
        if (fresh != nullptr) {
            ++receivedKeys;
            if (!isSameAsReceived(heldMember, *fresh, entries_)) {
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
    return receivedKeys == record.relationships.size();
}

StoredMarks& JsonProjectWriter::marksOf(const LumarekUniqueId& ownerId)
{
    std::unique_ptr<StoredMarks>& marks = records_.get(ownerId.toString()).marks;
    if (marks == nullptr) {
        marks = std::make_unique<StoredMarks>();
    }
    return *marks;
}

void JsonProjectWriter::relationshipAsStored(const LumarekUniqueId& ownerId, const std::string& propertyName,
                                             std::size_t entries)
{
    StoredMarks::Key& key = marksOf(ownerId).keys[relationshipKey(propertyName)];
    key.entries = entries;
    ++key.marks;
}

void JsonProjectWriter::relationshipLeftAsHeld(const LumarekUniqueId& ownerId, const std::string& /*propertyName*/)
{
    marksOf(ownerId).leftAsHeld = true;
}

bool JsonProjectWriter::receivedAsStored(const Record& record) const
{
    const StoredMarks* marks = record.marks.get();
    if (marks == nullptr || marks->leftAsHeld) {
        return false;
    }
    // A key two members handed over (two objects under one id) is what neither read.
    for (const auto& key : record.relationships) {
        const auto marked = marks->keys.find(*key.first);
        if (marked == marks->keys.end() || marked->second.marks != 1 || marked->second.entries != key.second.calls) {
            return false;
        }
    }
    return true;
}

} // namespace Ka::Ldm
