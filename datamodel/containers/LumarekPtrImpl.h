#pragma once

// The member functions of LumarekPtr<T>. Included only by the translation units that instantiate
// the template for one element type; T must be complete there.

#include <memory>
#include <string>
#include <utility>

#include "datamodel/core/TypeRegistry.h"
#include "datamodel/containers/ContainerState.h"
#include "datamodel/containers/FlatRelease.h"
#include "datamodel/containers/LumarekPtr.h"
#include "datamodel/containers/RelationshipLoading.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LoadOptions.h"
#include "datamodel/core/LumarekFileCleanupVisitor.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/MessageTexts.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/SaveContext.h"
#include "datamodel/core/ValueConversions.h"

namespace LumarekDataModel {

template <class T>
LumarekPtr<T>::LumarekPtr() = default;

template <class T>
LumarekPtr<T>::LumarekPtr(const LumarekPtr& other) = default;

template <class T>
LumarekPtr<T>::~LumarekPtr()
{
    std::shared_ptr<T> held[] = {std::move(target), std::move(savedTarget), std::move(removedTarget)};
    detail::releaseFlat(held);
}

template <class T>
bool LumarekPtr<T>::isEqual(const LumarekObject& other, bool ignoreVersions, bool) const
{
    const auto* pointer = dynamic_cast<const LumarekPtr<T>*>(&other);
    if (pointer == nullptr) {
        // A pointer equals the object it points to, but no container of another kind.
        const bool isUnique = dynamic_cast<const LumarekUniqueObject*>(&other) != nullptr;
        return target && isUnique && target->isEqual(other, ignoreVersions, false);
    }
    if (!target || !pointer->target) {
        return !target && !pointer->target;
    }
    return target->isEqual(*pointer->target, ignoreVersions, false);
}

template <class T>
bool LumarekPtr<T>::needsSave(std::uint32_t saveFlags) const
{
    return isModified() || LumarekObject::needsSave(saveFlags);
}

template <class T>
bool LumarekPtr<T>::isPtr() const
{
    return true;
}

template <class T>
int LumarekPtr<T>::read(LoadContext& context, const LumarekJson& value, MessageLog* messages, const LoadOptions* options)
{
    target.reset();
    storedEntries_.forget();
    // A null value says there is no target; anything else must name a class that is a T, or the
    // target would be lost without a word at the next save.
    if (!value.isNull()) {
        std::string typeName;
        detail::memberText(value.value(), "LumarekDerivedTemplateName", typeName);
        std::shared_ptr<T> created = std::dynamic_pointer_cast<T>(TypeRegistry::createObject(typeName));
        if (!created) {
            return reportMessage(messages, eErrorTypeMismatch, MessageTexts::typeMismatchInPointer(typeName));
        }
        target = created;
        const int code = target->read(context, value, messages, options);
        if (code != eOk) {
            return code;
        }
    }
    detail::markRead(*this, context, *options);
    return eOk;
}

template <class T>
int LumarekPtr<T>::write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages,
                         int indentLevel, std::uint32_t saveFlags, const LumarekUniqueId& ownerId,
                         const std::uint8_t* dataFileFlag)
{
    if (state == ePartiallyLoaded) {
        return eErrorProjectNotFullyLoaded;
    }
    // Taken before anything changes; what is recorded goes until this write has ended well.
    const bool mayBeStored = !removedTarget && detail::mayHoldStoredEntries(*this, context);
    StoredEntries stored = std::move(storedEntries_);
    storedEntries_.forget();
    std::shared_ptr<T> previouslySaved = std::exchange(savedTarget, target);
    if (removedTarget && (saveFlags & eSaveCheckFolder) == 0) {
        // What the current target reaches keeps its files: a target read twice under one id, or a
        // child the two targets share; so does what the rest of the project reaches.
        LoadOptions cleanup;
        cleanup.removeFiles = true;
        queueRemovedObjectFiles(removedTarget, cleanup, context, collectReachableIds({target.get()}),
                                [this, removed = removedTarget, saved = std::move(previouslySaved)] {
                                    removedTarget = removed;
                                    savedTarget = saved;
                                });
        removedTarget.reset();
    }
    const bool save = needsSave(saveFlags);
    bool handedOver = false;
    EntriesFingerprint fingerprint;
    fingerprint.add(ownerId.toString(), descriptor.name);
    if (target) {
        int code = target->write(descriptor, context, messages, indentLevel, saveFlags, ownerId, dataFileFlag);
        if (code != eOk) {
            return code;
        }
        const std::string typeName = target->storedTypeName();
        fingerprint.add(target->getId().toString(), typeName);
        if (save) {
            handedOver = true;
            const bool incremental = (saveFlags & eSaveIncremental) != 0 && state != eNew;
            code = context.writeRelationship(ownerId, descriptor.name, typeName, target->getId(), false,
                                             messages, incremental);
            if (code != eOk) {
                return code;
            }
            target->hasExtraRelationshipFiles = incremental;
        }
    }
    if (context.getStorageMode() == eFilePerObject) {
        // A target taken away hands over nothing: what the folder holds for the key stays, so only
        // an entry handed over is known to be stored.
        const bool asStored = mayBeStored && stored.matches(fingerprint.value(), context.getFolder());
        if (asStored) {
            context.relationshipAsStored(ownerId, descriptor.name, handedOver ? 1 : 0);
        } else if (!handedOver) {
            context.relationshipLeftAsHeld(ownerId, descriptor.name);
        }
        // Nothing handed over leaves the key as the folder holds it: known only when that was known
        // to be nothing, or when the folder held no file of the owner.
        if (handedOver || asStored || context.heldNoFileOf(ownerId)) {
            storedEntries_.recordWritten(fingerprint.value(), context.getFolder(), context.saveOutcome());
        }
    }
    detail::markWritten(*this, context);
    return eOk;
}

