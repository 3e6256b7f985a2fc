#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "datamodel/core/LumarekJson.h"
#include "datamodel/core/LumarekUniqueId.h"
#include "datamodel/core/ObjectStates.h"
#include "datamodel/core/PropertyTable.h"
#include "datamodel/core/VisitPath.h"

namespace LumarekDataModel {

class LoadContext;
class LumarekObjectVisitor;
class MessageLog;
class SaveContext;
struct LoadOptions;

// The abstract root of every data-model object. What a class stores is described by its property
// table; the generic operations walk the tables. The virtual operations keep this slot order:
//  0 destructor, 1 isEqual, 2 getFileName, 3 getTypeName, 4 read, 5 write, 6 isNew, 7 isModified,
//  8 needsSave, 9 visitChildren, 10 clone, 11 getDataBase, 12 isObjectsArray, 13 isPtr,
// 14 getPropertyNames, 15 readRelationship, 16 getPropertyTable.
class LumarekObject {
public:
    LumarekObject();
    LumarekObject(const LumarekObject& other);
    LumarekObject& operator=(const LumarekObject& other);

    virtual ~LumarekObject() = 0;

    // False unless both objects answer the same table; then the properties along the chain.
    // compareFileContents matters only to the data-file classes.
    virtual bool isEqual(const LumarekObject& other, bool ignoreVersions, bool compareFileContents) const;
    virtual std::string getFileName(int part) const;
    virtual const char* getTypeName() const;
    // The table-driven load. options is never null.
    virtual int read(LoadContext& context, const LumarekJson& json, MessageLog* messages, const LoadOptions* options);
    // The table-driven save through the writer's context.
    virtual int write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages,
                      int indentLevel, std::uint32_t saveFlags, const LumarekUniqueId& ownerId,
                      const std::uint8_t* dataFileFlag);
    virtual bool isNew() const;
    virtual bool isModified() const;
    // New objects always; others unless the flags ask for an incremental save alone.
    virtual bool needsSave(std::uint32_t saveFlags) const;
    virtual void visitChildren(LumarekObjectVisitor& visitor, VisitPath& path);
    virtual std::shared_ptr<LumarekObject> clone() const;
    // The address that the descriptors' member offsets are measured from.
    virtual void* getDataBase();
    virtual bool isObjectsArray() const;
    virtual bool isPtr() const;
    // The lower-cased names along the table chain: own level first, then the bases from the root
    // down, "Id" only when it is on the own level.
    virtual std::vector<std::string> getPropertyNames() const;
    // Fills an embedded member from the owner's single relationship for the property.
    virtual int readRelationship(LoadContext& context, const PropertyDescriptor& property,
                                 const LumarekUniqueId& ownerId, MessageLog* messages, const LoadOptions* options);
    virtual PropertyTable getPropertyTable() const;

    // The end of every table chain: no entries, no getter.
    static PropertyTable getStaticPropertyTable();

    // Compares this object with other over the table and the levels above it, root level first.
    bool isEqualProperties(const PropertyTable& table, const LumarekObject& other, bool ignoreVersions) const;

    void setLoaded(bool partially);
    // Leaves new and already modified objects as they are.
    void setModified();
    void setSaved();
    // Only eFilePerObject and eSingleFile are taken.
    void setStorageMode(const EStorageMode& mode);

    // The type name as a file stores it: the loaded one byte for byte (a name kept from a file may
    // hold a NUL, which getTypeName's C string would cut), else getTypeName.
    std::string storedTypeName() const { return loadedTypeName.empty() ? std::string(getTypeName()) : loadedTypeName; }
    std::string& getLoadedTypeName() { return loadedTypeName; }
    const std::string& getLoadedTypeName() const { return loadedTypeName; }
    void setLoadedTypeName(const std::string& typeName) { loadedTypeName = typeName; }

    // Taken by value: a shared value handed over stays shared.
    void setForwardData(LumarekJson json);
    void setForwardRelationships(LumarekJson json);
    void setForwardObjects(std::vector<LumarekJson> objects);

    // Files a message about this object: a unique object gives its id, and its getTypeName() when
    // typeName is empty. Returns code. messages must not be null.
    int reportMessage(MessageLog* messages, int code, const char* text, const std::string& typeName);
    int reportMessage(MessageLog* messages, int code, const char* text);

    // Reading engine: keeps what the stored JSON holds beyond the class's properties.
    int checkForwardMembers(LoadContext& context, const LumarekUniqueId& id, MessageLog* messages);
    // Reading engine: the entries of one table level (the base getter is not followed).
    int readProperties(LoadContext& context, const Json::Value& json, const PropertyTable& level,
                       MessageLog* messages, const LoadOptions* options);
    // Writing engine: the properties along the chain from the given table, root level first.
    int writeProperties(SaveContext& context, const PropertyTable& table, MessageLog* messages,
                        const int* indentLevel, std::uint32_t saveFlags, const std::uint8_t* dataFileFlag);
    // Writing engine: the relationship entry of an embedded member (kind ePropertyObject).
    int writeMemberRelationship(const std::string& propertyName, SaveContext& context, std::uint32_t saveFlags,
                                const LumarekUniqueId& ownerId, MessageLog* messages);
    // Visitor: the visit step for this object and, unless the visitor is done, its children.
    void accept(LumarekObjectVisitor& visitor, VisitPath& path);

    EObjectState state;
    // Extra relationship files exist for this object's id.
    bool hasExtraRelationshipFiles;
    // The JSON was converted while read: the next save rewrites the object's file.
    bool convertedOnLoad;
    std::string folder;
    EStorageMode storageMode;
    // The type name read from a file whose type this library lacks; empty otherwise.
    std::string loadedTypeName;
    LumarekJson forwardData;
    LumarekJson forwardRelationships;
    std::vector<LumarekJson> forwardObjects;

private:
    // The walks with the owner's id looked up once per object, not once per level.
    int readLevel(LoadContext& context, const Json::Value& json, const PropertyTable& level, MessageLog* messages,
                  const LoadOptions* options, const LumarekUniqueId& ownerId);
    int writeLevels(SaveContext& context, const PropertyTable& table, MessageLog* messages, int level,
                    std::uint32_t saveFlags, const std::uint8_t* dataFileFlag, const LumarekUniqueId& objectId);
    // writeMemberRelationship with the key already lower-cased.
    int writeMemberRelationshipKey(const std::string& key, SaveContext& context, std::uint32_t saveFlags,
                                   const LumarekUniqueId& ownerId, MessageLog* messages);
};

} // namespace LumarekDataModel
