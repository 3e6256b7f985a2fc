#pragma once

#include "platform/design/Entity.h"

namespace Ks {

// A reference to a host object. The host counts these references; here it only points.
class StrongRefBase
{
public:
    explicit StrongRefBase(Entity* object = nullptr) : object_(object) {}

    // `resolve` asks the host to load the object when needed; here it is always at hand.
    Entity* get(bool resolve) const
    {
        (void)resolve;
        return object_;
    }
    void release() { object_ = nullptr; }

private:
    Entity* object_;
};

template <typename T>
class StrongRef : public StrongRefBase
{
public:
    explicit StrongRef(T* object = nullptr) : StrongRefBase(object) {}

    T* operator->() const { return static_cast<T*>(get(true)); }
    explicit operator bool() const { return get(true) != nullptr; }
};

} // namespace Ks
