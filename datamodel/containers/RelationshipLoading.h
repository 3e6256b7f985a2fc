#pragma once

// What the relationship loaders of LumarekObjectsArray<T> and LumarekPtr<T> share: finding the
// member's relationship entry and turning one entry ("id", "type") into a created object of class T
// with its id and its JSON. The owner's relationships are taken by reference from the load context's
// cache, never copied: an owner with many entries is walked once per member, not duplicated.

#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>

#include <json/value.h>

#include "datamodel/core/DescriptorFacts.h"
#include "datamodel/core/ExternalBase.h"
#include "datamodel/core/TypeRegistry.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LoadOptions.h"
#include "datamodel/core/LumarekJson.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/MessageTexts.h"
#include "datamodel/core/PropertyDescriptor.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/ValueConversions.h"

namespace LumarekDataModel {
namespace detail {

// One related object ready to be read: created as the entry's class (or, for a class this library
// lacks, as T holding the stored data), with its id and its object JSON, which points into the load
// context's cache.
template <class T>
struct RelatedObject {
    std::shared_ptr<T> object;
    LumarekUniqueId id = LumarekUniqueId::Undefined();
    const Json::Value* json = nullptr;
};

// A value with a text of its own (a string, a number, a boolean or null).
inline bool hasText(const Json::Value& value)
{
    return !value.isArray() && !value.isObject();
}

// The text of a member that names an id or a type, when it has one.
inline bool memberText(const Json::Value& object, const char* key, std::string& text)
{
    const Json::Value* member = object.isObject() ? object.find(key, key + std::strlen(key)) : nullptr;
    if (member == nullptr || !hasText(*member)) {
        return false;
    }
    text = member->asString();
    return true;
}

// Finds the "data" of the owner's relationship entry for the member, under the member's key lower-cased. 0
// with data null when the owner has no entry for the member; 0 with data set when it has one; otherwise the
// code reported through report(code, text): eErrorReadFailed when the owner has no relationships,
// eErrorSyntax when they or the entry are of another kind than an object or the entry has no "data". data
// points into the context's cache.
template <class Report>
int findRelationshipData(LoadContext& context, const PropertyDescriptor& descriptor, const LumarekUniqueId& ownerId,
                         Report report, const Json::Value*& data)
{
    data = nullptr;
    const Json::Value& relationships = context.getRelationships(ownerId);
    if (relationships.isNull()) {
        return report(eErrorReadFailed, MessageTexts::cannotFindRelationships(ownerId.toString()));
    }
    if (!relationships.isObject()) {
        return report(eErrorSyntax, MessageTexts::incorrectRelationshipsSyntax(ownerId.toString()));
    }
    const std::string& key = descriptorFacts(descriptor).lowerName;
    const Json::Value* found = relationships.find(key.data(), key.data() + key.size());
    if (found == nullptr) {
        return eOk;
    }
    const Json::Value& member = *found;
    if (!member.isObject() || !member.isMember("data")) {
        return report(eErrorSyntax, MessageTexts::incorrectRelationshipsSyntax(ownerId.toString()));
    }
    data = &member["data"];
    return eOk;
}

// Whether a partial load leaves the object unread: every object when no types are listed.
inline bool skippedByPartialLoad(const LoadOptions& options, const LumarekObject& object)
{
    return options.partialLoad != 0 && (options.skippedTypes.empty() || isTypeListed(options.skippedTypes, &object));
}

// Gives an object made without an id the id its read will give it: the JSON's "id" where the read
// takes that (data files read none). Where the read keeps the id the object has, that is a new one,
// as for any object made.
inline void giveReadId(LumarekUniqueObject& object, const Json::Value& json)
{
    std::string text;
    const bool readsJsonId = dynamic_cast<const ExternalBase*>(&object) == nullptr && memberText(json, "id", text) &&
                             !text.empty() && isValidId(text, true, true);
    if (readsJsonId) {
        object.id.assign(text);
    } else {
        object.id = LumarekUniqueId();
    }
}

// The id the read of an object made for the JSON will give it, when that is known before the read:
// the JSON's "id" where the read takes that (data files read none, and keep the new id they have).
// An entry whose object would take an id an array already holds is dropped after its read: knowing
// it before saves reading it, and all it leads to, again.
inline bool predictedReadId(const LumarekUniqueObject& object, const Json::Value& json, LumarekUniqueId& id)
{
    std::string text;
    if (dynamic_cast<const ExternalBase*>(&object) != nullptr || !memberText(json, "id", text) || text.empty() ||
        !isValidId(text, true, true)) {
        return false;
    }
    return id.assign(text);
}

// Fills related from the entry. Returns 0 when it is ready, eWarningUnknownType when the entry is to
// be skipped, or the error code; every problem is reported through report(code, text).
template <class T, class Report>
int prepareRelatedObject(LoadContext& context, const std::string& idText, const std::string& typeText,
                         const LumarekUniqueId& ownerId, bool quoteTypeDoubly, Report report, RelatedObject<T>& related)
{
    if (!context.countMade()) {
        return report(eErrorLoadTooLarge, MessageTexts::loadTooLarge(idText, context.madeBound()));
    }
    // Made without an id of its own: it is given one below, once its JSON is found. An object that
    // fails before that is dropped.
    const LumarekUniqueId& noId = LumarekUniqueId::Undefined();
    std::shared_ptr<LumarekUniqueObject> created = TypeRegistry::createObject(typeText, noId);
    if (!created) {
        // A class this library lacks: keep its data with an object of the declared element type.
        created = TypeRegistry::createObject(T::staticTypeName(), noId);
        if (!created) {
            report(eWarningUnknownType, MessageTexts::unknownTypeSkipped(typeText, idText, ownerId.toString()));
            return eWarningUnknownType;
        }
        created->setLoadedTypeName(typeText);
        LumarekUniqueId unknownId;
        if (!unknownId.assign(idText)) {
            return report(eErrorInvalidObjectId, MessageTexts::invalidObjectId(idText));
        }
        const Json::Value* unknownJson = nullptr;
        const int code = context.findObjectJson(unknownId, unknownJson);
        if (code != eOk) {
            return report(code, MessageTexts::cannotGetObject(idText));
        }
        // What is kept is written back under the id the object takes from its JSON: a JSON that names
        // another object, or none, would give the kept data and relationships to an id whose files
        // they are not (a fresh one, or another object's, whose file the next save replaces).
        std::string ownText;
        memberText(*unknownJson, "id", ownText);
        if (dynamic_cast<const ExternalBase*>(created.get()) == nullptr && ownText != idText) {
            return report(eErrorObjectFileNotFound, MessageTexts::objectFileHoldsAnother(idText, ownText));
        }
        const LumarekObject* keeper = created.get();
        created->setForwardData(context.keepJson(*unknownJson, nullptr, keeper));
        const Json::Value& relationships = context.getRelationships(unknownId);
        created->setForwardRelationships(context.keepJson(*unknownJson, &relationships, keeper));
        created->setForwardObjects(collectForwardRelatedObjects(*created, context, LumarekJson::viewOf(relationships)));
        if (context.isOverBudget()) {
            return report(eErrorLoadTooLarge, MessageTexts::loadTooLarge(idText, context.madeBound()));
        }
        report(eInfoUnknownData, MessageTexts::unknownTypeLoadedAs(typeText, idText, T::staticTypeName(), ownerId.toString()));
    }
    related.object = std::dynamic_pointer_cast<T>(created);
    if (!related.object) {
        return report(eErrorTypeMismatch, quoteTypeDoubly ? MessageTexts::typeMismatchInPointer(typeText)
                                                          : MessageTexts::typeMismatchInArray(typeText));
    }
    if (!related.id.assign(idText)) {
        return report(eErrorInvalidObjectId, MessageTexts::invalidObjectId(idText));
    }
    const int code = context.findObjectJson(related.id, related.json);
    if (code != eOk) {
        return report(code, MessageTexts::cannotGetObject(idText));
    }
    giveReadId(*related.object, *related.json);
    return eOk;
}

} // namespace detail
} // namespace LumarekDataModel
