#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <json/value.h>

#include "datamodel/core/FolderListing.h"
#include "datamodel/core/HashedSlots.h"
#include "datamodel/core/LargeBlockAllocator.h"
#include "datamodel/core/LumarekJson.h"
#include "datamodel/core/LumarekUniqueId.h"
#include "datamodel/core/ObjectStates.h"

namespace Ks::OS {
class OpenFolder;
}

namespace LumarekDataModel {

class LumarekObject;
class LoadLending;

// The state of one project load, created and filled by whoever starts the load: the folder, the
// storage mode, the object JSON of every object looked up so far (relationships merged in), and
// the converted flag. In single-file mode the creator puts every object's JSON into jsonCache
// before reading starts; nothing is then read from disk.
class LoadContext {
public:
    LoadContext() = default;
    LoadContext(std::string folder, EStorageMode storageMode);
    LoadContext(const LoadContext&) = default;
    LoadContext(LoadContext&&) noexcept = default;
    LoadContext& operator=(const LoadContext& other);
    LoadContext& operator=(LoadContext&& other) noexcept;
    ~LoadContext();

    const std::string& getFolder() const { return folder; }
    const EStorageMode& getStorageMode() const { return storageMode; }

    // The object JSON of the id, read once and then served from the cache. 0 with a copy in out;
    // otherwise a code and out unchanged: eErrorUndefinedObjectId, eErrorObjectNotInProject (single
    // file and not cached), eErrorInvalidObjectId, eErrorObjectFileNotFound (no file),
    // eErrorReadFailed (a link, a FIFO, a folder whose text is no UTF-8), eErrorSyntax (no usable
    // "data" element 0).
    // The id is validated before any file is touched. Reports nothing.
    int getObjectJson(const LumarekUniqueId& id, LumarekJson& out);
    // As getObjectJson, but out points at the cached JSON instead of a copy.
    int findObjectJson(const LumarekUniqueId& id, const Json::Value*& out);
    // What an object read from the cache keeps of an object JSON: the whole (part null) or a part
    // of it. Shared with the cache rather than copied when object is the cache's entry of its "id"
    // and no other keeper shares that entry yet (one object's members share it, two objects never
    // do); a copy otherwise, and for a small part that no share of the entry holds yet.
    LumarekJson keepJson(const Json::Value& object, const Json::Value* part, const void* keeper);
    // The id's object JSON read from its files as a look-up that misses the cache reads it, with
    // the same codes, the cache left alone. Once folderListing() was taken, several threads may
    // call it at once.
    int readObjectFiles(const std::string& id, Json::Value& object);
    // Object JSON read ahead of the look-ups, asked by a look-up that misses the cache before it
    // reads the files itself: take() answers false when it does not hold the id, else gives the
    // code and JSON that reading the files gave, once. Set by whoever reads ahead, for as long as it
    // reads; a copied or moved context starts without one.
    using Cache = std::map<std::string, Json::Value>;
    class AheadSource {
    public:
        virtual ~AheadSource() = default;
        virtual bool take(const std::string& id, int& code, Json::Value& object) = 0;
        // Where the id's entry goes in the cache: an entry at or after its place, as a hint to the
        // insert (a wrong one only costs the insert a walk of the tree).
        virtual Cache::iterator placeHint(const std::string& id, Cache& cache) = 0;
        // Told of every entry the look-ups put into the cache while the source is set.
        virtual void placed(const std::string& id, Cache::iterator entry) = 0;
    };
    void setAheadSource(AheadSource* source) { ahead_.source = source; }
    // Makes finding the entries now in jsonCache cheaper; what is added later is found as before.
    // The entries a look-up adds are indexed as they come.
    void indexCache();
    // Given by the creator once jsonCache is filled: its values in the order they were parsed, and
    // where each share that one thread parsed begins. When the context goes, or is assigned over,
    // they are freed in that order, a large context's shares each on a thread of its own, before
    // the map itself: memory given back in the order it was taken costs far less than in the map's
    // id order, and each share goes back to the heap of the thread that took it.
    using ValueList = std::vector<Json::Value*, LargeBlockAllocator<Json::Value*>>;
    void setParsedOrder(ValueList values, std::vector<std::size_t> shareStarts);

