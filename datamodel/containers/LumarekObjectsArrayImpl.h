/*
 * Holds a list of shared element objects and carries it between a project's stored relationships,
 * inline JSON and memory. Loading a relationship first tries to read the entries on several
 * threads and otherwise reads them one by one; both ways keep the entries' order and one element
 * per id. Adding and removing note what changed, and the next write uses those notes to clean up
 * files and to choose how entries are written. A fingerprint of owner, member, ids and types links
 * a load or save to the next write, which can then tell that the stored entries still hold.
 */
#pragma once

// The member functions of LumarekObjectsArray<T>. Included only by the translation units that
// instantiate the template for one element type; T must be complete there.

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "datamodel/core/TypeRegistry.h"
#include "datamodel/containers/ContainerState.h"
#include "datamodel/containers/FlatRelease.h"
#include "datamodel/containers/LumarekObjectsArray.h"
#include "datamodel/containers/RelationshipLoading.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LoadLending.h"
#include "datamodel/core/LumarekFileCleanupVisitor.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/MessageTexts.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/SaveContext.h"
#include "datamodel/core/ValueConversions.h"

namespace LumarekDataModel {

template <class T>
LumarekObjectsArray<T>::LumarekObjectsArray() = default;

// The list's change count and indexedChanges_ are copied together, so an index that described the
// list still describes the copy.
template <class T>
LumarekObjectsArray<T>::LumarekObjectsArray(const LumarekObjectsArray& other) = default;

template <class T>
LumarekObjectsArray<T>::~LumarekObjectsArray()
{
    if (readShares_ > 1 && elements.size() >= ReadsAtOnce::kFrom) {
        // takeItems leaves the list empty, so the release of elements below finds nothing to do
        // after this. An object also named in addedObjects is freed when that list lets go of it.
        auto doomed = elements.takeItems();
        detail::releaseInShares(doomed, readShares_);
    }
    detail::releaseFlat(elements);
    detail::releaseFlat(addedObjects);
}

template <class T>
bool LumarekObjectsArray<T>::isEqual(const LumarekObject& other, bool ignoreVersions, bool) const
{
    if (!LumarekObject::isEqual(other, ignoreVersions, false)) {
        return false;
    }
    const auto* array = dynamic_cast<const LumarekObjectsArray<T>*>(&other);
    if (array == nullptr || array->elements.size() != elements.size()) {
        return false;
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // Elements are dereferenced unchecked, so the list must hold no null pointer; add and
        // readElement append an object only after its cast to T succeeded.
        if (!elements[i]->isEqual(*array->elements[i], ignoreVersions, false)) {
            return false;
        }
    }
    return true;
}

// A change to the list itself is enough, whatever the flags; otherwise the base class decides from
// them. In file-per-object storage, write uses this answer to decide whether the relationship
// entries are written.
template <class T>
bool LumarekObjectsArray<T>::needsSave(std::uint32_t saveFlags) const
{
    return isModified() || LumarekObject::needsSave(saveFlags);
}

template <class T>
bool LumarekObjectsArray<T>::isObjectsArray() const
{
    return true;
}

// The clone is shared by elements and addedObjects, and the caller's object stays out of the
// array. A refused object changes neither list nor marks the array modified.
template <class T>
std::int64_t LumarekObjectsArray<T>::add(const LumarekObject& object)
{
    std::shared_ptr<T> copy = std::dynamic_pointer_cast<T>(object.clone());
    // indexHasId comes last because it needs a non-null clone. It also brings the index up to
    // date, which the insertion below builds on.
    if (state == ePartiallyLoaded || !copy || indexHasId(copy->getId())) {
        return -1;
    }
    setModified();
    const auto index = static_cast<std::int64_t>(elements.size());
    elements.push_back(copy);
    addedObjects.push_back(copy);
    idIndex_.insert(copy->getId());
    // The push raised the change count, say from 7 to 8, but the index was given the new id as
    // well. Taking over the 8 keeps it valid; without this line each add would index the whole
    // list again.
    indexedChanges_ = elements.changeCount();
    return index;
}

template <class T>
bool LumarekObjectsArray<T>::indexHasId(const LumarekUniqueId& id)
{
    // Access through the non-const list counts as a change even when nothing is altered: a
    // range-for in write or visitChildren adds two, one for begin and one for end. The index is
    // then taken again at the next call.
    if (!indexed_ || indexedChanges_ != elements.changeCount()) {
        idIndex_.take(elements.items());
        indexedChanges_ = elements.changeCount();
        indexed_ = true;
    }
    // An id found is checked against the elements themselves: one may have been read again under
    // another id since it was indexed. The element indexed under it mostly still has it.
    return idIndex_.hashIndexed(id) && (idIndex_.holds(id) || containsId(id));
}

// With elements A, B, C and B added since the last write, removing B leaves A, C, drops B from
// addedObjects and puts it in removedObjects. The entry there keeps the object alive, with a copy
// of the options, until a write deals with its files.
template <class T>
bool LumarekObjectsArray<T>::remove(const LumarekUniqueId& id, const LoadOptions& options)
{
    const auto found = std::find_if(elements.begin(), elements.end(),
                                    [&id](const std::shared_ptr<T>& element) { return element->getId() == id; });
    if (found == elements.end()) {
        return false;
    }
    setModified();
    removedObjects.push_back({*found, options});
    addedObjects.erase(std::remove(addedObjects.begin(), addedObjects.end(), *found), addedObjects.end());
    // Must come last: found points into the list, and both statements above still read the element
    // through it.
    elements.erase(found);
    return true;
}

template <class T>
bool LumarekObjectsArray<T>::contains(const LumarekUniqueObject& object) const
{
    return containsId(object.getId());
}

// Goes through the whole list and asks each element until one matches, so it sees the ids as they
// are now. That is why indexHasId can fall back on it when the index and the elements disagree.
template <class T>
bool LumarekObjectsArray<T>::containsId(const LumarekUniqueId& id) const
{
    return std::any_of(elements.begin(), elements.end(),
                       [&id](const std::shared_ptr<T>& element) { return element->getId() == id; });
}

// Builds an index of the whole list for this one element. For a run of elements, read builds one
// index and passes it to the overload below for each of them.
template <class T>
int LumarekObjectsArray<T>::readElement(LoadContext& context, const LumarekJson& element, MessageLog* messages,
                                        const LoadOptions* options)
{
    ElementIdIndex ids;
    ids.take(elements.items(), 1);
    return readElement(context, element, messages, options, ids);
}

template <class T>
int LumarekObjectsArray<T>::readElement(LoadContext& context, const LumarekJson& element, MessageLog* messages,
                                        const LoadOptions* options, ElementIdIndex& ids)
{
    // A name that is no text (an array or an object) names no class, as null does.
    std::string typeName;
    // Only a missing member falls back to T's own type name; a member that is present without a
    // text does not.
    if (!detail::memberText(element.value(), "LumarekDerivedTemplateName", typeName) &&
        !element.isMember("LumarekDerivedTemplateName")) {
        typeName = T::staticTypeName();
    }
    std::shared_ptr<LumarekUniqueObject> object = TypeRegistry::createObject(typeName);
    if (!object) {
        return reportMessage(messages, eErrorCannotCreateObject, MessageTexts::cannotCreateObject(typeName));
    }
    // An element the array already holds would be read, with all it leads to, only to be dropped.
    LumarekUniqueId predicted = LumarekUniqueId::Undefined();
    // The cast is tested first so that an object of a wrong type is not passed over as a
    // duplicate: it goes on to the type mismatch report below. A duplicate counts as success.
    if (std::dynamic_pointer_cast<T>(object) && detail::predictedReadId(*object, element.value(), predicted) &&
        ids.holds(predicted)) {
        return eOk;
    }
    const int code = object->read(context, element, messages, options);
    std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(object);
    if (!typed) {
        // The mismatch code replaces whatever the read returned.
        return reportMessage(messages, eErrorTypeMismatch, MessageTexts::typeMismatchInArray(typeName));
    }
    // The index keeps the place of the element's own id, which the list keeps alive from here.
    if (ids.insert(typed->getId())) {
        elements.push_back(typed);
    }
    return code;
}

// Adds to what the list already holds rather than replacing it. A failing element does not stop
// the others: with codes eOk, a, eOk, b the result is b, the last one that is not eOk, and the
// array is then not marked read. A value that is no array adds nothing and counts as read.
template <class T>
int LumarekObjectsArray<T>::read(LoadContext& context, const LumarekJson& value, MessageLog* messages,
                                 const LoadOptions* options)
{
    int result = eOk;
    // The fingerprint stands for entries in a folder's relationships, which elements read inline
    // do not come from.
    storedEntries_.forget();
    if (value.isArray()) {
        const Json::Value& list = value.value();
        ElementIdIndex ids;
        ids.take(elements.items(), list.size());
        for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
            const int code = readElement(context, LumarekJson::viewOf(list[i]), messages, options, ids);
            if (code != eOk) {
                result = code;
            }
        }
    }
    if (result != eOk) {
        return result;
    }
    detail::markRead(*this, context, *options);
    return eOk;
}

