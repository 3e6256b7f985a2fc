/*
 * Implements the two converting overloads by forwarding to the OS layer's UTF-8 helpers.
 */
#include "platform/base/StringConversion.h"

#include "platform/os/TextEncoding.h"

namespace Ks {

std::string ToHString(const std::wstring& text) { return OS::wideToUtf8(text); }

std::wstring ToIString(const std::string& text) { return OS::utf8ToWide(text); }

} // namespace Ks
