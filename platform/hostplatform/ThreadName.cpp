/*
 * Keeps the full name in thread-local storage, so no lock is needed and a thread sees only its own
 * name.
 */
#include "platform/hostplatform/ThreadName.h"

#include <pthread.h>

namespace Ks::OS {

namespace {
constexpr std::size_t kSystemNameBytes = 15;
thread_local std::string fullName;
// Tells a name set to empty text from no name set.
thread_local bool nameSet = false;
} // namespace

std::string platformThreadSystemName(const std::string& name)
{
    if (name.size() <= kSystemNameBytes) {
        return name;
    }
    // With a two-byte character at indexes 14 and 15, end steps from 15 to 14 and the whole
    // character is dropped.
    std::size_t end = kSystemNameBytes;
    // Step back over UTF-8 continuation bytes so no character is split.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        --end;
    }
    return name.substr(0, end);
}

void platformThreadSetName(const std::string& name)
{
    fullName = name;
    nameSet = true;
    pthread_setname_np(pthread_self(), platformThreadSystemName(name).c_str());
}

std::string platformThreadGetName()
{
    if (nameSet) {
        return fullName;
    }
    char buffer[kSystemNameBytes + 1] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0) {
        return {};
    }
    return buffer;
}

} // namespace Ks::OS
