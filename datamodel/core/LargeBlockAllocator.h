#pragma once

#include <cstddef>
#include <limits>
#include <memory>
#include <new>

#include "platform/os/SystemMemory.h"

namespace LumarekDataModel {

// For the large tables of one load or save: a block of kSystemBlockFrom bytes or more comes from the
// system and goes straight back to it. The heap would keep such a block, and freeing it there makes
// the heap first merge every small block freed since, which after a large load is hundreds of
// thousands. Smaller blocks come from the heap as usual.
template <class T>
class LargeBlockAllocator {
public:
    using value_type = T;
    static constexpr std::size_t kSystemBlockFrom = 256u << 10;

    LargeBlockAllocator() noexcept = default;
    template <class U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        if (n * sizeof(T) < kSystemBlockFrom) {
            return std::allocator<T>().allocate(n);
        }
        void* block = Ks::OS::allocateSystemBlock(n * sizeof(T));
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t n) noexcept
    {
        if (n * sizeof(T) < kSystemBlockFrom) {
            std::allocator<T>().deallocate(block, n);
        } else {
            Ks::OS::freeSystemBlock(block, n * sizeof(T));
        }
    }

    template <class U>
    bool operator==(const LargeBlockAllocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const LargeBlockAllocator<U>&) const noexcept
    {
        return false;
    }
};

} // namespace LumarekDataModel
