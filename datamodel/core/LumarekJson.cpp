#include "datamodel/core/LumarekJson.h"

namespace LumarekDataModel {

LumarekJson::LumarekJson() : value_(&owned_) {}

LumarekJson::LumarekJson(const Json::Value& value) : owned_(value), value_(&owned_) {}

LumarekJson::LumarekJson(const LumarekJson& other) : owned_(*other.value_), value_(&owned_) {}

LumarekJson::LumarekJson(const Json::Value& value, View) : value_(const_cast<Json::Value*>(&value)) {}

LumarekJson LumarekJson::viewOf(const Json::Value& value) { return LumarekJson(value, View{}); }

LumarekJson& LumarekJson::operator=(const LumarekJson& other)
{
    if (this == &other) {
        return *this;
    }
    // Assigning to a view gives it a value of its own: the viewed value is not written through. The
    // copy is made before the old value goes, as the other may view a part of it.
    Json::Value copy(*other.value_);
    owned_.swap(copy);
    value_ = &owned_;
    return *this;
}

LumarekJson::~LumarekJson() = default;

bool LumarekJson::isNull() const { return value_->isNull(); }

bool LumarekJson::isArray() const { return value_->isArray(); }

bool LumarekJson::isObject() const { return value_->isObject(); }

bool LumarekJson::isMember(const std::string& key) const
{
    return value_->isObject() && value_->isMember(key);
}

unsigned LumarekJson::size() const { return value_->size(); }

std::string LumarekJson::asString() const { return value_->asString(); }

LumarekJson LumarekJson::operator[](const std::string& key) const
{
    const Json::Value& constValue = *value_;
    return LumarekJson(constValue[key]);
}

LumarekJson LumarekJson::operator[](unsigned index) const
{
    const Json::Value& constValue = *value_;
    return LumarekJson(constValue[static_cast<Json::ArrayIndex>(index)]);
}

} // namespace LumarekDataModel
