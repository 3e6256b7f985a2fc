#pragma once

#include <string>
#include <utility>

#include "platform/design/Entity.h"

namespace Ks::Comp {

// A design component of the host; the caller keeps it alive while a job uses it.
class Component : public Ks::Entity
{
public:
    Component() = default;
    explicit Component(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }

private:
    std::string name_;
};

} // namespace Ks::Comp
