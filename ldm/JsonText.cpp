/*
 * Turns jsoncpp values into indented text by recursion, and assembles objects whose members mix
 * such values with text rendered beforehand. appendJson handles arrays and objects itself and
 * passes the rest to appendScalar; renderJson is the same walk into a fresh string. JsonObjectText
 * gathers members through set and setText, which find or create their slot with member(), and
 * produces output in appendTo, where value members go through appendJson and text members are
 * copied as they are.
 */
#include "ldm/JsonText.h"

#include <cmath>
#include <utility>

#include "datamodel/core/ValueConversions.h"

namespace Ka::Ldm {

namespace {

using LumarekDataModel::appendJsonDouble;
using LumarekDataModel::appendQuotedJsonString;

// Expects neither an array nor an object: appendJson takes those first, and here they would fall
// into the default branch and come out as null.
void appendScalar(std::string& out, const Json::Value& value)
{
    switch (value.type()) {
    case Json::intValue: out += std::to_string(value.asLargestInt()); break;
    case Json::uintValue: out += std::to_string(value.asLargestUInt()); break;
    case Json::realValue: appendJsonDouble(out, value.asDouble()); break;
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

// level is the depth of the line the value starts on. The opening bracket goes wherever out ends,
// so the caller has already indented; children sit one level deeper and the closing bracket
// returns to level. At level 0, [1,2] takes four lines: the bracket, TAB and 1 with a comma, TAB
// and 2, the closing bracket.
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

std::size_t JsonObjectText::indexOf(const std::string& name) const
{
    for (std::size_t i = 0; i < members_.size(); ++i) {
        const Member& existing = members_[i];
        if (existing.nameSize == name.size() && buffer_.compare(existing.nameBegin, existing.nameSize, name) == 0) {
            return i;
        }
    }
    return members_.size();
}

// The returned reference points into members_ and holds only until the next new member, as
// push_back may move the array. Members keep offsets instead of pointers, so growth of buffer_
// does not disturb them.
JsonObjectText::Member& JsonObjectText::member(const std::string& name)
{
    const std::size_t index = indexOf(name);
    if (index < members_.size()) {
        return members_[index];
    }
    if (members_.empty()) {
        // Room for a typical object at once, rather than growing step by step.
        members_.reserve(12);
        buffer_.reserve(256);
    }
    // A new member starts as an empty text member; its value of -1 is what makes set() give it a
    // slot in values_.
    members_.push_back(Member{buffer_.size(), name.size(), 0, 0, -1});
    buffer_ += name;
    return members_.back();
}

bool JsonObjectText::has(const std::string& name) const { return indexOf(name) < members_.size(); }

void JsonObjectText::set(const std::string& name, const Json::Value& value) { set(name, Json::Value(value)); }

// Setting a name again keeps its place in the output. An earlier value is replaced in its slot; a
// text member becomes a value member, and its old text stays in buffer_ without being written.
void JsonObjectText::set(const std::string& name, Json::Value&& value)
{
    Member& target = member(name);
    if (target.value >= 0) {
        values_[static_cast<std::size_t>(target.value)] = std::move(value);
        return;
    }
    target.value = static_cast<long>(values_.size());
    values_.push_back(std::move(value));
}

void JsonObjectText::setText(const std::string& name, const std::string& jsonText)
{
    setTextWith(name, [&](std::string& out) { out += jsonText; });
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
        appendQuotedJsonString(out, buffer_.data() + m.nameBegin, m.nameSize);
        out += ": ";
        if (m.value >= 0) {
            appendJson(out, values_[static_cast<std::size_t>(m.value)], level + 1);
        } else {
            // Nothing is re-indented here, so a text of several lines must have been rendered for
            // level + 1.
            out.append(buffer_, m.textBegin, m.textSize);
        }
        first = false;
    }
    out += '\n';
    appendIndent(out, level);
    out += '}';
}

} // namespace Ka::Ldm
