#pragma once

#include <array>
#include <string>

namespace Ks {

struct Uuid
{
    std::array<unsigned char, 16> bytes{};
};

class UuidGenerator
{
public:
    // A version-4 (random) UUID.
    static Uuid generateRandomUuid();
};

// The 36-character lower-case 8-4-4-4-12 form.
std::string HStringfromUuid(const Uuid& uuid);

} // namespace Ks
