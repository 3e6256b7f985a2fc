#pragma once

#include <string>

namespace LumarekDataModel {

// An object id: one narrow text. A new id is the lower-case text of a random UUID; the undefined id
// is the empty text. Ids compare byte by byte.
class LumarekUniqueId {
public:
    // A new id (makeRandomId); the empty, undefined id when the system gives no UUID.
    LumarekUniqueId();
    LumarekUniqueId(const LumarekUniqueId& other) = default;
    LumarekUniqueId& operator=(const LumarekUniqueId& other) = default;

    // The shared undefined id, built on first use.
    static const LumarekUniqueId& Undefined();

    // Takes the text only when it is a valid id or the undefined id (isValidId(text, true, true)).
    bool assign(const std::string& text);

    const std::string& toString() const { return text_; }
    bool isUndefined() const { return text_.empty(); }

    friend bool operator==(const LumarekUniqueId& a, const LumarekUniqueId& b) { return a.text_ == b.text_; }
    friend bool operator!=(const LumarekUniqueId& a, const LumarekUniqueId& b) { return a.text_ != b.text_; }
    friend bool operator<(const LumarekUniqueId& a, const LumarekUniqueId& b) { return a.text_ < b.text_; }

private:
    struct UndefinedTag {};
    explicit LumarekUniqueId(UndefinedTag) {}

    // The only member: property tables address an id as its text (kind ePropertyString for "Id").
    std::string text_;
};

// The lower-case text of a new random UUID (36 characters); empty when the system gives none.
std::string makeRandomId();

} // namespace LumarekDataModel
