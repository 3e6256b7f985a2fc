#pragma once

// What a container remembers of the relationship entries it last read from a folder or handed to a
// save: a fingerprint of them, so that a later save can tell the writer that the folder still holds
// them without the writer reading the folder.

#include <cstddef>
#include <cstdint>
#include <cstring>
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
    // Eight bytes a step: a save's check of a large project hashes every id it reaches.
    void addText(std::string_view text)
    {
        // The length first: ("ab", "c") and ("a", "bc") differ.
        mix(text.size());
        std::size_t at = 0;
        for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + at, sizeof word);
            mix(word);
        }
        if (at < text.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + at, text.size() - at);
            mix(word);
        }
    }
    void mix(std::uint64_t word)
    {
        hash_ = (hash_ ^ word) * kMultiplier;
        hash_ ^= hash_ >> 29;
    }

    static constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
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
