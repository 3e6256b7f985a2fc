#pragma once

// Freeing a chain of related objects frees each one from its owner's destructor: a recursion as
// deep as the chain, which a small thread stack does not survive at the depth a load accepts. The
// containers hand the objects they hold here instead: the outermost release on a thread frees them
// one by one, and what those objects' own containers hand over meanwhile joins the same list.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/WorkerThreads.h"

namespace LumarekDataModel {
namespace detail {

inline std::vector<std::shared_ptr<LumarekObject>>*& pendingReleases()
{
    thread_local std::vector<std::shared_ptr<LumarekObject>>* pending = nullptr;
    return pending;
}

// Lets go of every pointer of the range, freeing what only they held without a recursion per level.
template <class Range>
void releaseFlat(Range& pointers) noexcept
{
    auto*& pending = pendingReleases();
    if (pending != nullptr) {
        for (auto& pointer : pointers) {
            if (pointer) {
                try {
                    pending->push_back(std::move(pointer));
                } catch (...) {
                    pointer.reset(); // no room for the list: freed here, as without it
                }
            }
        }
        return;
    }
    std::vector<std::shared_ptr<LumarekObject>> doomed;
    pending = &doomed;
    for (auto& pointer : pointers) {
        if (pointer) {
            try {
                doomed.push_back(std::move(pointer));
            } catch (...) {
                pointer.reset();
            }
        }
    }
    while (!doomed.empty()) {
        std::shared_ptr<LumarekObject> last = std::move(doomed.back());
        doomed.pop_back();
        last.reset();
    }
    pending = nullptr;
}

// As releaseFlat, for objects that several threads made, one share of the list after the other:
// each share is let go of on a thread of its own, so that what it frees goes back to the heap of
// the thread that made it while the other shares go back to theirs.
template <class P>
void releaseInShares(std::vector<P>& pointers, std::size_t shares) noexcept
{
    try {
        runShares(shares, [&pointers, shares](std::size_t k) {
            std::vector<P> share;
            share.reserve(pointers.size() / shares + 1);
            for (std::size_t i = pointers.size() * k / shares; i < pointers.size() * (k + 1) / shares; ++i) {
                share.push_back(std::move(pointers[i]));
            }
            // The calling thread frees its share here too, not after an outer release's list.
            auto*& pending = pendingReleases();
            auto* outer = std::exchange(pending, nullptr);
            releaseFlat(share);
            pending = outer;
        });
    } catch (...) {
        // What no share took is freed below.
    }
    releaseFlat(pointers);
}

} // namespace detail
} // namespace LumarekDataModel