    // The "relationships" member of the id's cached object JSON, loaded as getObjectJson does;
    // a null value when there is none or the object cannot be had. Points into the cache, whose
    // entries stay in place while further objects are looked up: readers take it by reference.
    const Json::Value& getRelationships(const LumarekUniqueId& id);

    // The ids whose relationships are being followed right now, outermost first. A relationship
    // that leads back to one of them is a cycle.
    bool isOnLoadPath(const std::string& id) const;
    // Objects following relationships nest this deep at most, far deeper than any real project: a
    // longer chain is refused with a code. A save refuses anything nested deeper (counted the same
    // way), so whatever it writes loads again; deep levels go on on a large stack (StackRoom.h).
    static constexpr std::size_t kMaxLoadDepth = 5000;
    bool isLoadPathFull() const { return loadPath.size() >= kMaxLoadDepth; }
    void enterLoadPath(const std::string& id) { loadPath.push_back(id); }
    void leaveLoadPath() { loadPath.pop_back(); }

    // The work of one load is bounded by what is stored: an object reached along many paths is
    // made once per path, so a few kilobytes of files naming each other can stand for millions of
    // objects. One read of a root (the outermost read through the context) makes at most
    // kMadePerStored related objects per object stored, plus kMadeAnyway: each related object read
    // (array element, pointer target, embedded member) and each object JSON kept for an unknown
    // class counts once. The objects stored are those of the project file in single-file mode and
    // the folder's entries (or the objects read so far, if more) in one file per object.
    static constexpr std::size_t kMadePerStored = 64;
    static constexpr std::size_t kMadeAnyway = 4096;
    // Counts objects made; false from the first object beyond the bound on, for the rest of the read.
    bool countMade(std::size_t count = 1);
    bool isOverBudget() const;
    // The bound now, for messages.
    std::size_t madeBound();
    // Whether contexts may be lent from this one, for several threads to read through at once
    // (LoadLending): single-file, its cache complete and indexed, nothing read ahead, within the
    // bound, and not lent itself.
    bool canLend() const;
    // Marks the reads of objects that nest in one another: the outermost starts the count afresh.
    void enterRead();
    void leaveRead() { --readNesting_; }

    std::string folder;
    EStorageMode storageMode = eFilePerObject;
    // Ordered on purpose: a hashed map measured no faster here. Its large bucket array, freed after
    // the many small JSON nodes, makes the allocator merge all of them at once inside the load.
    // Entries are added, never removed, while the context lives: what points into it stays valid.
    std::map<std::string, Json::Value> jsonCache;
    // Set by the creator when the data was converted from an older stored form: every unique
    // object read through the context is rewritten at the next save.
    bool converted = false;
    std::vector<std::string> loadPath;

    // How the folder's listing, taken at the first file looked up, knows a name: not there, a
    // regular file of the folder itself, or unknown (another kind of entry, or no listing) so that
    // the system is asked. Spares each lookup its calls to the system.
    enum class Listed { eAbsent, ePlainFile, eUnknown };
    Listed findInListing(const std::string& name);
    // The listing findInListing answers from (name, whether a regular file itself), taken now if it
    // was not yet; null when the folder cannot be listed.
    const FolderListing* folderListing();
    // The folder held open for this context's files, opened at the first use (again when folder
    // was changed since): they are read relative to it, with no link followed.
    const Ks::OS::OpenFolder& openFolder();
    // False when the folder's text is no UTF-8 (or holds a NUL): it names no folder of the system,
    // and every file looked up in it answers eErrorReadFailed.
    bool isFolderUsable() const;

private:
    // Ways to an entry of jsonCache quicker than the map's own walk, asked before it: the last few
    // ids found (a read asks for one object's JSON several times in a row) and, once indexCache was
    // called, a hash table of the entries then present. Both point into this context's own map: a
    // copied or moved context starts without them, and so does the one moved from.
    class Shortcuts {
    public:
        using Entry = std::map<std::string, Json::Value>::value_type;

