/*
 * Checks that a thread keeps its full name for the program while the operating system gets a
 * shortened one, and that a thread named only through the system reports that name.
 */
#include <pthread.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/hostplatform/ThreadName.h"

namespace {

std::string systemThreadName()
{
    // Linux limits a thread name to 15 bytes plus the terminating zero.
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    return buffer;
}

TEST(ThreadName, SystemGetsAtMost15BytesCutAtACharacterBoundaryWhileTheFullNameStays)
{
    struct Case
    {
        std::string name;
        std::string system;
    };
    const Case cases[] = {
        {"", ""},
        {"short", "short"},
        {"exactly15bytes!", "exactly15bytes!"},
        {"sixteen-bytes-ab", "sixteen-bytes-a"},
        {"SICacheHandler::execute", "SICacheHandler:"},
        // 2-byte characters: the 8th would end at byte 16, so 7 remain (14 bytes).
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
         "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
        // A 3-byte character across byte 15 is left out whole.
        {"abcdefghijklm\xe2\x82\xac", "abcdefghijklm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ks::OS::platformThreadSystemName(c.name), c.system);
        std::string full;
        std::string system;
        // A new thread per case leaves the test runner's own name alone. It starts with its
        // creator's name, so the empty case shows that an empty name is really set. The join makes
        // both strings ready to read.
        std::thread([&] {
            Ks::OS::platformThreadSetName(c.name);
            full = Ks::OS::platformThreadGetName();
            system = systemThreadName();
        }).join();
        EXPECT_EQ(full, c.name);
        EXPECT_EQ(system, c.system);
    }
}

TEST(ThreadName, UnnamedThreadReportsTheSystemName)
{
    std::string seen;
    std::thread([&] {
        // Goes past platformThreadSetName, so there is no full name to report and the system has
        // to be asked.
        pthread_setname_np(pthread_self(), "from-system");
        seen = Ks::OS::platformThreadGetName();
    }).join();
    EXPECT_EQ(seen, "from-system");
}

} // namespace
