#include "platform/os/Uuid.h"

#include <atomic>

#include <uuid/uuid.h>

namespace Ks::OS {

namespace {
std::atomic<bool> uuidCreationFails{false};
}

std::string createRandomUuid()
{
    if (uuidCreationFails.load(std::memory_order_relaxed)) {
        return std::string();
    }
    uuid_t uuid;
    uuid_generate_random(uuid);
    char text[37] = {};
    uuid_unparse_lower(uuid, text);
    return std::string(text);
}

void setUuidCreationFailsForTesting(bool fails)
{
    uuidCreationFails.store(fails, std::memory_order_relaxed);
}

} // namespace Ks::OS
