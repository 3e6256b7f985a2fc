#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <json/value.h>

#include "datamodel/core/HashedSlots.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/SaveContext.h"
#include "ldm/JsonText.h"

namespace Ka::Ldm {

// The project writer's save context: a JSON project writer whose folders the data model's reading
// engine reads back, in both storage modes.
//
// Objects hand over their values by id while they write themselves; the writer keeps them per id
// and lays out an object's file when the object asks for it. The files themselves are written by
// finish(): one "<id>.json" per object ({"data": [object]}) or one "project.json"
// ({"data": [object, ...]}, see ProjectLoading.h), named from the id and the storage mode being
// written. Relationship keys are written lower-cased; a key that received entries in this save takes
// exactly those, every other key keeps what the target folder holds (entries whose object is gone
// from it are dropped) or what the object kept from a newer version. An object whose file is not
// rewritten but whose relationships changed gets a complete "<id>.relationships.json". Data kept
// from newer versions (unknown attributes and top-level members, unknown relationship keys and the
// objects they lead to) is written back with the object.
class JsonProjectWriter : public LumarekDataModel::SaveContext {
public:
    JsonProjectWriter(std::string folder, LumarekDataModel::EStorageMode mode, std::uint32_t saveFlags);
    ~JsonProjectWriter() override;

    // Creates the folder, writes the root object (which writes everything it reaches) and then the
    // files. dataFileFlag asks for text copies of binary data. 0 or the first failure.
    int save(LumarekDataModel::LumarekObject& root, LumarekDataModel::MessageLog* messages,
             std::uint8_t dataFileFlag = 0);
    // The steps of save, for a save of several roots: begin, write each root, finish. A removal
    // worked off under one root keeps the files of what that root and the earlier ones reach, not
    // of what a later root reaches.
    int begin(LumarekDataModel::MessageLog* messages);
    int writeRoot(LumarekDataModel::LumarekObject& root, LumarekDataModel::MessageLog* messages,
                  std::uint8_t dataFileFlag = 0);
    int finish(LumarekDataModel::MessageLog* messages);

    // Whether each file, and the folder, reach the disk before the roots are linked (off: a kill
    // of the process keeps what the system holds; only a crash of the system loses it).
    void setSyncBeforeRoots(bool sync) { syncBeforeRoots_ = sync; }
    // Off, the writer threads link files in any order, as saves once did: only for measuring what
    // the order costs, since a save cut off then may leave a folder that does not load.
    void setLinkAfterNamed(bool ordered) { linkAfterNamed_ = ordered; }

    // The file names written by finish and kept in the folder, in the order written.
    const std::vector<std::string>& writtenFiles() const { return writtenFiles_; }
    // The ids announced through registerForwardDataObject.
    const std::set<std::string>& forwardDataObjects() const { return forwardDataObjects_; }

    const std::string& getFolder() const override;
    std::uint32_t getSaveFlags() const override;
    int writeObjectFile(LumarekDataModel::LumarekUniqueObject& object, const std::string& typeName,
                        LumarekDataModel::MessageLog* messages) override;
    LumarekDataModel::EStorageMode getStorageMode() const override;
    int writeRelationship(const LumarekDataModel::LumarekUniqueId& ownerId, const std::string& propertyName,
                          const std::string& typeName, const LumarekDataModel::LumarekUniqueId& targetId, bool isArray,
                          LumarekDataModel::MessageLog* messages, bool incrementalEntry) override;
    int writeString(const LumarekDataModel::LumarekUniqueId& objectId, const std::string& name,
                    const std::string& text) override;
    int writeEnum(const LumarekDataModel::LumarekUniqueId& objectId, const std::string& name,
                  const LumarekDataModel::LumarekEnum& value) override;
    int writeBool(const LumarekDataModel::LumarekUniqueId& objectId, const std::string& name, bool value) override;
    int writeInteger(const LumarekDataModel::LumarekUniqueId& objectId, const std::string& name,
                     std::int64_t value) override;
    int writeUnsigned(const LumarekDataModel::LumarekUniqueId& objectId, const std::string& name,
                      std::uint64_t value) override;
    int writeDouble(const LumarekDataModel::LumarekUniqueId& objectId, const std::string& name, double value) override;
    int writeFloat(const LumarekDataModel::LumarekUniqueId& objectId, const std::string& name, float value) override;
    int writeJson(const LumarekDataModel::LumarekUniqueId& objectId, const std::string& name,
                  const LumarekDataModel::LumarekJson& value) override;
    int writeArrayText(const LumarekDataModel::LumarekUniqueId& ownerId, const std::string& name,
                       const std::string& jsonText) override;
    int writeDataFileAttribute(const LumarekDataModel::LumarekUniqueId& objectId, const std::string& key,
                               const std::string& text) override;
    void registerForwardDataObject(const LumarekDataModel::LumarekUniqueId& objectId) override;
    void beginObjectValues(const LumarekDataModel::LumarekUniqueId& objectId, bool fileWritten) override;
    void relationshipAsStored(const LumarekDataModel::LumarekUniqueId& ownerId, const std::string& propertyName,
                              std::size_t entries) override;
    void relationshipLeftAsHeld(const LumarekDataModel::LumarekUniqueId& ownerId,
                                const std::string& propertyName) override;
    std::shared_ptr<const bool> saveOutcome() const override;
    bool takesValuesOf(const LumarekDataModel::LumarekUniqueId& objectId) override;
    bool heldNoFileOf(const LumarekDataModel::LumarekUniqueId& ownerId) const override;

private:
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
        // One of typeNames_.
        const std::string* typeName = nullptr;
        bool fileRequested = false;