        Shortcuts() = default;
        Shortcuts(const Shortcuts&) noexcept {}
        Shortcuts(Shortcuts&& other) noexcept { other.clear(); }
        Shortcuts& operator=(const Shortcuts&) noexcept
        {
            clear();
            return *this;
        }
        Shortcuts& operator=(Shortcuts&& other) noexcept
        {
            clear();
            other.clear();
            return *this;
        }
        ~Shortcuts() = default;

        const Json::Value* find(const std::string& id) const;
        // As find, asking the index alone: what a context's lent contexts ask at once.
        const Json::Value* findIndexed(const std::string& id) const;
        void remember(const std::string& id, const Json::Value* value);
        void index(const std::map<std::string, Json::Value>& cache);
        // Adds an entry the map gained since: the index keeps covering all it held.
        void add(const Entry& entry);
        // How many entries the index holds: as many as the map means it holds them all, since
        // entries are never removed.
        std::size_t indexed() const { return index_.size(); }
        void clear();

    private:
        static constexpr std::size_t kRecent = 2;
        std::string recentIds_[kRecent];
        const Json::Value* recentValues_[kRecent] = {};
        std::size_t nextRecent_ = 0;
        HashedSlots<const Entry*> index_;
    };
    Shortcuts shortcuts_;

    // The entries kept shared by objects. When the context goes or is assigned over, each entry
    // still kept moves to its keepers before the cache is freed. The keys point into this
    // context's own map: a copy starts without them, a move takes them along with the entries.
    class SharedEntries {
    public:
        SharedEntries() = default;
        SharedEntries(const SharedEntries&) noexcept {}
        SharedEntries(SharedEntries&& other) noexcept;
        SharedEntries& operator=(const SharedEntries&) = delete;
        SharedEntries& operator=(SharedEntries&& other) noexcept;
        ~SharedEntries() { handOver(); }

        // Null when another keeper shares the entry, or none does and mayStart is false.
        std::shared_ptr<SharedJson> share(Json::Value& entry, const void* keeper, bool mayStart);
        // Whether a keeper still shares the entry here; if so, value is what share gives keeper.
        bool findLive(const Json::Value& entry, const void* keeper, std::shared_ptr<SharedJson>& value) const;
        // Takes the shares of other, which then holds none, as a group of their own.
        void adopt(SharedEntries& other);
        void handOver() noexcept;
        static std::size_t hashOf(const Json::Value* entry);

    private:
        struct Shared {
            const Json::Value* entry = nullptr;
            std::weak_ptr<SharedJson> value;
            const void* keeper = nullptr;
        };
        std::size_t placeOf(const Json::Value* entry) const;
        // The place found for the entry (0: none), or the one it is given now.
        std::size_t placeOrAdd(const Json::Value* entry, std::size_t place);
        // As findLive, with the entry's own place here already found.
        bool findLiveAt(std::size_t place, const Json::Value& entry, const void* keeper,
                        std::shared_ptr<SharedJson>& value) const;
        // Moves the live shares, its groups' too, into target's own entries.
        void foldInto(SharedEntries& target);
        void foldGroupsInto(SharedEntries& target);
        // In the order shared, which is the order the shares were made in memory: the hand-over
        // walks them so. Found by entry through the index (places counted from 1).
        std::vector<Shared> entries_;
        HashedSlots<std::size_t> index_;
        // Shares taken whole from contexts lent from this one, none of whose entries is shared
        // here as well.
        std::vector<SharedEntries> groups_;
    };
    SharedEntries shared_;

    struct AheadLink {
        AheadLink() = default;
        AheadLink(const AheadLink&) noexcept {}
        AheadLink& operator=(const AheadLink&) noexcept
        {
            source = nullptr;
            return *this;
        }
        AheadSource* source = nullptr;
    };
    AheadLink ahead_;

    // What setParsedOrder was given. Its pointers lead into this context's own map: a copy starts
    // without them, a move takes them along with the map's entries.
    class ParsedOrder {
    public:
        ParsedOrder() = default;
        ParsedOrder(const ParsedOrder&) noexcept {}
        ParsedOrder(ParsedOrder&& other) noexcept;
        ParsedOrder& operator=(const ParsedOrder&) = delete;
        ParsedOrder& operator=(ParsedOrder&& other) noexcept;
        ~ParsedOrder() = default;

