#pragma once

#include <string>

namespace Ks::OS {

// UTF-8 <-> wide text, independent of the process locale. Invalid or truncated sequences
// become U+FFFD. On Linux wchar_t holds one code point.
std::wstring utf8ToWide(const std::string& text);
std::string wideToUtf8(const std::wstring& text);

// Whether the text is UTF-8 throughout (no invalid, truncated, overlong or surrogate sequence), so
// that utf8ToWide takes it without a replacement.
bool isUtf8(const std::string& text);
// Whether every character is a Unicode scalar value (no surrogate, nothing above U+10FFFF), so that
// wideToUtf8 takes it without a replacement.
bool isUnicodeText(const std::wstring& text);

// wideToUtf8(utf8ToWide(text)): the text itself when it is UTF-8 already, else with each invalid
// sequence as U+FFFD. Plain ASCII is given back without a conversion.
std::string utf8ThroughWide(std::string text);

} // namespace Ks::OS
