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
// the order they were set.
class JsonObjectText {
public:
    void set(const std::string& name, const Json::Value& value);
    void set(const std::string& name, Json::Value&& value);
    void setText(const std::string& name, std::string jsonText);
    bool empty() const { return members_.empty(); }
    bool has(const std::string& name) const;
    std::string render(int level) const;
    // The rendered text, appended to out.
    void appendTo(std::string& out, int level) const;

private:
    struct Member {
        std::string name;
        Json::Value value;
        std::string text;
        bool isText = false;
    };
    Member& member(const std::string& name);

    std::vector<Member> members_;
};

} // namespace Ka::Ldm
