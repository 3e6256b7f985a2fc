#pragma once

#include <memory>
#include <string>

#include <json/value.h>

#include "datamodel/core/SharedJson.h"

namespace LumarekDataModel {

// An owned JSON value: the data kept without being understood, raw-JSON members and the JSON the
// reading engine passes around. Always holds a value (never null); copies are deep.
class LumarekJson {
public:
    LumarekJson();
    LumarekJson(const Json::Value& value);
    LumarekJson(const LumarekJson& other);
    // A moved shared value stays shared and a moved view a view; a view assigned from still gives
    // a copy of its own, as members outlive the read whose view they are given.
    LumarekJson(LumarekJson&& other) noexcept;
    LumarekJson& operator=(const LumarekJson& other);
    LumarekJson& operator=(LumarekJson&& other);
    virtual ~LumarekJson();

    // Refers to a value held elsewhere instead of copying it, for handing a cached value to a read;
    // the value must outlive the view. Copies of a view own their value.
    static LumarekJson viewOf(const Json::Value& value);
    // The part (null: the whole) of a shared value, kept without a copy. Copies own their value.
    static LumarekJson sharedPart(std::shared_ptr<SharedJson> shared, const Json::Value* part);

    // For reading and changing: a value still shared with a load context's cache is copied first,
    // so that the cache keeps what was read. Not to be called on one value from two threads at once.
    Json::Value* getValue() const;
    // For reading only: never copies.
    const Json::Value& value() const { return shared_ == nullptr ? *value_ : sharedValue(); }
    bool isShared() const { return shared_ != nullptr; }

    bool isNull() const;
    bool isArray() const;
    bool isObject() const;
    // True when the value is an object with a member of exactly that name.
    bool isMember(const std::string& key) const;
    // Elements of an array or members of an object; 0 for anything else.
    unsigned size() const;
    // Null gives the empty text, numbers and booleans their text; arrays and objects make the JSON
    // library throw.
    std::string asString() const;

    // Copies of a member or an element. A missing key or index gives a null value and leaves the
    // owned value as it is; a value of another kind (a key asked of an array, an index of an
    // object) makes the JSON library throw.
    LumarekJson operator[](const std::string& key) const;
    LumarekJson operator[](unsigned index) const;

private:
    struct View {};
    LumarekJson(const Json::Value& value, View);

    const Json::Value& sharedValue() const { return shared_->valueOf(value_); }
    bool isView() const { return shared_ == nullptr && value_ != &owned_; }
    void takeOwnCopy(const Json::Value& value) const;

    // Held in place rather than on the heap: every object carries two of these, most of them null,
    // and a heap block each would cost more than the value.
    mutable Json::Value owned_; // null for a view and a shared value
    // owned_, the viewed value, or the shared part (null: the shared root).
    mutable Json::Value* value_;
    mutable std::shared_ptr<SharedJson> shared_;
};

} // namespace LumarekDataModel
