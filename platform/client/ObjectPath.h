#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/client/Entity.h"

namespace Ks {

// The chain of entities from a design's root down to one entity (its leaf). Two paths are equal when
// they name the same entities in the same order.
class ObjectPath
{
public:
    ObjectPath() = default;
    explicit ObjectPath(std::vector<std::shared_ptr<Entity>> entities) : entities_(std::move(entities)) {}

    bool empty() const { return entities_.empty(); }
    const std::vector<std::shared_ptr<Entity>>& entities() const { return entities_; }
    Entity* leaf() const { return entities_.empty() ? nullptr : entities_.back().get(); }
    // 0 for an empty path.
    std::uint32_t leafClientType() const { return entities_.empty() ? 0 : entities_.back()->clientType(); }
    // The entities' names joined with "/".
    std::wstring toString() const;

    bool operator==(const ObjectPath& other) const { return entities_ == other.entities_; }
    bool operator!=(const ObjectPath& other) const { return !(*this == other); }

private:
    std::vector<std::shared_ptr<Entity>> entities_;
};

} // namespace Ks
