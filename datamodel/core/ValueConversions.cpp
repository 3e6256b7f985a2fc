#include "datamodel/core/ValueConversions.h"

#include <cstdio>

namespace LumarekDataModel {

std::string toLowerCase(const char* text)
{
    return text == nullptr ? std::string() : toLowerCase(std::string(text));
}

std::string toLowerCase(const std::string& text)
{
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lowered;
}

std::string escapeJsonString(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        switch (c) {
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += buffer;
            } else {
                out += c;
            }
        }
    }
    return out;
}

std::string quoteJsonString(const std::string& text)
{
    return "\"" + escapeJsonString(text) + "\"";
}

} // namespace LumarekDataModel
