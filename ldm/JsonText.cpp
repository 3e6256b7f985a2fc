#include "ldm/JsonText.h"

#include <cmath>

#include "datamodel/core/ValueConversions.h"

namespace Ka::Ldm {

namespace {

using LumarekDataModel::formatJsonDouble;
using LumarekDataModel::makeIndent;
using LumarekDataModel::quoteJsonString;

std::string renderScalar(const Json::Value& value)
{
    switch (value.type()) {
    case Json::nullValue: return "null";
    case Json::intValue: return std::to_string(value.asLargestInt());
    case Json::uintValue: return std::to_string(value.asLargestUInt());
    case Json::realValue: return formatJsonDouble(value.asDouble());
    case Json::stringValue: return quoteJsonString(value.asString());
    case Json::booleanValue: return value.asBool() ? "true" : "false";
    default: return "null";
    }
}

} // namespace

std::string renderJson(const Json::Value& value, int level)
{
    const std::string inner = makeIndent(level + 1);
    if (value.isArray()) {
        if (value.empty()) {
            return "[]";
        }
        std::string text = "[";
        for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
            text += (i == 0 ? "\n" : ",\n") + inner + renderJson(value[i], level + 1);
        }
        return text + "\n" + makeIndent(level) + "]";
    }
    if (value.isObject()) {
        if (value.empty()) {
            return "{}";
        }
        std::string text = "{";
        bool first = true;
        for (const std::string& name : value.getMemberNames()) {
            text += (first ? "\n" : ",\n") + inner + quoteJsonString(name) + ": " + renderJson(value[name], level + 1);
            first = false;
        }
        return text + "\n" + makeIndent(level) + "}";
    }
    return renderScalar(value);
}

JsonObjectText::Member& JsonObjectText::member(const std::string& name)
{
    for (Member& existing : members_) {
        if (existing.name == name) {
            return existing;
        }
    }
    members_.push_back(Member{name, Json::Value(), std::string(), false});
    return members_.back();
}

bool JsonObjectText::has(const std::string& name) const
{
    for (const Member& existing : members_) {
        if (existing.name == name) {
            return true;
        }
    }
    return false;
}

void JsonObjectText::set(const std::string& name, const Json::Value& value)
{
    Member& target = member(name);
    target.value = value;
    target.text.clear();
    target.isText = false;
}

void JsonObjectText::setText(const std::string& name, const std::string& jsonText)
{
    Member& target = member(name);
    target.value = Json::Value();
    target.text = jsonText;
    target.isText = true;
}

std::string JsonObjectText::render(int level) const
{
    if (members_.empty()) {
        return "{}";
    }
    const std::string inner = makeIndent(level + 1);
    std::string text = "{";
    bool first = true;
    for (const Member& m : members_) {
        text += (first ? "\n" : ",\n") + inner + quoteJsonString(m.name) + ": "
            + (m.isText ? m.text : renderJson(m.value, level + 1));
        first = false;
    }
    return text + "\n" + makeIndent(level) + "}";
}

} // namespace Ka::Ldm
