#pragma once

#include <deque>

namespace LumarekDataModel {

class LumarekObject;

// The objects from the root of a walk down to the object whose children are being visited.
using VisitPath = std::deque<LumarekObject*>;

} // namespace LumarekDataModel
