#include "platform/os/Uuid.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <mutex>

#include <pthread.h>
#include <sys/random.h>
#include <uuid/uuid.h>

namespace Ks::OS {

namespace {

std::atomic<bool> uuidCreationFails{false};

// Random bytes are taken from the system for many ids at once: one call per id (and the library's
// reseeding of its own generator on each) costs more than the rest of making an object. A forked
// child must not hand out the bytes its parent put aside: every fork discards them.
std::atomic<unsigned> forkGeneration{0};

void discardPutAsideBytes() { forkGeneration.fetch_add(1, std::memory_order_relaxed); }

void watchForks()
{
    static std::once_flag registered;
    std::call_once(registered, [] { ::pthread_atfork(nullptr, nullptr, &discardPutAsideBytes); });
}

struct RandomPool {
    static constexpr std::size_t kIds = 64;
    unsigned char bytes[kIds * sizeof(uuid_t)];
    std::size_t next = sizeof bytes;
    unsigned generation = 0;
};

bool fillFromSystem(unsigned char* out, std::size_t size)
{
    while (size > 0) {
        const ssize_t count = ::getrandom(out, size, 0);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        out += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

// Sixteen fresh random bytes; false when the system gives none.
bool takeRandomBytes(uuid_t out)
{
    watchForks();
    thread_local RandomPool pool;
    const unsigned generation = forkGeneration.load(std::memory_order_relaxed);
    if (pool.generation != generation) {
        pool.next = sizeof pool.bytes;
        pool.generation = generation;
    }
    if (pool.next == sizeof pool.bytes) {
        if (!fillFromSystem(pool.bytes, sizeof pool.bytes)) {
            return false;
        }
        pool.next = 0;
    }
    unsigned char* taken = pool.bytes + pool.next;
    for (std::size_t i = 0; i < sizeof(uuid_t); ++i) {
        out[i] = taken[i];
        taken[i] = 0; // handed out once only
    }
    pool.next += sizeof(uuid_t);
    return true;
}

} // namespace

std::string createRandomUuid()
{
    if (uuidCreationFails.load(std::memory_order_relaxed)) {
        return std::string();
    }
    uuid_t uuid;
    if (takeRandomBytes(uuid)) {
        // A random (version 4) UUID of the standard variant, as the UUID library makes one.
        uuid[6] = static_cast<unsigned char>((uuid[6] & 0x0F) | 0x40);
        uuid[8] = static_cast<unsigned char>((uuid[8] & 0x3F) | 0x80);
    } else {
        uuid_generate_random(uuid);
    }
    char text[37] = {};
    uuid_unparse_lower(uuid, text);
    return std::string(text);
}

void setUuidCreationFailsForTesting(bool fails)
{
    uuidCreationFails.store(fails, std::memory_order_relaxed);
}

} // namespace Ks::OS
