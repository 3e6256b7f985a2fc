#pragma once

#include "datamodel/core/PropertyDescriptor.h"

namespace LumarekDataModel {

// What getPropertyTable returns: this class level's own entries and the getter of the next level up.
// A null entries pointer or a null getter ends a walk up the chain.
struct PropertyTable {
    const PropertyDescriptor* entries;
    PropertyTable (*baseGetter)();

    friend bool operator==(const PropertyTable& a, const PropertyTable& b)
    {
        return a.entries == b.entries && a.baseGetter == b.baseGetter;
    }
    friend bool operator!=(const PropertyTable& a, const PropertyTable& b) { return !(a == b); }
};

} // namespace LumarekDataModel
