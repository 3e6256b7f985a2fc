#include "platform/os/Uuid.h"

#include <atomic>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace Ks::OS {

namespace {
std::atomic<bool> uuidCreationFails{false};
}

std::string createRandomUuid()
{
    if (uuidCreationFails.load(std::memory_order_relaxed)) {
        return std::string();
    }
    // The pure generator asks the system for every id's bytes: no state to share between threads
    // or to repeat in a forked child. libuuid's generator costs five times as much per id, which
    // a load of many objects pays for every member it creates.
    try {
        boost::uuids::random_generator_pure generate;
        return boost::uuids::to_string(generate());
    } catch (const boost::uuids::entropy_error&) {
        return std::string();
    }
}

void setUuidCreationFailsForTesting(bool fails)
{
    uuidCreationFails.store(fails, std::memory_order_relaxed);
}

} // namespace Ks::OS
