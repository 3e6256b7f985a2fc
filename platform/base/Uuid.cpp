/*
 * Generates and formats UUIDs through libuuid.
 */
#include "platform/base/Uuid.h"

#include <uuid/uuid.h>

namespace Ks {

Uuid UuidGenerator::generateRandomUuid()
{
    Uuid result;
    uuid_generate_random(result.bytes.data());
    return result;
}

std::string HStringfromUuid(const Uuid& uuid)
{
    // Room for 36 characters and the terminating null that uuid_unparse_lower writes.
    char text[37] = {};
    uuid_unparse_lower(uuid.bytes.data(), text);
    return text;
}

} // namespace Ks
