#include "datamodel/core/LumarekJson.h"

namespace LumarekDataModel {

LumarekJson::LumarekJson() : owned_(std::make_unique<Json::Value>()), value_(owned_.get()) {}

LumarekJson::LumarekJson(const Json::Value& value) : owned_(std::make_unique<Json::Value>(value)), value_(owned_.get()) {}

LumarekJson::LumarekJson(const LumarekJson& other)
    : owned_(std::make_unique<Json::Value>(*other.value_)), value_(owned_.get())
{
}

LumarekJson::LumarekJson(const Json::Value& value, View) : value_(const_cast<Json::Value*>(&value)) {}

LumarekJson LumarekJson::viewOf(const Json::Value& value) { return LumarekJson(value, View{}); }

LumarekJson& LumarekJson::operator=(const LumarekJson& other)
{
    if (this == &other) {
        return *this;
    }
    // Assigning to a view gives it a value of its own: the viewed value is not written through.
    if (!owned_) {
        owned_ = std::make_unique<Json::Value>(*other.value_);
        value_ = owned_.get();
    } else {
        *value_ = *other.value_;
    }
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
