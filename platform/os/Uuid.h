#pragma once

#include <string>

namespace Ks::OS {

// A new random UUID as 36 lower-case characters in the 8-4-4-4-12 form; the empty text when the
// system gives none.
std::string createRandomUuid();

// Failure injection for tests: while set, createRandomUuid gives the empty text.
void setUuidCreationFailsForTesting(bool fails);

} // namespace Ks::OS
