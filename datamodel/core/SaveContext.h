#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/LumarekJson.h"
#include "datamodel/core/LumarekUniqueId.h"
#include "datamodel/core/ObjectStates.h"
#include "datamodel/core/PendingRemovals.h"
#include "datamodel/core/SavedStates.h"
#include "datamodel/core/WrittenIds.h"

namespace LumarekDataModel {

class LumarekEnum;
class LumarekObject;
class LumarekUniqueObject;
class MessageLog;

// The project writer's side of a save. Objects hand over their property values, relationship
// entries and data-file attributes by their ids, and ask for their object file; the writer owns the
// file formats. The operations keep this slot order; the results of the value operations are not
// used by the data model.
class SaveContext {
public:
    // 0: the folder being written.
    virtual const std::string& getFolder() const = 0;
    // 1: the save flags the writer runs with (the data model itself does not ask).
    virtual std::uint32_t getSaveFlags() const = 0;
    // 2: writes the object's file (type name: what the object's getTypeName gives); 0 or a code.
    virtual int writeObjectFile(LumarekUniqueObject& object, const std::string& typeName, MessageLog* messages) = 0;
    // 3: the storage mode of the project being written.
    virtual EStorageMode getStorageMode() const = 0;
    // 4: one relationship entry of the owner under the property name as given (arrays and pointers
    // pass it unchanged, embedded objects lower-cased). isArray: an object array's entry; an array
    // emptied by removals sends the empty type name with the undefined id. 0 or a code.
    virtual int writeRelationship(const LumarekUniqueId& ownerId, const std::string& propertyName,
                                  const std::string& typeName, const LumarekUniqueId& targetId, bool isArray,
                                  MessageLog* messages, bool incrementalEntry) = 0;
    // 5 to 12: one property value of the object.
    virtual int writeString(const LumarekUniqueId& objectId, const std::string& name, const std::string& text) = 0;
    virtual int writeEnum(const LumarekUniqueId& objectId, const std::string& name, const LumarekEnum& value) = 0;
    virtual int writeBool(const LumarekUniqueId& objectId, const std::string& name, bool value) = 0;
    virtual int writeInteger(const LumarekUniqueId& objectId, const std::string& name, std::int64_t value) = 0;
    virtual int writeUnsigned(const LumarekUniqueId& objectId, const std::string& name, std::uint64_t value) = 0;
    virtual int writeDouble(const LumarekUniqueId& objectId, const std::string& name, double value) = 0;
    virtual int writeFloat(const LumarekUniqueId& objectId, const std::string& name, float value) = 0;
    virtual int writeJson(const LumarekUniqueId& objectId, const std::string& name, const LumarekJson& value) = 0;
    // 13: an inline value list already rendered as JSON array text, spliced in as it is.
    virtual int writeArrayText(const LumarekUniqueId& ownerId, const std::string& name, const std::string& jsonText) = 0;
    // 14: one member of the object's "datafileattributes".
    virtual int writeDataFileAttribute(const LumarekUniqueId& objectId, const std::string& key,
                                       const std::string& text) = 0;
    // 15: the object carries data kept from a newer version; the writer takes it from the object.
    virtual void registerForwardDataObject(const LumarekUniqueId& objectId) = 0;

    virtual ~SaveContext() = default;

    // 16: the object is about to hand over its values; fileWritten: whether it asks for its object
    // file in this save. A writer may leave out the values of an object whose file stays as it is.
    virtual void beginObjectValues(const LumarekUniqueId& /*objectId*/, bool /*fileWritten*/) {}

    // 17: the member has handed over its entries for the key in this save (entries: how many,
    // none for an empty pointer or a member that hands over nothing), and with what it left out
    // they are exactly what the folder being written holds for the key, as the member last read or
    // saved them. A writer may then leave the owner's stored relationships unread.
    virtual void relationshipAsStored(const LumarekUniqueId& /*ownerId*/, const std::string& /*propertyName*/,
                                      std::size_t /*entries*/) {}
    // 18: the member handed over no entries for the key and cannot tell what the folder holds for
    // it (propertyName empty: keys the object kept from a newer version).
    virtual void relationshipLeftAsHeld(const LumarekUniqueId& /*ownerId*/, const std::string& /*propertyName*/) {}
    // 19: set to true once this save has ended with every file written, false if it fails; null
    // when the context does not tell.
    virtual std::shared_ptr<const bool> saveOutcome() const { return nullptr; }
    // 20: false when the writer leaves out what the object hands over now (its file stays as it
    // is): a value costly to render need not be rendered for it.
    virtual bool takesValuesOf(const LumarekUniqueId& /*objectId*/) { return true; }
    // 21: true when the folder being written held neither the object's file nor a relationships
    // file of it as the save began: the object writes its file, and after the save the folder holds
    // for its keys what this save hands over, nothing for a key that gets no entry.
    virtual bool heldNoFileOf(const LumarekUniqueId& /*objectId*/) const { return false; }

    // How many unique objects' writes nest in one another right now: the outermost one checks how
    // deep what it reaches nests before anything is written.
    std::size_t writeNesting = 0;

    // The ids written into a single-file project.
    WrittenIds writtenIds;

    // The removals met in this save: their files go only once the save has written everything. It
    // holds the roots the writer names, whose reach keeps files.
    PendingRemovals pendingRemovals;
    // The objects this save marked saved, put back as they were should it fail.
    SavedStates savedStates;
    // Whether the folders the objects were saved into are the target on disk.
    SamePathMemo folderMemo;
};

} // namespace LumarekDataModel
