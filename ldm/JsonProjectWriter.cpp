#include "ldm/JsonProjectWriter.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>

#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/MessageTexts.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/ValueConversions.h"
#include "datamodel/enums/LumarekEnum.h"
#include "ldm/writer/FileQueue.h"
#include "ldm/writer/ObjectText.h"

// The slots the data model calls while its objects write themselves: what each object hands over
// is kept by id until finish lays out the files (the steps of a save: writer/SaveSteps.cpp).
namespace Ka::Ldm {

using namespace LumarekDataModel;
using namespace JsonWriting;

namespace {

bool isKnownName(const std::vector<std::string>& known, const std::string& name)
{
    return std::find(known.begin(), known.end(), toLowerCase(name)) != known.end();
}

template <class Integer>
void appendNumber(std::string& out, Integer value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

} // namespace

JsonProjectWriter::JsonProjectWriter(std::string folder, EStorageMode mode, std::uint32_t saveFlags)
    : folder_(std::move(folder)), mode_(mode), saveFlags_(saveFlags)
{
}

JsonProjectWriter::~JsonProjectWriter() = default;

const std::string& JsonProjectWriter::getFolder() const { return folder_; }

std::uint32_t JsonProjectWriter::getSaveFlags() const { return saveFlags_; }

EStorageMode JsonProjectWriter::getStorageMode() const { return mode_; }

int JsonProjectWriter::writeObjectFile(LumarekUniqueObject& object, const std::string& typeName, MessageLog* messages)
{
    const std::string& id = object.getId().toString();
    // The id names the file: nothing but a plain id becomes a file name.
    const Record* known = recent_.lastPendingIf(id);
    if (known == nullptr) {
        known = records_.find(id);
    }
    if ((known == nullptr || !known->idChecked) && !isValidId(id, false, true)) {
        return messages->addMessage(eErrorInvalidObjectId, MessageTexts::invalidObjectId(id).c_str(),
                                    ObjectRef{id, typeName});
    }
    Record& record = recent_.pending(records_, id);
    record.idChecked = true;
    PendingObject& target = record.object;
    if (!target.fileRequested) {
        fileOrder_.push_back(&record);
    }
    target.fileRequested = true;
    target.typeName = &internTypeName(typeName);

    const Json::Value& forward = *object.forwardData.getValue();
    const Json::Value& forwardRelationships = *object.forwardRelationships.getValue();
    const bool keepsAny = !object.externalData.empty() || forward.isObject() || !forwardRelationships.isNull() ||
                          !object.forwardObjects.empty();
    ObjectExtras* extras = keepsAny ? &target.madeExtras() : target.extras.get();
    if (extras == nullptr) {
        return eOk;
    }
    extras->externalData = Json::Value();
    for (const auto& group : object.externalData) {
        Json::Value& entries = extras->externalData[group.first];
        entries = Json::Value(Json::objectValue);
        for (const auto& entry : group.second) {
            entries[entry.first] = entry.second;
        }
    }

    // What the object kept from a newer version, without what this version writes itself.
    extras->keptTopLevel = Json::Value();
    extras->keptAttributes = Json::Value();
    if (forward.isObject()) {
        const std::vector<std::string> known = object.getPropertyNames();
        static const char* const ownMembers[] = {"id", "type", "attributes", "relationships", "datafileattributes"};
        for (const std::string& name : forward.getMemberNames()) {
            const bool own = std::find(std::begin(ownMembers), std::end(ownMembers), name) != std::end(ownMembers);
            if (!own && !isKnownName(known, name)) {
                extras->keptTopLevel[name] = forward[name];
            }
        }
        const Json::Value& attributes = forward["attributes"];
        if (attributes.isObject()) {
            for (const std::string& name : attributes.getMemberNames()) {
                if (name != "ExternalData" && !isKnownName(known, name)) {
                    extras->keptAttributes[name] = attributes[name];
                }
            }
        }
    }
    extras->keptRelationships = forwardRelationships;
    extras->keptObjects.clear();
    for (const LumarekJson& kept : object.forwardObjects) {
        extras->keptObjects.push_back(*kept.getValue());
    }
    return eOk;
}

int JsonProjectWriter::writeRelationship(const LumarekUniqueId& ownerId, const std::string& propertyName,
                                         const std::string& typeName, const LumarekUniqueId& targetId, bool isArray,
                                         MessageLog* messages, bool /*incrementalEntry*/)
{
    const std::string& owner = ownerId.toString();
    // An object hands over the entries of all its members one after another: its record and its
    // fitness to name a file are those of the last call.
    Record* record = recent_.relationshipOwnerIf(owner);
    if (record == nullptr) {
        if (!isValidId(owner, false, true)) {
            return messages->addMessage(eErrorInvalidObjectId, MessageTexts::invalidObjectId(owner).c_str(),
                                        ObjectRef{owner, std::string()});
        }
        record = &recent_.recordOf(records_, owner);
        record->idChecked = true;
        recent_.newRelationshipOwner();
    }
    // An array hands over its entries one after another under one owner and name.
    PendingRelationship& relationship = recent_.relationshipOf(
        *record, propertyName, [this](const std::string& name) -> const std::string& { return relationshipKey(name); });
    relationship.isArray = isArray;
    ++relationship.calls;
    // An array emptied by removals sends the empty type with the undefined id: no entry.
    if (typeName.empty() && targetId.isUndefined()) {
        return eOk;
    }
    const std::string& target = targetId.toString();
    const auto index = static_cast<std::uint32_t>(entries_.entries.size());
    entries_.entries.push_back({entries_.ids.size(), target.size(), &internTypeName(typeName), kNoEntry});
    entries_.ids += target;
    // A single relationship keeps its last entry alone.
    if (!isArray || relationship.size == 0) {
        relationship.first = index;
        relationship.size = 0;
    } else {
        entries_.entries[relationship.last].next = index;
    }
    relationship.last = index;
    ++relationship.size;
    return eOk;
}

const std::string& JsonProjectWriter::relationshipKey(const std::string& propertyName)
{
    const auto known = keyOfName_.find(propertyName);
    if (known != keyOfName_.end()) {
        return *known->second;
    }
    const std::string* key = &*relationshipKeys_.insert(toLowerCase(propertyName)).first;
    keyOfName_.emplace(propertyName, key);
    return *key;
}

std::shared_ptr<const bool> JsonProjectWriter::saveOutcome() const { return outcome_; }

bool JsonProjectWriter::takesValuesOf(const LumarekUniqueId& objectId)
{
    return mode_ != eFilePerObject || valuesOf(objectId.toString()) != nullptr;
}

bool JsonProjectWriter::heldNoFileOf(const LumarekUniqueId& ownerId) const
{
    if (mode_ != eFilePerObject || listing_ == nullptr) {
        return false;
    }
    const std::string& id = ownerId.toString();
    return !isListed(id, ".json") && !isListed(id, ".relationships.json");
}

const std::string& JsonProjectWriter::internTypeName(const std::string& typeName)
{
    return recent_.internTypeName(typeNames_, typeName);
}

JsonWriting::PendingObject* JsonProjectWriter::valuesOf(const std::string& id)
{
    if (Record* last = recent_.lastPendingIf(id)) {
        return &last->object;
    }
    if (recent_.isSkipped(id)) {
        return nullptr;
    }
    return &recent_.pending(records_, id).object;
}

void JsonProjectWriter::beginObjectValues(const LumarekUniqueId& objectId, bool fileWritten)
{
    const std::string& id = objectId.toString();
    if (fileWritten) {
        recent_.unskip(id);
        return;
    }
    // Only the objects whose file is written are laid out: what the others hand over is never read.
    // One that already handed over values keeps them. An object hands over its values while it
    // writes itself, so the most recent ones are enough to remember: one forgotten keeps its values
    // as any object does.
    if (id.empty() || recent_.lastPendingIf(id) != nullptr) {
        return;
    }
    const Record* record = records_.find(id);
    if (record != nullptr && record->hasObject) {
        return;
    }
    recent_.skip(id);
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
        target->madeExtras().dataFileAttributes[key] = text;
    }
    return eOk;
}

// What an object kept from a newer version is taken from the object itself when its file is
// written: the announcement needs nothing kept.
void JsonProjectWriter::registerForwardDataObject(const LumarekUniqueId& /*objectId*/) {}

} // namespace Ka::Ldm