        ObjectExtras& madeExtras();
    };
    // One received entry; the entries of a key are linked in the order received, their ids side
    // by side in one text of the save.
    struct RelationshipEntry {
        std::size_t idBegin;
        std::size_t idSize;
        const std::string* typeName;
        std::uint32_t next;
    };
    static constexpr std::uint32_t kNoEntry = 0xffffffffu;
    static constexpr std::uint32_t kNoFile = 0xffffffffu;
    struct RelationshipEntries {
        std::string ids;
        std::vector<RelationshipEntry> entries;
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
    // One key of an object's relationships as written: what the folder or the object kept, or the
    // entries received in this save.
    struct RelationshipMember {
        Json::Value kept;
        const PendingRelationship* received = nullptr;
    };
    // The keys of an object's relationships in key order; most objects have a few keys, laid out
    // once.
    class Relationships {
    public:
        using Member = std::pair<std::string, RelationshipMember>;
        RelationshipMember& operator[](const std::string& key);
        void erase(const std::string& key);
        bool empty() const { return members_.empty(); }
        std::vector<Member>::const_iterator begin() const { return members_.begin(); }
        std::vector<Member>::const_iterator end() const { return members_.end(); }

    private:
        std::vector<Member>::iterator lowerBound(const std::string& key);
        std::vector<Member> members_;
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

    // Everything the save holds for one id: what it handed over as an object, the entries it
    // received as an owner, what its members said about them and what the folder holds for it.
    struct Record {
        std::string id;
        // Whether it handed over values or asked for its file.
        bool hasObject = false;
        // Whether the id was found fit to name a file.
        bool idChecked = false;
        bool heldLooked = false;
        const Json::Value* held = nullptr;
        PendingObject object;
        // Received keys (one of relationshipKeys_ each) in key order.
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
    // What an object's relationships are laid out from: the merge with what was kept, or what it
    // received alone.
    struct RelationshipsView {
        const Relationships* merged = nullptr;
        const Record* received = nullptr;
        bool empty() const;
    };

