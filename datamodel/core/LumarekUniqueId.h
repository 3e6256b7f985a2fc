#pragma once

#include <atomic>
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

// A new id that is made when it is first looked at: a random id costs a system call, and most
// holders of one (every pointer member of every loaded object) never show theirs. Looks from several
// threads at once are safe; a copy holds the same id as its source.
class LazyUniqueId {
public:
    LazyUniqueId() : id_(LumarekUniqueId::Undefined()) {}
    LazyUniqueId(const LazyUniqueId& other) : id_(other.get()), made_(true) {}
    LazyUniqueId& operator=(const LazyUniqueId& other);
    LazyUniqueId& operator=(const LumarekUniqueId& id);

    const LumarekUniqueId& get() const
    {
        return made_.load(std::memory_order_acquire) ? id_ : make();
    }
    operator const LumarekUniqueId&() const { return get(); }
    const std::string& toString() const { return get().toString(); }
    bool isUndefined() const { return get().isUndefined(); }

    friend bool operator==(const LazyUniqueId& a, const LazyUniqueId& b) { return a.get() == b.get(); }
    friend bool operator!=(const LazyUniqueId& a, const LazyUniqueId& b) { return a.get() != b.get(); }
    friend bool operator==(const LazyUniqueId& a, const LumarekUniqueId& b) { return a.get() == b; }
    friend bool operator!=(const LazyUniqueId& a, const LumarekUniqueId& b) { return a.get() != b; }
    friend bool operator==(const LumarekUniqueId& a, const LazyUniqueId& b) { return a == b.get(); }
    friend bool operator!=(const LumarekUniqueId& a, const LazyUniqueId& b) { return a != b.get(); }

private:
    const LumarekUniqueId& make() const;

    mutable LumarekUniqueId id_;
    mutable std::atomic<bool> made_{false};
};

// The lower-case text of a new random UUID (36 characters); empty when the system gives none.
std::string makeRandomId();

} // namespace LumarekDataModel