        void set(ValueList values, std::vector<std::size_t> shareStarts, std::size_t cacheSize);
        // Frees the values, when the map still holds as many entries as it did when they were set.
        void release(std::size_t cacheSize) noexcept;

    private:
        ValueList values_;
        std::vector<std::size_t> shareStarts_;
        std::size_t cacheSize_ = 0;
    };
    ParsedOrder parsed_;

    std::size_t readNesting_ = 0;
    std::size_t made_ = 0;
    bool overBudget_ = false;
    // Set on a context lent for reads at once: its look-ups, shares and count go to the lender's.
    friend class LoadLending;
    LoadLending* lending_ = nullptr;

    // Shared by copies of the context: the same folder, opened once.
    std::shared_ptr<const Ks::OS::OpenFolder> openFolder_;
    std::string openFolderText_;
    bool listingTaken_ = false;
    bool listingUsable_ = false;
    FolderListing listing_;
};

// Keeps an id on the load path for the lifetime of the guard.
class LoadPathGuard {
public:
    LoadPathGuard(LoadContext& context, const std::string& id) : context_(context) { context_.enterLoadPath(id); }
    ~LoadPathGuard() { context_.leaveLoadPath(); }
    LoadPathGuard(const LoadPathGuard&) = delete;
    LoadPathGuard& operator=(const LoadPathGuard&) = delete;

private:
    LoadContext& context_;
};

// Keeps a read of an object marked for the lifetime of the guard.
class ReadNestingGuard {
public:
    explicit ReadNestingGuard(LoadContext& context) : context_(context) { context_.enterRead(); }
    ~ReadNestingGuard() { context_.leaveRead(); }
    ReadNestingGuard(const ReadNestingGuard&) = delete;
    ReadNestingGuard& operator=(const ReadNestingGuard&) = delete;

private:
    LoadContext& context_;
};

// A JSON text a load parses holds at most this many values, or the load ends with
// eErrorLoadTooLarge. Values are counted before the parse, strings skipped: one, and one more for each
// comma and each opening bracket. The parsed document takes about a hundred bytes a value whatever
// the text's size, so a text of numbers alone is bounded by its values, not its bytes: the default
// holds a document of a few GiB, and a project about seven times the size of a real one of 100,000
// objects (4.9 million values in 83 MiB).
constexpr std::size_t kDefaultJsonValueLimit = std::size_t(32) << 20;
std::size_t jsonValueLimit();
void setJsonValueLimit(std::size_t values);

// Parses one JSON file (a UTF-8 path): 0 and the root value; eErrorCannotLoad when it cannot be
// opened; eErrorIntegerValue or eErrorSyntax (jsonParseErrorCode) when it does not parse;
// eErrorLoadTooLarge when it holds more values than jsonValueLimit.
std::pair<int, Json::Value> readJsonFile(const std::string& path);
// As readJsonFile, for a text already read. A text nesting far deeper than our writer nests is
// parsed on a thread with a large stack (eErrorCannotLoad when none can be had): the JSON reader recurses per level.
std::pair<int, Json::Value> parseJsonText(const char* begin, const char* end);

// The object JSON of every object named in the relationships (single and array "data" entries)
// and, depth first, of the objects those name in turn. Entries that cannot be had are left out;
// an object reached along two paths stands in the result twice, but its own related objects are
// gathered only the first time, and an entry that leads back to an object already on the walk's
// own path is left out, so a cycle ends the walk. Each object JSON gathered counts as an object made
// (LoadContext::countMade): the walk ends once the load's bound is passed. object keeps what is
// gathered (LoadContext::keepJson).
std::vector<LumarekJson> collectForwardRelatedObjects(LumarekObject& object, LoadContext& context,
                                                      const LumarekJson& relationships);

// True when the object's exact dynamic type is listed (a listed base class does not match).
bool isTypeListed(const std::vector<const std::type_info*>& types, const LumarekObject* object);

} // namespace LumarekDataModel