template <class T>
int LumarekObjectsArray<T>::write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages,
                                  int /*indentLevel*/, std::uint32_t saveFlags, const LumarekUniqueId& ownerId,
                                  const std::uint8_t* dataFileFlag)
{
    // A partly loaded list lacks the elements a partial load skipped, so entries written from it
    // would leave them out. The refusal comes before any state is touched.
    if (state == ePartiallyLoaded) {
        return eErrorProjectNotFullyLoaded;
    }
    // Taken before anything changes; what is recorded goes until this write has ended well.
    const bool mayBeStored = addedObjects.empty() && removedObjects.empty() && detail::mayHoldStoredEntries(*this, context);
    StoredEntries stored = std::move(storedEntries_);
    // A moved-from object need not be empty, so the member is cleared explicitly.
    storedEntries_.forget();
    bool removalsDone = false;
    // With eSaveCheckFolder set, the removed objects stay listed for a later write and their files
    // are not queued.
    if (!removedObjects.empty() && (saveFlags & eSaveCheckFolder) == 0) {
        // What the remaining elements still reach keeps its files: an object read twice under one
        // id, or a child shared with an element that stays; so does what the rest of the project
        // reaches.
        std::vector<LumarekObject*> remaining;
        remaining.reserve(elements.size());
        for (const std::shared_ptr<T>& element : elements) {
            remaining.push_back(element.get());
        }
        const std::unordered_set<std::string> kept = collectReachableIds(remaining);
        for (RemovedObjectEntry& removed : removedObjects) {
            // The callback holds a copy of the entry because the clear below ends the references
            // into removedObjects. When run, it lists the object again for a later write, so the
            // array must still exist by then.
            queueRemovedObjectFiles(removed.object, removed.options, context, kept,
                                    [this, removed] { removedObjects.push_back(removed); });
        }
        removedObjects.clear();
        removalsDone = true;
    }
    const std::string name = descriptor.name;
    // In the other storage modes an entry is written for every element at each write, and no
    // fingerprint is kept.
    if (context.getStorageMode() != eFilePerObject) {
        for (const std::shared_ptr<T>& element : elements) {
            int code = element->write(descriptor, context, messages, 1, saveFlags, ownerId, dataFileFlag);
            if (code != eOk) {
                return code;
            }
            code = context.writeRelationship(ownerId, name, element->storedTypeName(), element->getId(), true, messages, false);
            if (code != eOk) {
                return code;
            }
        }
    } else {
        // Asked once, before the elements are written and the state is settled, so that all
        // entries and the steps after the loop follow the same answer.
        const bool save = needsSave(saveFlags);
        ElementIdIndex added;
        added.take(addedObjects);
        EntriesFingerprint fingerprint;
        // Owner and member name first, then id and type of each element in list order:
        // readRelationship adds them in the same sequence, without which the two fingerprints
        // could not match.
        fingerprint.add(ownerId.toString(), name);
        for (const std::shared_ptr<T>& element : elements) {
            int code = element->write(descriptor, context, messages, 1, saveFlags, ownerId, dataFileFlag);
            if (code != eOk) {
                return code;
            }
            const std::string typeName = element->storedTypeName();
            fingerprint.add(element->getId().toString(), typeName);
            // Skipped only after the fingerprint has taken the element in, as the comparison after
            // the loop needs all of them even when no entry is written.
            if (!save) {
                continue;
            }
            // In an incremental save of a loaded array of three elements, one of them just added,
            // that one is written as incremental and the other two are not, unless they still
            // carry the mark from an earlier save. A save without the flag writes all three in
            // full and so takes the mark off again.
            const bool incremental = (saveFlags & eSaveIncremental) != 0 && state != eNew &&
                                     (element->hasExtraRelationshipFiles || added.holds(element->getId()));
            code = context.writeRelationship(ownerId, name, typeName, element->getId(), true, messages,
                                             incremental);
            if (code != eOk) {
                return code;
            }
            // Set after the entry was written without an error, so a failed call leaves the
            // earlier mark in place.
            element->hasExtraRelationshipFiles = incremental;
        }
        if (removalsDone && save && elements.empty()) {
            // Lets the writer record that the relationship is now empty.
            const int code = context.writeRelationship(ownerId, name, "", LumarekUniqueId::Undefined(), true, messages, false);
            if (code != eOk) {
                return code;
            }
        }
        // Elements read again under other ids, or replaced in place, give another fingerprint.
        if (!removalsDone && mayBeStored && stored.matches(fingerprint.value(), context.getFolder())) {
            // The number is that of the entries handed over in the loop above: all of them when
            // saving, none when the loop skipped them.
            context.relationshipAsStored(ownerId, name, save ? elements.size() : 0);
        } else if (!save) {
            context.relationshipLeftAsHeld(ownerId, name);
        }
        // Nothing is recorded without a save, because no entries were handed to the writer.
        if (save) {
            storedEntries_.recordWritten(fingerprint.value(), context.getFolder(), context.saveOutcome());
        }
    }
    detail::markWritten(*this, context);
    // Reached only when every element and entry was written: after an error return the added
    // elements are still listed, and the next incremental save treats them as added.
    addedObjects.clear();
    return eOk;
}

