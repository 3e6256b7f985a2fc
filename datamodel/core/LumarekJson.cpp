#include "datamodel/core/LumarekJson.h"

namespace LumarekDataModel {

LumarekJson::LumarekJson() : value_(std::make_unique<Json::Value>()) {}

LumarekJson::LumarekJson(const Json::Value& value) : value_(std::make_unique<Json::Value>(value)) {}

LumarekJson::LumarekJson(const LumarekJson& other) : value_(std::make_unique<Json::Value>(*other.value_)) {}

LumarekJson& LumarekJson::operator=(const LumarekJson& other)
{
    if (this != &other) {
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
