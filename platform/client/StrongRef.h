#pragma once

#include <memory>

#include "platform/client/Entity.h"

namespace Ks {

// An owning reference to a host entity.
class StrongRefBase
{
public:
    StrongRefBase() = default;
    explicit StrongRefBase(std::shared_ptr<Entity> entity) : entity_(std::move(entity)) {}

    // The entity; `resolve` asks the host to load it first when it is not loaded (ours always are).
    Entity* get(bool resolve) const
    {
        (void)resolve;
        return entity_.get();
    }
    bool isNull() const { return !entity_; }

protected:
    std::shared_ptr<Entity> entity_;
};

template <class T>
class StrongRef : public StrongRefBase
{
public:
    StrongRef() = default;
    explicit StrongRef(std::shared_ptr<T> entity) : StrongRefBase(std::move(entity)) {}
    // A reference to an entity the host keeps alive itself; it does not own it.
    explicit StrongRef(T* entity) : StrongRefBase(std::shared_ptr<Entity>(std::shared_ptr<Entity>(), entity)) {}

    T* operator->() const { return static_cast<T*>(entity_.get()); }
    T& operator*() const { return *static_cast<T*>(entity_.get()); }
};

} // namespace Ks
