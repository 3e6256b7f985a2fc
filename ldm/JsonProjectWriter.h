#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <json/value.h>

#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/SaveContext.h"
#include "datamodel/core/SaveMemo.h"
#include "ldm/writer/StoredRelationships.h"
#include "ldm/writer/WriterRecords.h"

namespace LumarekDataModel {
class WorkerThreads;
}

namespace Ka::Ldm {

namespace JsonWriting {
class FileQueue;
}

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
    using Record = JsonWriting::Record;
    using Records = JsonWriting::Records;
    using PendingObject = JsonWriting::PendingObject;
    using Relationships = JsonWriting::Relationships;
    using StoredMarks = JsonWriting::StoredMarks;
    using FileQueue = JsonWriting::FileQueue;
    // What finish lays out besides the objects that asked for their file.
    struct SaveLayout;

    // The save's steps (SaveSteps.cpp).
    int beginSave(LumarekDataModel::MessageLog* messages);
    int walkRoot(LumarekDataModel::LumarekObject& root, LumarekDataModel::MessageLog* messages, std::uint8_t dataFileFlag);
    // Deletes the temporaries our own file writes left in the folder.
    void sweepTemporaries();
    int finishSave(LumarekDataModel::MessageLog* messages);
    // Whether the object of the id is written in this save.
    bool isWritten(const SaveLayout& layout, const std::string& id) const;
    // The relationships files of the owners whose object file is not rewritten, in id order.
    void layOutOwnerFiles(SaveLayout& layout);
    // The objects that unknown data leads to: they go back with their owners.
    void layOutKeptObjects(SaveLayout& layout);
    // Hands every file to the queue in an order each state of the folder on the way loads from.
    void queueFiles(SaveLayout& layout, FileQueue& files);
    void queueObject(SaveLayout& layout, FileQueue& files, Record& record, bool isRoot);
    // Moves the records away to be freed on another thread; null when the save is small.
    std::unique_ptr<LumarekDataModel::WorkerThreads> releaseRecordsAside();
    // Reports each file that could not be written in their order, and lists the written ones in
    // writtenFiles_ in that order; 0 or the first failure's code.
    int reportFiles(const FileQueue& files, LumarekDataModel::MessageLog* messages);
    // reportFiles, and after a failure takes back the new files nothing names.
    int reportSave(const FileQueue& files, LumarekDataModel::MessageLog* messages);
    // Empties the records and the received entries, and drops everything that points into them.
    void forgetRecords();
    // Adds the queue index of the id's object file when it is queued in this save.
    void addFileOf(const std::string& id, std::vector<std::uint32_t>& names) const;

    // The unchanged re-save (UnchangedSave.cpp).
    // Whether the folder holds what the root's last save left there (the same project file; each
    // object's file), and nothing it wrote has changed since.
    bool holdsAsLastSaved(LumarekDataModel::LumarekUniqueObject& root) const;
    // What tells the next save of the one root that the folder still holds what this save writes:
    // taken once the walk is done, while the files are being written (nothing changes the objects
    // then); null for a save of several roots or of none.
    std::unique_ptr<LumarekDataModel::SaveMemo::LastSave> lastSaveOfRoot() const;
    // After a save of one root that ended well: keeps what lastSaveOfRoot took with the root.
    void rememberLastSave();

    // What the folder held and the merge with it (StoredRelationships.cpp).
    // The load context of what the folder held when the save began: a single file is parsed only
    // once something asks for what it held.
    LumarekDataModel::LoadContext* heldContext();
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

    // Where the id's values go; null while they are left out.
    PendingObject* valuesOf(const std::string& id);
    const std::string& internTypeName(const std::string& typeName);
    // The key a property name is written under.
    const std::string& relationshipKey(const std::string& propertyName);

    std::string folder_;
    LumarekDataModel::EStorageMode mode_;
    std::uint32_t saveFlags_;
    Records records_;
    JsonWriting::RecentCalls recent_;
    // The objects that asked for their file, in the order they asked.
    std::vector<Record*> fileOrder_;
    JsonWriting::RelationshipEntries entries_;
    // The lower-cased keys, each once, and the key of each property name met.
    std::unordered_set<std::string> relationshipKeys_;
    std::unordered_map<std::string, const std::string*> keyOfName_;
    // The type names of the received entries and of the objects, each once.
    std::unordered_set<std::string> typeNames_;
    std::unique_ptr<LumarekDataModel::LoadContext> held_;
    bool heldDeferred_ = false;
    // A root whose folder stays as it is: its walk is left out unless another root comes.
    LumarekDataModel::LumarekUniqueObject* unchangedRoot_ = nullptr;
    std::uint8_t unchangedRootFlag_ = 0;
    // The target folder's entries when the save began, as the held load context lists them (name,
    // whether a regular file itself); null when the folder cannot be listed.
    const LumarekDataModel::FolderListing* listing_ = nullptr;
    mutable std::string listedName_; // isListed's name, kept for its room
    std::vector<std::string> writtenFiles_;
    // What lastSaveOfRoot took during the save, or what escaped it.
    std::unique_ptr<LumarekDataModel::SaveMemo::LastSave> lastSave_;
    std::exception_ptr lastSaveEscaped_;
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