// A visitor must not add or remove elements of this array during the visit, as that can invalidate
// the iterators of the loop.
template <class T>
void LumarekObjectsArray<T>::visitChildren(LumarekObjectVisitor& visitor, VisitPath& path)
{
    for (const std::shared_ptr<T>& element : elements) {
        element->accept(visitor, path);
    }
}

// Appends the elements named in the owner's entries, in their order, and marks the array loaded.
// An error from an entry ends the load at once without marking it; the elements read before it
// stay in the list.
template <class T>
int LumarekObjectsArray<T>::readRelationship(LoadContext& context, const PropertyDescriptor& descriptor,
                                             const LumarekUniqueId& ownerId, MessageLog* messages,
                                             const LoadOptions* options)
{
    auto report = [this, messages](int code, const std::string& text) { return reportMessage(messages, code, text); };
    const Json::Value* found = nullptr;
    const int code = detail::findRelationshipData(context, descriptor, ownerId, report, found);
    if (code != eOk) {
        return code;
    }
    // Known only when every stored entry becomes an element, in order, and nothing was there before.
    storedEntries_.forget();
    EntriesFingerprint fingerprint;
    fingerprint.add(ownerId.toString(), descriptor.name);
    // Decided before any element is appended, since an array filled by this load would no longer
    // look empty.
    const bool recordable = elements.empty() && options->partialLoad == 0 && context.getStorageMode() == eFilePerObject;
    // No data and no error means that the owner has no entries for this member: the array counts
    // as loaded with nothing added, and the fingerprint of owner and name alone is what a later
    // write of an empty list gives.
    if (found == nullptr) {
        setLoaded(options->partialLoad != 0);
        if (recordable) {
            storedEntries_.recordRead(fingerprint.value(), context.getFolder());
        }
        return eOk;
    }
    const Json::Value& data = *found;
    const std::string owner = ownerId.toString();
    if (!data.isArray()) {
        return reportMessage(messages, eErrorSyntax, MessageTexts::relationshipsDataNotArray(owner));
    }
    // Tried only for a full load into an empty array. On false nothing has changed, so the loop
    // below can start from the first entry.
    if (int result = eOk; elements.empty() && options->partialLoad == 0 &&
                          readAtOnce(context, data, ownerId, messages, options, result)) {
        return result;
    }
    ElementIdIndex ids;
    ids.take(elements.items(), data.size());
    // The codes of this run's reads other than 0, by element id: an entry naming an element already
    // held is not read again, and gives what its first read gave.
    std::unordered_map<std::string, int> readCodes;
    bool complete = recordable;
    int current = eOk;
    for (Json::ArrayIndex i = 0; i < data.size(); ++i) {
        const Json::Value& entry = data[i];
        // An "id" or "type" without a text of its own is as good as none.
        std::string idText;
        std::string typeText;
        if (!detail::memberText(entry, "id", idText) || !detail::memberText(entry, "type", typeText)) {
            return reportMessage(messages, eErrorSyntax, MessageTexts::relationshipsDataMissingIdOrType(owner));
        }
        detail::RelatedObject<T> related;
        const int prepared = detail::prepareRelatedObject<T>(context, idText, typeText, ownerId, false, report, related);
        // An entry of an unknown type is passed over and the load goes on. The folder then holds
        // an entry the list lacks, so the fingerprint must not be recorded. Other codes end the
        // load.
        if (prepared == eWarningUnknownType) {
            complete = false;
            continue;
        }
        if (prepared != eOk) {
            return prepared;
        }
        current = eOk;
        if (detail::skippedByPartialLoad(*options, *related.object)) {
            unloadedIds.push_back(related.id);
            complete = false;
            continue;
        }
        // For entries A, B, A where reading A gave a warning w, the third entry is not read and
        // gives w again from readCodes. The list ends up shorter than the data, which rules out
        // recording the fingerprint.
        if (ids.holds(related.object->getId())) {
            const auto earlier = readCodes.find(related.object->getId().toString());
            current = earlier != readCodes.end() ? earlier->second : eOk;
            complete = false;
            fingerprint.add(idText, typeText);
            unloadedIds.clear();
            continue;
        }
        current = related.object->read(context, LumarekJson::viewOf(*related.json), messages, options);
        if (getMessageSeverity(current) == eError) {
            return current;
        }
        // Only codes below error severity get here, and eOk is left out because a missing key
        // already stands for it.
        if (current != eOk) {
            readCodes[related.object->getId().toString()] = current;
        }
        // The read can change the object's id, so it may clash now although the check above
        // passed; the object is then dropped.
        if (ids.insert(related.object->getId())) {
            elements.push_back(related.object);
        } else {
            complete = false;
        }
        fingerprint.add(idText, typeText);
        unloadedIds.clear();
    }
    if (current == eOk) {
        setLoaded(options->partialLoad != 0);
        // The sizes are compared as well, so that the fingerprint stands for a list with exactly
        // one element per stored entry.
        if (complete && elements.size() == data.size()) {
            storedEntries_.recordRead(fingerprint.value(), context.getFolder());
        }
    }
    return current;
}

