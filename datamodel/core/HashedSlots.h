#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "datamodel/core/LargeBlockAllocator.h"

namespace LumarekDataModel {

// An open-addressed table of handles to entries kept elsewhere, found by the hash of their text and
// a comparison with the entry itself, so no text is copied again. Nothing is removed one by one;
// the table grows to stay at most half full. Handle{} marks a free slot: a null pointer, or a place
// counted from 1.
template <class Handle>
class HashedSlots {
public:
    // The handle of the entry that matches(handle) accepts among those of this hash; Handle{} when
    // none does.
    template <class Matches>
    Handle find(std::size_t hash, Matches&& matches) const
    {
        return slots_.empty() ? Handle{} : slots_[probe(hash, matches)].handle;
    }
    // As find; when none matches, the handle make() gives is added and returned.
    template <class Matches, class Make>
    Handle findOrAdd(std::size_t hash, Matches&& matches, Make&& make)
    {
        growFor(size_ + 1);
        Slot& slot = slots_[probe(hash, matches)];
        if (slot.handle == Handle{}) {
            slot = Slot{hash, make()};
            ++size_;
        }
        return slot.handle;
    }
    // Adds an entry known not to be there yet.
    void add(std::size_t hash, Handle handle)
    {
        growFor(size_ + 1);
        slots_[probe(hash, matchesNone)] = Slot{hash, handle};
        ++size_;
    }
    // Empties the table, keeping room for the given number of entries.
    void reset(std::size_t entries = 0)
    {
        slots_.assign(capacityFor(entries), Slot{});
        size_ = 0;
    }
    // Empties the table and gives its memory back.
    void clear()
    {
        Slots().swap(slots_);
        size_ = 0;
    }
    std::size_t size() const { return size_; }
    // The slots a table of this many entries has: at least twice as many, a power of two.
    static std::size_t capacityFor(std::size_t entries)
    {
        std::size_t capacity = 64;
        while (capacity < entries * 2) {
            capacity *= 2;
        }
        return capacity;
    }

private:
    struct Slot {
        std::size_t hash = 0;
        Handle handle{};
    };

    static bool matchesNone(const Handle&) { return false; }
    // The slot of the matching entry, or the free slot where it would go.
    template <class Matches>
    std::size_t probe(std::size_t hash, const Matches& matches) const
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = hash & mask;
        while (slots_[at].handle != Handle{} && !(slots_[at].hash == hash && matches(slots_[at].handle))) {
            at = (at + 1) & mask;
        }
        return at;
    }
    void growFor(std::size_t entries)
    {
        if (entries * 2 <= slots_.size()) {
            return;
        }
        Slots old(capacityFor(entries));
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.handle != Handle{}) {
                slots_[probe(slot.hash, matchesNone)] = slot;
            }
        }
    }

    using Slots = std::vector<Slot, LargeBlockAllocator<Slot>>;
    Slots slots_;
    std::size_t size_ = 0;
};

} // namespace LumarekDataModel
