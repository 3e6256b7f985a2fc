#include "ldm/JsonText.h"

#include <cmath>
#include <utility>

#include "datamodel/core/ValueConversions.h"

namespace Ka::Ldm {

namespace {

using LumarekDataModel::formatJsonDouble;
using LumarekDataModel::appendQuotedJsonString;

void appendScalar(std::string& out, const Json::Value& value)
{
    switch (value.type()) {
    case Json::intValue: out += std::to_string(value.asLargestInt()); break;
    case Json::uintValue: out += std::to_string(value.asLargestUInt()); break;
    case Json::realValue: out += formatJsonDouble(value.asDouble()); break;
    case Json::stringValue: {
        // The text in place, without a copy of it.
        const char* begin = nullptr;
        const char* end = nullptr;
        if (value.getString(&begin, &end)) {
            appendQuotedJsonString(out, begin, static_cast<std::size_t>(end - begin));
        } else {
            out += "\"\"";
        }
        break;
    }
    case Json::booleanValue: out += value.asBool() ? "true" : "false"; break;
    default: out += "null"; break;
    }
}

void appendIndent(std::string& out, int level)
{
    if (level > 0) {
        out.append(static_cast<std::size_t>(level), '\t');
    }
}

} // namespace

std::string renderJson(const Json::Value& value, int level)
{
    std::string text;
    appendJson(text, value, level);
    return text;
}

void appendJson(std::string& out, const Json::Value& value, int level)
{
    if (value.isArray()) {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
            out += i == 0 ? "\n" : ",\n";
            appendIndent(out, level + 1);
            appendJson(out, value[i], level + 1);
        }
        out += '\n';
        appendIndent(out, level);
        out += ']';
        return;
    }
    if (value.isObject()) {
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        // Members in key order, as getMemberNames gives them, without copying the names.
        for (auto it = value.begin(); it != value.end(); ++it) {
            out += first ? "\n" : ",\n";
            appendIndent(out, level + 1);
            const char* nameEnd = nullptr;
            const char* name = it.memberName(&nameEnd);
            appendQuotedJsonString(out, name, static_cast<std::size_t>(nameEnd - name));
            out += ": ";
            appendJson(out, *it, level + 1);
            first = false;
        }
        out += '\n';
        appendIndent(out, level);
        out += '}';
        return;
    }
    appendScalar(out, value);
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

void JsonObjectText::set(const std::string& name, Json::Value&& value)
{
    Member& target = member(name);
    target.value = std::move(value);
    target.text.clear();
    target.isText = false;
}

void JsonObjectText::setText(const std::string& name, std::string jsonText)
{
    Member& target = member(name);
    target.value = Json::Value();
    target.text = std::move(jsonText);
    target.isText = true;
}

std::string JsonObjectText::render(int level) const
{
    std::string text;
    appendTo(text, level);
    return text;
}

void JsonObjectText::appendTo(std::string& out, int level) const
{
    if (members_.empty()) {
        out += "{}";
        return;
    }
    bool first = true;
    out += '{';
    for (const Member& m : members_) {
        out += first ? "\n" : ",\n";
        appendIndent(out, level + 1);
        appendQuotedJsonString(out, m.name);
        out += ": ";
        if (m.isText) {
            out += m.text;
        } else {
            appendJson(out, m.value, level + 1);
        }
        first = false;
    }
    out += '\n';
    appendIndent(out, level);
    out += '}';
}

} // namespace Ka::Ldm
