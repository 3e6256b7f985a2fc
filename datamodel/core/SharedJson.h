#pragma once

#include <json/value.h>

namespace LumarekDataModel {

// A value of a load context's cache that an object read from it keeps, in whole or in part,
// instead of a copy. While the context lives the value stays in its cache and is read there;
// when the context goes, the value moves here, with every part where it was.
class SharedJson {
public:
    explicit SharedJson(Json::Value& held) : held_(&held) {}
    SharedJson(const SharedJson&) = delete;
    SharedJson& operator=(const SharedJson&) = delete;

    const Json::Value& root() const { return held_ != nullptr ? *held_ : own_; }
    Json::Value& ownRoot() { return own_; }
    bool isInCache() const { return held_ != nullptr; }
    // Called by the context before it frees its entry.
    void takeFromCache() noexcept
    {
        if (held_ != nullptr) {
            own_.swap(*held_);
            held_ = nullptr;
        }
    }

private:
    Json::Value* held_;
    Json::Value own_;
};

} // namespace LumarekDataModel
