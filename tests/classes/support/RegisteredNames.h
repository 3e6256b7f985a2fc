#pragma once

#include <string>
#include <vector>

namespace RegisteredNames {

// The type names that the registry must know, written out by hand: the schema classes
// alphabetically by lower-cased name, then the four small value classes.
const std::vector<std::string>& all();

} // namespace RegisteredNames
