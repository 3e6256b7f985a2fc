#pragma once

#include <string>

namespace Ks {

// Host (narrow, UTF-8) and internal (wide) strings, converted independently of the process locale.
std::string ToHString(const std::wstring& text);
inline std::string ToHString(const std::string& text) { return text; }
std::wstring ToIString(const std::string& text);
inline std::wstring ToIString(const std::wstring& text) { return text; }

} // namespace Ks