// Works in three steps: the threads read each entry into a slot of its own, the calling thread
// then checks that a read one by one would give the same list, and only then are the objects moved
// into the array. Until that last step the array's members are left alone, so each return of false
// lets the caller start over.
template <class T>
bool LumarekObjectsArray<T>::readAtOnce(LoadContext& context, const Json::Value& data, const LumarekUniqueId& ownerId,
                                        MessageLog* messages, const LoadOptions* options, int& result)
{
    const std::size_t count = data.size();
    ReadsAtOnce reads(context, count, messages);
    if (!reads.taken()) {
        return false;
    }
    struct Read {
        detail::RelatedObject<T> related;
        std::size_t idHash = 0;
        bool keptId = false;
        int code = eOk;
    };
    // Sized before the threads start and not resized afterwards: each call writes only the slot of
    // its own index, so the slots need no lock.
    std::vector<Read> made(count);
    // Whatever the array itself reports (a skipped or refused entry) names its first element's
    // type, known only in order: such a relationship is read one by one.
    std::atomic<bool> reported{false};
    const bool ran = reads.run([&](std::size_t i, LoadContext& lent, MessageLog* log) {
        auto report = [&reported](int code, const std::string&) {
            reported = true;
            return code;
        };
        const Json::Value& entry = data[static_cast<Json::ArrayIndex>(i)];
        std::string idText;
        std::string typeText;
        if (!detail::memberText(entry, "id", idText) || !detail::memberText(entry, "type", typeText)) {
            return report(eErrorSyntax, std::string());
        }
        Read& one = made[i];
        const int prepared = detail::prepareRelatedObject<T>(lent, idText, typeText, ownerId, false, report, one.related);
        if (prepared != eOk) {
            return prepared;
        }
        // A copy, not a reference, because the read on the next line may change the object's id.
        const LumarekUniqueId idBefore = one.related.object->getId();
        one.code = one.related.object->read(lent, LumarekJson::viewOf(*one.related.json), log, options);
        const std::string& idAfter = one.related.object->getId().toString();
        one.keptId = idAfter == idBefore.toString();
        one.idHash = std::hash<std::string_view>()(idAfter);
        return one.code;
    });
    // Must stand before the loop below, which dereferences the object of each slot.
    if (!ran || reported) {
        return false;
    }
    // Read one by one, an entry naming an element already held is left unread: no entry may, and
    // no element's read may change its id.
    HashedSlots<std::size_t> ids;
    ids.reset(count);
    for (std::size_t i = 0; i < count; ++i) {
        const LumarekUniqueId& id = made[i].related.object->getId();
        // Places are stored as index + 1 because find gives 0 for nothing found: entry 0 is kept
        // as 1 and leads back to made[0]. The ids themselves are compared because different ids
        // can share a hash.
        const auto sameId = [&made, &id](std::size_t place) { return made[place - 1].related.object->getId() == id; };
        if (!made[i].keptId || ids.find(made[i].idHash, sameId) != 0) {
            return false;
        }
        ids.add(made[i].idHash, i + 1);
    }
    // From here the result stands. No return of false may follow, since the caller would then read
    // the same entries again into a list already filled.
    reads.keep();
    // Remembered for the destructor, which releases the elements in as many shares.
    readShares_ = reads.shares();
    for (Read& one : made) {
        // The slots follow the order of the entries, whichever thread finished first, so the list
        // does too.
        elements.push_back(std::move(one.related.object));
    }
    unloadedIds.clear();
    // The loop in readRelationship also ends with the code of its last entry, so both ways of
    // reading report alike. The moves above took the objects but left the codes.
    const int current = made.back().code;
    if (current == eOk) {
        setLoaded(options->partialLoad != 0);
    }
    result = current;
    return true;
}

// Passes the base class's return value on, which the callers hand back as their own result. The
// name comes from the first element's actual type, so an array of T whose first element is of a
// derived class reports under the derived name.
template <class T>
int LumarekObjectsArray<T>::reportMessage(MessageLog* messages, int code, const std::string& text)
{
    const char* name = elements.empty() ? T::staticTypeName() : elements.front()->getTypeName();
    return LumarekObject::reportMessage(messages, code, text.c_str(), std::string("LumarekObjectsArray<") + name + ">");
}

} // namespace LumarekDataModel
