#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "datamodel/containers/StoredEntries.h"
#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/LumarekUniqueId.h"

namespace LumarekDataModel {

// The member container of one related object of class T or of a class derived from T, stored in a
// file of its own and named in the owner's relationships. Copies share the target.
//
// The member functions are defined in LumarekPtrImpl.h and instantiated once per element type, in a
// translation unit of its own.
template <class T>
class LumarekPtr : public LumarekObject {
public:
    LumarekPtr();
    LumarekPtr(const LumarekPtr& other);
    ~LumarekPtr() override;

    // Equal to a pointer of the same T whose target compares equal (both empty: equal), and to the
    // object it points to; never equal to a container of another kind.
    bool isEqual(const LumarekObject& other, bool ignoreVersions, bool compareFileContents) const override;
    // Reads an inline target, created by its "LumarekDerivedTemplateName".
    int read(LoadContext& context, const LumarekJson& value, MessageLog* messages, const LoadOptions* options) override;
    // Writes the target and its relationship entry.
    int write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages, int indentLevel,
              std::uint32_t saveFlags, const LumarekUniqueId& ownerId, const std::uint8_t* dataFileFlag) override;
    bool needsSave(std::uint32_t saveFlags) const override;
    void visitChildren(LumarekObjectVisitor& visitor, VisitPath& path) override;
    bool isPtr() const override;
    // Loads the target named in the owner's relationship entry for the member.
    int readRelationship(LoadContext& context, const PropertyDescriptor& descriptor, const LumarekUniqueId& ownerId,
                         MessageLog* messages, const LoadOptions* options) override;

    // Replaces the target; the target last read or written has its files deleted at the next write.
    void setTarget(std::shared_ptr<T> newTarget);
    // Reports about the pointer under "LumarekPtr<" + the target's type name (else T's) + ">".
    int reportMessage(MessageLog* messages, int code, const std::string& text);

    std::shared_ptr<T> target;
    // The target's id when a partial load named it but did not read it; a fresh id until then,
    // made when first looked at.
    LazyUniqueId targetId;
    // The target as of the last completed load or write.
    std::shared_ptr<T> savedTarget;
    // A replaced saved target whose files go at the next write.
    std::shared_ptr<T> removedTarget;

private:
    // The entry as last read from or handed to a folder.
    StoredEntries storedEntries_;
};

} // namespace LumarekDataModel
