// The walk over an object tree: the visit step and the table-driven walk over an object's members.
#include <vector>

#include "datamodel/core/BinarySerializer.h"
#include "datamodel/core/ExternalFile.h"
#include "datamodel/core/ExternalSerializer.h"
#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/LumarekObjectVisitor.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/PropertyAccess.h"

namespace LumarekDataModel {

namespace {

void visitLevel(LumarekObject& object, const PropertyDescriptor* entries, LumarekObjectVisitor& visitor,
                VisitPath& path)
{
    if (entries == nullptr) {
        return;
    }
    for (const PropertyDescriptor* d = entries; d->kind != ePropertyEnd; ++d) {
        switch (d->kind) {
        case ePropertyObject:
        case ePropertyObjectsArray:
        case ePropertyPtr:
            propertyMember<LumarekObject>(object, *d).accept(visitor, path);
            break;
        case ePropertyExternalSerializer:
            visitor.visitExternalSerializer(propertyMember<ExternalSerializer>(object, *d), path);
            break;
        case ePropertyBinarySerializer:
            visitor.visitBinarySerializer(propertyMember<BinarySerializer>(object, *d), path);
            break;
        case ePropertyExternalFile:
            visitor.visitExternalFile(propertyMember<ExternalFile>(object, *d), path);
            break;
        default:
            break;
        }
    }
}

} // namespace

void LumarekObject::visitChildren(LumarekObjectVisitor& visitor, VisitPath& path)
{
    // Own level first, the root level last.
    const PropertyTable table = getPropertyTable();
    visitLevel(*this, table.entries, visitor, path);
    forEachBaseLevel(table, [&](const PropertyTable& level) { visitLevel(*this, level.entries, visitor, path); });
}

void LumarekObject::accept(LumarekObjectVisitor& visitor, VisitPath& path)
{
    if (auto* unique = dynamic_cast<LumarekUniqueObject*>(this)) {
        visitor.visitUniqueObject(*unique, path);
    }
    visitor.visitObject(*this, path);
    if (visitor.isDone()) {
        return;
    }
    path.push_back(this);
    visitChildren(visitor, path);
    path.pop_back();
}

void acceptVisitor(LumarekObject& root, LumarekObjectVisitor& visitor)
{
    VisitPath path;
    root.accept(visitor, path);
}

} // namespace LumarekDataModel
