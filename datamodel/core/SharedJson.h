#pragma once

#include <json/value.h>

namespace LumarekDataModel {

// A value of a load context's cache that an object read from it keeps, in whole or in part,
// instead of a copy. While the context lives the value stays in its cache and is read there.
// When the context goes, what is kept moves here without a copy: the one part kept, when only
// one is (the rest of the entry goes with the cache), else the whole value, with every part
// where it was.
class SharedJson {
public:
    explicit SharedJson(Json::Value& held) : held_(&held) {}
    SharedJson(const SharedJson&) = delete;
    SharedJson& operator=(const SharedJson&) = delete;

    // Told of each part a keeper reads through this (null: the whole value).
    void keep(const Json::Value* part)
    {
        if (part == nullptr) {
            whole_ = true;
        } else if (onlyPart_ == nullptr) {
            onlyPart_ = part;
        } else if (part != onlyPart_) {
            severalParts_ = true;
        }
    }
    // What a keeper of the part (null: the whole) reads, while in the cache and after.
    const Json::Value& valueOf(const Json::Value* part) const
    {
        if (held_ != nullptr) {
            return part != nullptr ? *part : *held_;
        }
        return part == nullptr || part == movedPart_ ? own_ : *part;
    }
    // The same, to be changed in place once the cache has let it go.
    Json::Value* ownValueOf(const Json::Value* part)
    {
        return part == nullptr || part == movedPart_ ? &own_ : const_cast<Json::Value*>(part);
    }
    bool isInCache() const { return held_ != nullptr; }
    // Called by the context before it frees its entry.
    void takeFromCache() noexcept
    {
        if (held_ == nullptr) {
            return;
        }
        if (!whole_ && !severalParts_ && onlyPart_ != nullptr) {
            own_.swap(*const_cast<Json::Value*>(onlyPart_));
            movedPart_ = onlyPart_;
        } else {
            own_.swap(*held_);
        }
        held_ = nullptr;
    }

private:
    Json::Value* held_;
    Json::Value own_;
    const Json::Value* onlyPart_ = nullptr;
    // Where the part that moved into own_ was: only compared, never read, once the cache is gone.
    const Json::Value* movedPart_ = nullptr;
    bool whole_ = false;
    bool severalParts_ = false;
};

} // namespace LumarekDataModel
