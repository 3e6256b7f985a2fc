#pragma once

namespace Ks {

// The base of the host's design objects.
class Entity
{
public:
    virtual ~Entity() = default;
};

} // namespace Ks