template <class T>
void LumarekPtr<T>::visitChildren(LumarekObjectVisitor& visitor, VisitPath& path)
{
    if (target) {
        target->accept(visitor, path);
    }
}

template <class T>
int LumarekPtr<T>::readRelationship(LoadContext& context, const PropertyDescriptor& descriptor,
                                    const LumarekUniqueId& ownerId, MessageLog* messages, const LoadOptions* options)
{
    auto report = [this, messages](int code, const std::string& text) { return reportMessage(messages, code, text); };
    storedEntries_.forget();
    const Json::Value* found = nullptr;
    const int foundCode = detail::findRelationshipData(context, descriptor, ownerId, report, found);
    if (foundCode != eOk) {
        return foundCode;
    }
    // Known only when the pointer ends up with what the folder names: its entry read, or no entry
    // and no target.
    EntriesFingerprint fingerprint;
    fingerprint.add(ownerId.toString(), descriptor.name);
    bool complete = options->partialLoad == 0 && context.getStorageMode() == eFilePerObject;
    if (found != nullptr) {
        const Json::Value& data = *found;
        const std::string owner = ownerId.toString();
        // A pointer's entry names one object: "data" is that object, not an array of them.
        if (data.isArray()) {
            return reportMessage(messages, eErrorSyntax, MessageTexts::incorrectRelationshipsSyntax(owner));
        }
        // An "id" or "type" without a text of its own is as good as none.
        std::string idText;
        std::string typeText;
        if (!detail::memberText(data, "id", idText) || !detail::memberText(data, "type", typeText)) {
            return reportMessage(messages, eErrorSyntax, MessageTexts::relationshipsDataMissingIdOrType(owner));
        }
        detail::RelatedObject<T> related;
        const int prepared =
            detail::prepareRelatedObject<T>(context, idText, typeText, ownerId, true, report, related);
        if (prepared != eOk) {
            return prepared;
        }
        fingerprint.add(idText, typeText);
        if (detail::skippedByPartialLoad(*options, *related.object)) {
            targetId = related.id;
            complete = false;
        } else {
            const int code = related.object->read(context, LumarekJson::viewOf(*related.json), messages, options);
            if (code != eOk && getMessageSeverity(code) == eError) {
                return code;
            }
            if (state != ePartiallyLoaded) {
                if (savedTarget) {
                    removedTarget = savedTarget;
                    savedTarget.reset();
                }
                target = related.object;
                setModified();
            } else {
                complete = false;
            }
            if (code != eOk) {
                return code;
            }
        }
    } else if (target) {
        complete = false;
    }
    savedTarget = target;
    setLoaded(options->partialLoad != 0);
    if (complete && !removedTarget) {
        storedEntries_.recordRead(fingerprint.value(), context.getFolder());
    }
    return eOk;
}

template <class T>
void LumarekPtr<T>::setTarget(std::shared_ptr<T> newTarget)
{
    if (savedTarget && savedTarget != newTarget) {
        removedTarget = savedTarget;
        savedTarget.reset();
    }
    target = std::move(newTarget);
    setModified();
}

template <class T>
int LumarekPtr<T>::reportMessage(MessageLog* messages, int code, const std::string& text)
{
    const char* name = target ? target->getTypeName() : T::staticTypeName();
    return LumarekObject::reportMessage(messages, code, text.c_str(), std::string("LumarekPtr<") + name + ">");
}

} // namespace LumarekDataModel
