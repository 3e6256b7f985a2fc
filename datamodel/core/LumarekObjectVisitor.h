#pragma once

#include "datamodel/core/VisitPath.h"

namespace LumarekDataModel {

class BinarySerializer;
class ExternalFile;
class ExternalSerializer;
class LumarekObject;
class LumarekUniqueObject;

// A walk over an object and everything reachable through its property tables: embedded objects,
// array elements, pointer targets and data-file members. During the visits of an object's members
// the last entry of the path is the object that holds them.
class LumarekObjectVisitor {
public:
    virtual ~LumarekObjectVisitor() = default;

    // Every object reached.
    virtual void visitObject(LumarekObject& object, VisitPath& path) = 0;
    // Every unique object reached, before visitObject.
    virtual void visitUniqueObject(LumarekUniqueObject& object, VisitPath& path) = 0;
    // Data-file members (kinds 18, 19, 20).
    virtual void visitExternalSerializer(ExternalSerializer& member, VisitPath& path) = 0;
    virtual void visitBinarySerializer(BinarySerializer& member, VisitPath& path) = 0;
    virtual void visitExternalFile(ExternalFile& member, VisitPath& path) = 0;
    // Asked after each object's visits: true leaves that object's children out.
    virtual bool isDone() = 0;
};

// Runs root.accept with a new, empty path.
void acceptVisitor(LumarekObject& root, LumarekObjectVisitor& visitor);

} // namespace LumarekDataModel
