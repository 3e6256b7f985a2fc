#pragma once

#include <string>

namespace Ks::OS {

// UTF-8 <-> wide text, independent of the process locale. Invalid or truncated sequences
// become U+FFFD. On Linux wchar_t holds one code point.
std::wstring utf8ToWide(const std::string& text);
std::string wideToUtf8(const std::wstring& text);

// wideToUtf8(utf8ToWide(text)): the text itself when it is UTF-8 already, else with each invalid
// sequence as U+FFFD. Plain ASCII is given back without a conversion.
std::string utf8ThroughWide(std::string text);

} // namespace Ks::OS
