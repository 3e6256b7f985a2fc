#include "datamodel/core/LumarekJson.h"

#include <utility>

namespace LumarekDataModel {

LumarekJson::LumarekJson() : value_(&owned_) {}

LumarekJson::LumarekJson(const Json::Value& value) : owned_(value), value_(&owned_) {}

LumarekJson::LumarekJson(const LumarekJson& other) : owned_(other.value()), value_(&owned_) {}

LumarekJson::LumarekJson(LumarekJson&& other) noexcept : value_(&owned_)
{
    if (other.isView()) {
        value_ = other.value_;
    } else if (other.shared_ != nullptr) {
        value_ = other.value_;
        shared_ = std::move(other.shared_);
        other.value_ = &other.owned_;
    } else {
        owned_.swap(other.owned_);
    }
}

LumarekJson::LumarekJson(const Json::Value& value, View) : value_(const_cast<Json::Value*>(&value)) {}

LumarekJson LumarekJson::viewOf(const Json::Value& value) { return LumarekJson(value, View{}); }

LumarekJson LumarekJson::sharedPart(std::shared_ptr<SharedJson> shared, const Json::Value* part)
{
    LumarekJson json;
    if (shared == nullptr) {
        if (part != nullptr) {
            json.owned_ = *part;
        }
        return json;
    }
    shared->keep(part);
    json.value_ = const_cast<Json::Value*>(part);
    json.shared_ = std::move(shared);
    return json;
}

LumarekJson& LumarekJson::operator=(const LumarekJson& other)
{
    if (this == &other) {
        return *this;
    }
    // Assigning to a view gives it a value of its own: the viewed value is not written through. The
    // copy is made before the old value goes, as the other may view a part of it.
    takeOwnCopy(other.value());
    return *this;
}

LumarekJson& LumarekJson::operator=(LumarekJson&& other)
{
    if (this == &other) {
        return *this;
    }
    if (other.isView()) {
        takeOwnCopy(*other.value_);
        return *this;
    }
    // What this held goes only once the other's value is taken: the other may be a part of it.
    std::shared_ptr<SharedJson> held = std::move(shared_);
    Json::Value old;
    old.swap(owned_);
    if (other.shared_ != nullptr) {
        value_ = other.value_;
        shared_ = std::move(other.shared_);
        other.value_ = &other.owned_;
    } else {
        owned_.swap(other.owned_);
        value_ = &owned_;
    }
    return *this;
}

LumarekJson::~LumarekJson() = default;

void LumarekJson::takeOwnCopy(const Json::Value& value) const
{
    Json::Value copy(value);
    owned_.swap(copy);
    value_ = &owned_;
    shared_.reset();
}

Json::Value* LumarekJson::getValue() const
{
    if (shared_ == nullptr) {
        return value_;
    }
    if (shared_->isInCache()) {
        takeOwnCopy(sharedValue());
        return value_;
    }
    // Only this object's members share the value once the context is gone: changed in place.
    return shared_->ownValueOf(value_);
}

bool LumarekJson::isNull() const { return value().isNull(); }

bool LumarekJson::isArray() const { return value().isArray(); }

bool LumarekJson::isObject() const { return value().isObject(); }

bool LumarekJson::isMember(const std::string& key) const
{
    return value().isObject() && value().isMember(key);
}

unsigned LumarekJson::size() const { return value().size(); }

std::string LumarekJson::asString() const { return value().asString(); }

LumarekJson LumarekJson::operator[](const std::string& key) const
{
    return LumarekJson(value()[key]);
}

LumarekJson LumarekJson::operator[](unsigned index) const
{
    return LumarekJson(value()[static_cast<Json::ArrayIndex>(index)]);
}

} // namespace LumarekDataModel
