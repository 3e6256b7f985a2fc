#pragma once

#include <string>

namespace LumarekDataModel {

// ASCII-only case folding: only the capitals A to Z change, whatever the process locale.
std::string toLowerCase(const char* text);
std::string toLowerCase(const std::string& text);

// JSON string escaping: the named escapes, and \u00XX for every other byte below 0x20.
std::string escapeJsonString(const std::string& text);
std::string quoteJsonString(const std::string& text);

} // namespace LumarekDataModel
