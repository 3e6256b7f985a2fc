/*
 * Checks the form and freshness of random UUID texts within one process and across a fork, and the
 * empty text given on failure. The fork test depends on its order: the parent makes an id before
 * forking and another one after the child's has been read.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/os/Uuid.h"

namespace {

// 8-4-4-4-12 lower-case hex digits, version 4, variant 10xx.
bool isRandomUuidText(const std::string& text)
{
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') {
                return false;
            }
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    // Index 14 opens the third group and holds the version. Index 19 opens the fourth group, where
    // 8, 9, a and b are the digits 1000 to 1011 in binary.
    return text[14] == '4' && std::string("89ab").find(text[19]) != std::string::npos;
}

TEST(RandomUuid, ManyInARowAreWellFormedAndDistinct)
{
    // Enough to use up the bytes set aside several times over.
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string id = Ks::OS::createRandomUuid();
        ASSERT_TRUE(isRandomUuidText(id)) << id;
        ASSERT_TRUE(seen.insert(id).second) << id;
    }
}

TEST(RandomUuid, AForkedChildDoesNotRepeatItsParentsIds)
{
    Ks::OS::createRandomUuid(); // the parent now has bytes set aside
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child is a copy of the whole test process. It makes one id, writes it and leaves by
    // _exit, so it neither goes on with the tests nor runs the exit handlers it shares with the
    // parent.
    if (child == 0) {
        const std::string id = Ks::OS::createRandomUuid();
        const bool written = ::write(pipeEnds[1], id.data(), id.size()) == static_cast<ssize_t>(id.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    char buffer[64] = {};
    std::size_t got = 0;
    // A pipe may hand over fewer bytes than asked for, so reading goes on up to 36. The parent has
    // closed its writing end, so a child that ends early gives 0 here and no endless wait.
    for (ssize_t count; got < 36 && (count = ::read(pipeEnds[0], buffer + got, 36 - got)) > 0;) {
        got += static_cast<std::size_t>(count);
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string childId(buffer, got);
    EXPECT_TRUE(isRandomUuidText(childId)) << childId;
    // The parent's first id since the fork: it would equal the child's if both went on from the
    // same stored bytes.
    EXPECT_NE(childId, Ks::OS::createRandomUuid());
}

TEST(RandomUuid, InjectedFailureGivesTheEmptyText)
{
    Ks::OS::setUuidCreationFailsForTesting(true);
    EXPECT_EQ(Ks::OS::createRandomUuid(), "");
    // Switched back before the last check, as the setting would otherwise make later ids empty as
    // well.
    Ks::OS::setUuidCreationFailsForTesting(false);
    EXPECT_TRUE(isRandomUuidText(Ks::OS::createRandomUuid()));
}

} // namespace
