#pragma once

// Texts of single-file projects, and what the whole parse makes of them, for the tests of the
// shared-out parse.

#include <string>

#include <json/value.h>

#include "datamodel/core/LoadContext.h"
#include "datamodel/core/ResultCodes.h"

namespace ProjectTexts {

using namespace LumarekDataModel;

// What the whole parse makes of the text's "data", or null when it makes nothing of it.
inline Json::Value wholeData(const std::string& text)
{
    auto parsed = parseJsonText(text.data(), text.data() + text.size());
    if (parsed.first != eOk || !parsed.second.isObject() || !parsed.second["data"].isArray()) {
        return Json::Value();
    }
    return parsed.second["data"];
}

inline std::string projectText(int objects, const std::string& extra = std::string())
{
    std::string text = "{\n\t\"data\": [";
    for (int i = 0; i < objects; ++i) {
        text += i == 0 ? "\n\t\t" : ",\n\t\t";
        text += "{\"id\": \"" + std::to_string(100000 + i) + "\", \"type\": \"Leaf\", \"attributes\": {\"Name\": \"n"
            + std::to_string(i) + "\", \"Weight\": " + std::to_string(i * 0.5) + extra + "}}";
    }
    return text + "\n\t]\n}\n";
}

} // namespace ProjectTexts
