/*
 * Checks MD5 digests against known values, both for whole strings and for the same bytes fed in
 * pieces.
 */
#include <gtest/gtest.h>

#include "platform/base/MD5.h"

namespace {

TEST(MD5, KnownDigestsInLowerCaseHex)
{
    struct Case { std::string bytes; std::string digest; };
    // The last input gives its length explicitly, since a plain literal would end at its zero
    // byte.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ks::MD5(c.bytes).hexdigest(), c.digest);
    }
}

TEST(MD5, UpdatesInPiecesGiveTheDigestOfTheWhole)
{
    Ks::MD5 md5;
    md5.update("a", 1);
    md5.update(std::string("bc"));
    // Closes the piecewise input before the digest is read.
    md5.finalize();
    EXPECT_EQ(md5.hexdigest(), "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
