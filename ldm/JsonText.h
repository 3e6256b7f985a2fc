#pragma once

#include <string>
#include <utility>
#include <vector>

#include <json/value.h>

namespace Ka::Ldm {

// JSON text as the project writer lays it out: one member or element per line, indented with TABs,
// members of objects in key order. Numbers keep their full precision (doubles with 17 digits); a
// not-a-number value is written as null.
std::string renderJson(const Json::Value& value, int level);
// The same text, appended to out.
void appendJson(std::string& out, const Json::Value& value, int level);

// A JSON object whose members are either values or ready JSON text spliced in verbatim, written in
// the order they were set. Names and texts share one buffer: an object costs a few allocations,
// not a few per member.
class JsonObjectText {
public:
    void set(const std::string& name, const Json::Value& value);
    void set(const std::string& name, Json::Value&& value);
    void setText(const std::string& name, const std::string& jsonText);
    // Sets the member to the text that append(out) appends to out.
    template <class Append>
    void setTextWith(const std::string& name, Append&& append)
    {
        Member& target = member(name);
        target.value = -1;
        target.textBegin = buffer_.size();
        append(buffer_);
        target.textSize = buffer_.size() - target.textBegin;
    }
    bool empty() const { return members_.empty(); }
    bool has(const std::string& name) const;
    // The rendered text, appended to out.
    void appendTo(std::string& out, int level) const;
    // About the size of the rendered text at the given level.
    std::size_t sizeHint() const { return buffer_.size() + members_.size() * 8; }

private:
    struct Member {
        std::size_t nameBegin;
        std::size_t nameSize;
        std::size_t textBegin;
        std::size_t textSize;
        // Index into values_, or -1 for a text member.
        long value;
    };
    Member& member(const std::string& name);
    // The member's index, or the number of members when there is none of this name.
    std::size_t indexOf(const std::string& name) const;

    std::string buffer_;
    std::vector<Member> members_;
    std::vector<Json::Value> values_;
};

} // namespace Ka::Ldm
