#pragma once

#include <string>

namespace Ks::OS {

// UTF-8 <-> wide text, independent of the process locale. Invalid or truncated sequences
// become U+FFFD. On Linux wchar_t holds one code point.
std::wstring utf8ToWide(const std::string& text);
std::string wideToUtf8(const std::wstring& text);

} // namespace Ks::OS
