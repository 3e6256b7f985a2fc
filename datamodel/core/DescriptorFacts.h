#pragma once

#include <cstdint>
#include <string>

#include "datamodel/core/PropertyDescriptor.h"

namespace LumarekDataModel {

// What the save and load walks need of one property entry, worked out once instead of once per
// object: the key as a string, lower-cased as well, and the default parsed into the member's kind.
struct DescriptorFacts {
    // The descriptor's fields the facts were taken from; a lookup that finds them changed takes the
    // facts again, so an entry built at run time at a reused address is never answered stale.
    const char* sourceName = nullptr;
    const char* sourceDefault = nullptr;
    EPropertyKind sourceKind = ePropertyEnd;
    bool sourceHasDefault = false;

    std::string name;      // the key as stored (empty for a null name)
    std::string lowerName; // the key lower-cased: the relationship key
    bool isId = false;     // the key is "Id"

    // The default: its text (empty for none), and for the number kinds the value it parses to.
    // defaultIsNumber is false when the text parses to no number of the kind: such a default never
    // matches.
    std::string defaultText;
    bool defaultIsNumber = false;
    std::int64_t signedDefault = 0;
    std::uint64_t unsignedDefault = 0;
    double realDefault = 0.0;
};

// The facts of the descriptor. Each thread keeps its own, keyed by the descriptor's address and
// checked against its fields on every look-up: no lock is taken, and nothing is shared.
const DescriptorFacts& descriptorFacts(const PropertyDescriptor& descriptor);

} // namespace LumarekDataModel
