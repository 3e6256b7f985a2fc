// The walk over an object tree: the visit step and the table-driven walk over an object's members.
#include <type_traits>
#include <vector>

#include "datamodel/core/BinarySerializer.h"
#include "datamodel/core/ExternalFile.h"
#include "datamodel/core/ExternalSerializer.h"
#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/LumarekObjectVisitor.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/PropertyAccess.h"
#include "datamodel/core/PropertyKinds.h"

namespace LumarekDataModel {

namespace {

void visitLevel(LumarekObject& object, const PropertyDescriptor* entries, LumarekObjectVisitor& visitor,
                VisitPath& path)
{
    if (entries == nullptr) {
        return;
    }
    for (const PropertyDescriptor* d = entries; d->kind != ePropertyEnd; ++d) {
        visitKind(d->kind, [&](auto tag) {
            using T = typename decltype(tag)::type;
            constexpr EJsonFamily family = decltype(tag)::family;
            if constexpr (family == EJsonFamily::eObject || family == EJsonFamily::eRelated) {
                propertyMember<LumarekObject>(object, *d).accept(visitor, path);
            } else if constexpr (std::is_same<T, ExternalSerializer>::value) {
                visitor.visitExternalSerializer(propertyMember<ExternalSerializer>(object, *d), path);
            } else if constexpr (std::is_same<T, BinarySerializer>::value) {
                visitor.visitBinarySerializer(propertyMember<BinarySerializer>(object, *d), path);
            } else if constexpr (std::is_same<T, ExternalFile>::value) {
                visitor.visitExternalFile(propertyMember<ExternalFile>(object, *d), path);
            }
        });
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
