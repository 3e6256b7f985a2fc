// The walk over an object tree: the visit step and the table-driven walk over an object's members.
#include "datamodel/core/LumarekObject.h"

namespace LumarekDataModel {

// Until the visitor walk is in place an object has no children to visit and accept does nothing.

void LumarekObject::visitChildren(LumarekObjectVisitor& /*visitor*/, VisitPath& /*path*/) {}

void LumarekObject::accept(LumarekObjectVisitor& /*visitor*/, VisitPath& /*path*/) {}

} // namespace LumarekDataModel