    int beginSave(LumarekDataModel::MessageLog* messages);
    int walkRoot(LumarekDataModel::LumarekObject& root, LumarekDataModel::MessageLog* messages, std::uint8_t dataFileFlag);
    // Whether the folder holds what the root's last save left there (the same project file; each
    // object's file), and nothing it wrote has changed since.
    bool holdsAsLastSaved(LumarekDataModel::LumarekUniqueObject& root) const;
    // After a save of one root that ended well: what tells the next save of it that the folder
    // still holds what was written now.
    void rememberLastSave();
    // The load context of what the folder held when the save began: a single file is parsed only
    // once something asks for what it held.
    LumarekDataModel::LoadContext* heldContext();
    int finishSave(LumarekDataModel::MessageLog* messages);
    // Empties the records and the received entries, and drops everything that points into them.
    void forgetRecords();
    Record& pending(const std::string& id);
    Record& recordOf(const std::string& id);
    // Where the id's values go; null while they are left out.
    PendingObject* valuesOf(const std::string& id);
    // What the target folder holds for the id (relationships merged in); null when nothing.
    const Json::Value& held(const std::string& id);
    // Whether the target folder has an entry of the name id + suffix, as the listing taken by begin
    // shows.
    bool isListed(const std::string& id, const char* suffix) const;
    bool isPresent(const std::string& id);
    // record: what the id handed over and received, or null.
    Relationships mergedRelationships(const std::string& id, const Record* record);
    // Whether the object's relationships are exactly what it received.
    bool isReceivedOnly(const std::string& id, const Record& record);
    // Whether the relationships the folder holds for an object not rewritten stay as they are;
    // false also when that takes the full merge to tell.
    bool keepsHeldRelationships(const Record& record, const Json::Value& heldRelationships);
    // Whether the members of an owner not rewritten said that what it received is what the folder
    // holds, each key by one member and with every entry that member handed over.
    bool receivedAsStored(const Record& record) const;
    // What the members of the owner said about its stored relationships, made on first use.
    StoredMarks& marksOf(const LumarekDataModel::LumarekUniqueId& ownerId);
    const std::string& internTypeName(const std::string& typeName);
    // The key a property name is written under.
    const std::string& relationshipKey(const std::string& propertyName);
    void appendRelationshipsOf(std::string& out, const RelationshipsView& relationships, int level) const;
    std::string relationshipsFileText(const RelationshipsView& relationships) const;
    // Appends the object's text to out, taking what the object handed over.
    void renderObject(const std::string& id, PendingObject& object, const RelationshipsView& relationships,
                      int level, std::string& out);
    class FileQueue;
    // Adds the queue index of the id's object file when it is queued in this save.
    void addFileOf(const std::string& id, std::vector<std::uint32_t>& names) const;
    // Each id the relationships name.
    template <class Visit>
    void forEachNamedId(const RelationshipsView& relationships, Visit&& visit) const;
    // Deletes the temporaries our own file writes left in the folder.
    void sweepTemporaries();
    // Reports each file that could not be written in their order, and lists the written ones in
    // writtenFiles_ in that order; 0 or the first failure's code.
    int reportFiles(const FileQueue& files, LumarekDataModel::MessageLog* messages);

    std::string folder_;
    LumarekDataModel::EStorageMode mode_;
    std::uint32_t saveFlags_;
    Records records_;
    // The records asked for most recently: an object's values come between those of its members.
    std::array<Record*, 8> recentRecords_{};
    std::size_t nextRecent_ = 0;
    Record* lastPending_ = nullptr;
    // The objects announced most recently as keeping their files, whose values are left out; an
    // empty text is a free place.
    std::array<std::string, 32> recentSkips_;
    std::size_t nextSkip_ = 0;
    const std::string* lastSkipped_ = nullptr;
    // The objects that asked for their file, in the order they asked.
    std::vector<Record*> fileOrder_;
    RelationshipEntries entries_;
    PendingRelationship* lastRelationship_ = nullptr;
    Record* lastRelationshipOwner_ = nullptr;
    std::string lastRelationshipName_;
    // The lower-cased keys, each once, and the key of each property name met.
    std::unordered_set<std::string> relationshipKeys_;
    std::unordered_map<std::string, const std::string*> keyOfName_;
    // The type names of the received entries and of the objects, each once.
    std::unordered_set<std::string> typeNames_;
    const std::string* lastTypeName_ = nullptr;
    std::set<std::string> forwardDataObjects_;
    std::unique_ptr<LumarekDataModel::LoadContext> held_;
    bool heldDeferred_ = false;
    // A root whose folder stays as it is: its walk is left out unless another root comes.
    LumarekDataModel::LumarekUniqueObject* unchangedRoot_ = nullptr;
    std::uint8_t unchangedRootFlag_ = 0;
    // The target folder's entries when the save began, as the held load context lists them (name,
    // whether a regular file itself); null when the folder cannot be listed.
    const std::unordered_map<std::string, bool>* listing_ = nullptr;
    std::vector<std::string> writtenFiles_;
    // Set once the save has ended; what the objects recorded from it counts only when true.
    std::shared_ptr<bool> outcome_;
    bool rootFailed_ = false;
    // Whether begin prepared this save: a save that did not begin writes nothing.
    bool began_ = false;
    // The ids of the roots of this save: their files are linked last.
    std::unordered_set<std::string> rootIds_;
    bool syncBeforeRoots_ = false;
    bool linkAfterNamed_ = true;
};

} // namespace Ka::Ldm
