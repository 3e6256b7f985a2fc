#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "datamodel/containers/ElementIdIndex.h"
#include "datamodel/containers/ElementList.h"
#include "datamodel/containers/StoredEntries.h"
#include "datamodel/core/LoadOptions.h"
#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/LumarekUniqueId.h"

namespace LumarekDataModel {

class LumarekUniqueObject;

// An object taken out of an array, with the options its files are cleaned up with at the next write.
struct RemovedObjectEntry {
    std::shared_ptr<LumarekObject> object;
    LoadOptions options;
};

// The member container of a list of related objects of class T or of classes derived from T. The
// elements live in files of their own and are named in the owner's relationships; an owner's JSON
// may also carry them inline. Copies share the element objects.
//
// The member functions are defined in LumarekObjectsArrayImpl.h and instantiated once per element
// type, in a translation unit of its own.
template <class T>
class LumarekObjectsArray : public LumarekObject {
public:
    LumarekObjectsArray();
    LumarekObjectsArray(const LumarekObjectsArray& other);
    ~LumarekObjectsArray() override;

    // Equal to an array of the same element type whose elements compare equal in the same order;
    // never equal to a container of another kind.
    bool isEqual(const LumarekObject& other, bool ignoreVersions, bool compareFileContents) const override;
    // Reads an inline array: one element per JSON element, created by its class name.
    int read(LoadContext& context, const LumarekJson& value, MessageLog* messages, const LoadOptions* options) override;
    // Writes every element and one relationship entry per element.
    int write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages, int indentLevel,
              std::uint32_t saveFlags, const LumarekUniqueId& ownerId, const std::uint8_t* dataFileFlag) override;
    bool needsSave(std::uint32_t saveFlags) const override;
    void visitChildren(LumarekObjectVisitor& visitor, VisitPath& path) override;
    bool isObjectsArray() const override;
    // Loads the elements named in the owner's relationship entry for the member.
    int readRelationship(LoadContext& context, const PropertyDescriptor& descriptor, const LumarekUniqueId& ownerId,
                         MessageLog* messages, const LoadOptions* options) override;

    // Adds a clone of the object; its index, or -1 when refused (partially loaded array, not a T,
    // or an element with the same id already there).
    std::int64_t add(const LumarekObject& object);
    // Takes the element with this id out; its files are deleted at the next write. False when absent.
    bool remove(const LumarekUniqueId& id, const LoadOptions& options);
    // Whether an element has the object's id.
    bool contains(const LumarekUniqueObject& object) const;
    bool containsId(const LumarekUniqueId& id) const;
    // Reads one inline element and appends it.
    int readElement(LoadContext& context, const LumarekJson& element, MessageLog* messages, const LoadOptions* options);
    // Reports about the array under "LumarekObjectsArray<" + the first element's type name (else T's) + ">".
    int reportMessage(MessageLog* messages, int code, const std::string& text);

    ElementList<std::shared_ptr<T>> elements;
    // Ids that a partial load named but did not read.
    std::vector<LumarekUniqueId> unloadedIds;
    // Elements added since the last write.
    std::vector<std::shared_ptr<T>> addedObjects;
    // Elements taken out since the last write.
    std::vector<RemovedObjectEntry> removedObjects;
    // Carried with the array; nothing reads it.
    std::string keptName;

private:
    // Reads one inline element; ids holds the ids of the elements, the appended one included after.
    int readElement(LoadContext& context, const LumarekJson& element, MessageLog* messages, const LoadOptions* options,
                    ElementIdIndex& ids);
    // Whether an element has the id, through the index of the elements' ids; the index is taken
    // again whenever the list changed since it was taken.
    bool indexHasId(const LumarekUniqueId& id);
    // Reads the entries of a large relationship into an empty array on several threads, where the
    // load allows it and the result is the one a read one by one gives: true with result set, else
    // false with the array, the context and the log as they were.
    bool readAtOnce(LoadContext& context, const Json::Value& data, const LumarekUniqueId& ownerId,
                    MessageLog* messages, const LoadOptions* options, int& result);

    // The entries as last read from or handed to a folder.
    StoredEntries storedEntries_;
    ElementIdIndex idIndex_;
    std::uint64_t indexedChanges_ = 0;
    bool indexed_ = false;
    // The threads that read the elements at once, if any: they are freed the same way.
    std::size_t readShares_ = 0;
};

} // namespace LumarekDataModel
