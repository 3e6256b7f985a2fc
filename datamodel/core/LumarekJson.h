#pragma once

#include <string>

#include <json/value.h>

namespace LumarekDataModel {

// An owned JSON value: the data kept without being understood, raw-JSON members and the JSON the
// reading engine passes around. Always holds a value (never null); copies are deep.
class LumarekJson {
public:
    LumarekJson();
    LumarekJson(const Json::Value& value);
    LumarekJson(const LumarekJson& other);
    LumarekJson& operator=(const LumarekJson& other);
    virtual ~LumarekJson();

    // Refers to a value held elsewhere instead of copying it, for handing a cached value to a read;
    // the value must outlive the view. Copies of a view own their value.
    static LumarekJson viewOf(const Json::Value& value);

    Json::Value* getValue() const { return value_; }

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

    // Held in place rather than on the heap: every object carries two of these, most of them null,
    // and a heap block each would cost more than the value.
    Json::Value owned_; // null for a view
    Json::Value* value_;
};

} // namespace LumarekDataModel
