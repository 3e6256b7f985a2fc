#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "datamodel/core/HashedSlots.h"
#include "datamodel/core/LargeBlockAllocator.h"

namespace LumarekDataModel {

// The names a folder held when it was listed, each with whether it is a regular file itself. The
// names lie back to back in one text and are found through one table: a set of strings would take
// two heap blocks a name, made and freed again by every load and save of a large folder. Of names
// that read alike the first added is kept.
class FolderListing {
public:
    // Adds the name unless one that reads alike is there.
    void add(std::string_view name, bool isPlainRegularFile)
    {
        index_.findOrAdd(
            std::hash<std::string_view>()(name), named(name),
            [&]() {
                entries_.push_back(Stored{names_.size(), name.size(), isPlainRegularFile});
                names_.append(name.data(), name.size());
                return static_cast<std::uint32_t>(entries_.size());
            });
    }
    // Whether the name is listed; isPlainRegularFile, when given, tells whether as a regular file
    // itself.
    bool find(std::string_view name, bool* isPlainRegularFile = nullptr) const
    {
        const std::uint32_t place = index_.find(std::hash<std::string_view>()(name), named(name));
        if (place == 0) {
            return false;
        }
        if (isPlainRegularFile != nullptr) {
            *isPlainRegularFile = entries_[place - 1].isPlainRegularFile;
        }
        return true;
    }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // Calls visit(name, isPlainRegularFile) for each name, in the order added.
    template <class Visit>
    void forEach(Visit visit) const
    {
        for (const Stored& entry : entries_) {
            visit(nameOf(entry), entry.isPlainRegularFile);
        }
    }

private:
    struct Stored {
        std::size_t begin;
        std::size_t size;
        bool isPlainRegularFile;
    };
    std::string_view nameOf(const Stored& entry) const { return std::string_view(names_).substr(entry.begin, entry.size); }
    // Whether the entry at a place of the index holds the name.
    struct Named {
        const FolderListing& listing;
        std::string_view name;
        bool operator()(std::uint32_t place) const { return listing.nameOf(listing.entries_[place - 1]) == name; }
    };
    Named named(std::string_view name) const { return Named{*this, name}; }

    std::string names_;
    std::vector<Stored, LargeBlockAllocator<Stored>> entries_;
    HashedSlots<std::uint32_t> index_; // places counted from 1
};

} // namespace LumarekDataModel
