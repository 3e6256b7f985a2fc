#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <json/value.h>

#include "datamodel/core/HashedSlots.h"
#include "ldm/JsonText.h"

namespace Ka::Ldm::JsonWriting {

// What an object kept from a newer version, and its data-file attributes: most objects have
// none of it, so it is made for the few that do.
struct ObjectExtras {
    Json::Value dataFileAttributes;
    // Kept from a newer version: top-level members and attributes this version does not know.
    Json::Value keptTopLevel;
    Json::Value keptAttributes;
    Json::Value keptRelationships;
    std::vector<Json::Value> keptObjects;
    Json::Value externalData;
};

struct PendingObject {
    JsonObjectText attributes;
    std::unique_ptr<ObjectExtras> extras;
    // One of the save's interned type names.
    const std::string* typeName = nullptr;
    bool fileRequested = false;

    ObjectExtras& madeExtras();
};

// One received entry; the entries of a key are linked in the order received, their ids side by
// side in one text of the save.
struct RelationshipEntry {
    std::size_t idBegin;
    std::size_t idSize;
    const std::string* typeName;
    std::uint32_t next;
};
constexpr std::uint32_t kNoEntry = 0xffffffffu;
constexpr std::uint32_t kNoFile = 0xffffffffu;

struct RelationshipEntries {
    std::string ids;
    std::vector<RelationshipEntry> entries;

    std::string idOf(const RelationshipEntry& entry) const { return std::string(ids, entry.idBegin, entry.idSize); }
};

// The entries received for one key.
struct PendingRelationship {
    bool isArray = false;
    // Every call for the key, the one of an emptied array included.
    std::size_t calls = 0;
    std::size_t size = 0;
    std::uint32_t first = kNoEntry;
    std::uint32_t last = kNoEntry;
};

// What the members of an owner said about its stored relationships.
struct StoredMarks {
    struct Key {
        std::size_t entries = 0;
        int marks = 0;
    };
    bool leftAsHeld = false;
    std::map<std::string, Key> keys;
};

// Everything the save holds for one id: what it handed over as an object, the entries it received
// as an owner, what its members said about them and what the folder holds for it.
struct Record {
    std::string id;
    // Whether it handed over values or asked for its file.
    bool hasObject = false;
    // Whether the id was found fit to name a file.
    bool idChecked = false;
    bool heldLooked = false;
    const Json::Value* held = nullptr;
    PendingObject object;
    // Received keys (one of the save's interned keys each) in key order.
    std::vector<std::pair<const std::string*, PendingRelationship>> relationships;
    std::unique_ptr<StoredMarks> marks;
    // Its object file's place in the save's queue, once queued.
    std::uint32_t fileIndex = kNoFile;

    PendingRelationship& relationship(const std::string* key);
    const PendingRelationship* findRelationship(const std::string& key) const;
};

// The records of a save: stable addresses, one hash look-up per id, freed block by block.
class Records {
public:
    Records() = default;
    Records(Records&& other) noexcept;
    Records& operator=(Records&&) = delete;
    std::size_t size() const { return size_; }
    Record* find(const std::string& id) const;
    Record& get(const std::string& id);
    template <class Visit>
    void forEach(Visit&& visit)
    {
        for (std::size_t i = 0; i < size_; ++i) {
            visit(blocks_[i / kBlock][i % kBlock]);
        }
    }
    void clear();

private:
    static constexpr std::size_t kBlock = 512;
    std::vector<std::unique_ptr<Record[]>> blocks_;
    std::size_t size_ = 0;
    LumarekDataModel::HashedSlots<Record*> index_;
};

// What the last calls of a save asked for. Objects hand over their values, arrays their entries
// and the entries of one array mostly their type one after another: what the last call asked for
// is mostly asked again.
class RecentCalls {
public:
    // The record of the id, taken from the last few asked for before the index.
    Record& recordOf(Records& records, const std::string& id);
    // The record an object hands its values to.
    Record& pending(Records& records, const std::string& id);
    // The record values were last handed to, when it is the id's; else null.
    Record* lastPendingIf(const std::string& id) const
    {
        return lastPending_ != nullptr && lastPending_->id == id ? lastPending_ : nullptr;
    }

    // Whether the id was announced lately as keeping its file: its values are left out.
    bool isSkipped(const std::string& id);
    void skip(const std::string& id);
    void unskip(const std::string& id);

    // The record of the owner whose entries were handed over last, when it is the id's; else null.
    Record* relationshipOwnerIf(const std::string& owner) const
    {
        return lastRelationshipOwner_ != nullptr && lastRelationshipOwner_->id == owner ? lastRelationshipOwner_
                                                                                        : nullptr;
    }
    // A new owner: the next entry names its key again.
    void newRelationshipOwner() { lastRelationship_ = nullptr; }
    // The entries of the key under the owner; key: called for the key of the property name when
    // it is not the one of the last call.
    template <class KeyOf>
    PendingRelationship& relationshipOf(Record& owner, const std::string& propertyName, KeyOf&& keyOf)
    {
        if (lastRelationship_ == nullptr || lastRelationshipName_ != propertyName) {
            lastRelationship_ = &owner.relationship(&keyOf(propertyName));
            lastRelationshipOwner_ = &owner;
            lastRelationshipName_ = propertyName;
        }
        return *lastRelationship_;
    }

    const std::string& internTypeName(std::unordered_set<std::string>& typeNames, const std::string& typeName);

    // The records are gone: nothing may point into them.
    void forgetRecords();
    // The save has ended: nothing of it is asked for again.
    void forgetSave();

private:
    std::array<Record*, 8> recentRecords_{};
    std::size_t nextRecent_ = 0;
    Record* lastPending_ = nullptr;
    // The objects announced most recently as keeping their files; an empty text is a free place.
    std::array<std::string, 32> recentSkips_;
    std::size_t nextSkip_ = 0;
    const std::string* lastSkipped_ = nullptr;
    PendingRelationship* lastRelationship_ = nullptr;
    Record* lastRelationshipOwner_ = nullptr;
    std::string lastRelationshipName_;
    const std::string* lastTypeName_ = nullptr;
};

} // namespace Ka::Ldm::JsonWriting
