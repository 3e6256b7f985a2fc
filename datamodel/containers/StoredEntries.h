#pragma once

// What a container remembers of the relationship entries it last read from a folder or handed to a
// save: a fingerprint of them, so that a later save can tell the writer that the folder still holds
// them without the writer reading the folder.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "datamodel/core/FileUtilities.h"

namespace LumarekDataModel {

// A 64-bit hash over entries (id text, type name text), in order.
class EntriesFingerprint {
public:
    void add(std::string_view id, std::string_view typeName)
    {
        addText(id);
        addText(typeName);
    }
    std::uint64_t value() const { return hash_; }

private:
    void addText(std::string_view text)
    {
        // The length first: ("ab", "c") and ("a", "bc") differ.
        mix(text.size());
        for (const char c : text) {
            hash_ ^= static_cast<unsigned char>(c);
            hash_ *= kPrime;
        }
    }
    void mix(std::size_t size)
    {
        for (int shift = 0; shift < 64; shift += 8) {
            hash_ ^= (static_cast<std::uint64_t>(size) >> shift) & 0xffu;
            hash_ *= kPrime;
        }
    }

    static constexpr std::uint64_t kPrime = 1099511628211ull;
    std::uint64_t hash_ = 14695981039346656037ull;
};

// The fingerprint of the entries as a folder stores them (one file per object), with that folder,
// or unknown. One recorded by a save counts once that save has ended with every file written.
class StoredEntries {
public:
    void forget()
    {
        known_ = false;
        folder_.clear();
        confirmedBy_.reset();
    }
    void recordRead(std::uint64_t fingerprint, const std::string& folder)
    {
        fingerprint_ = fingerprint;
        folder_ = folder;
        known_ = true;
        confirmedBy_.reset();
    }
    // outcome: set by the save once it is known whether it wrote everything; null records nothing.
    void recordWritten(std::uint64_t fingerprint, const std::string& folder, std::shared_ptr<const bool> outcome)
    {
        if (outcome == nullptr) {
            forget();
            return;
        }
        fingerprint_ = fingerprint;
        folder_ = folder;
        known_ = true;
        confirmedBy_ = std::move(outcome);
    }
    bool matches(std::uint64_t fingerprint, const std::string& folder) const
    {
        return known_ && fingerprint_ == fingerprint && (!confirmedBy_ || *confirmedBy_) &&
               isSameFolderText(folder_, folder);
    }

private:
    std::uint64_t fingerprint_ = 0;
    bool known_ = false;
    std::string folder_;
    std::shared_ptr<const bool> confirmedBy_;
};

} // namespace LumarekDataModel
