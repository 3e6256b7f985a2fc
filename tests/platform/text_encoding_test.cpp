/*
 * Checks the conversion between UTF-8 and wide strings in both directions, including how malformed
 * input is replaced and that the locale has no influence.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "platform/os/TextEncoding.h"

namespace {

TEST(TextEncoding, DecodesUtf8AndReplacesInvalidSequences)
{
    struct Case { std::string utf8; std::wstring wide; };
    // The number of replacements counts too: the cut-off E2 82 gives one U+FFFD, while C0 AF gives
    // two.
    const Case cases[] = {
        {"", L""},
        {"abc", L"abc"},
        {"\xC3\xA9t\xC3\xA9", L"\u00e9t\u00e9"},
        {"\xE2\x82\xAC", L"\u20ac"},
        {"\xF0\x9F\x98\x80", L"\U0001F600"},
        {"a\xFFz", L"a\uFFFDz"},          // byte that never starts a sequence
        {"\xC3", L"\uFFFD"},              // truncated at the end
        {"\xE2\x82z", L"\uFFFDz"},        // truncated before an ASCII byte
        {"\xC0\xAF", L"\uFFFD\uFFFD"},    // overlong form
        {"\xED\xA0\x80", L"\uFFFD"},      // encoded surrogate
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ks::OS::utf8ToWide(c.utf8), c.wide) << c.utf8;
    }
}

TEST(TextEncoding, RoundTripsWhateverTheLocale)
{
    // In the "C" locale a conversion built on the C library's locale functions could not handle
    // these characters.
    std::setlocale(LC_ALL, "C");
    const std::wstring text = L"Gr\u00fc\u00dfe \u20ac \U0001F600";
    EXPECT_EQ(Ks::OS::utf8ToWide(Ks::OS::wideToUtf8(text)), text);
    EXPECT_EQ(Ks::OS::wideToUtf8(L"\u00e9"), "\xC3\xA9");
    // A lone surrogate has no UTF-8 form, so it turns into U+FFFD, written EF BF BD.
    EXPECT_EQ(Ks::OS::wideToUtf8(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}

} // namespace
