#include "datamodel/core/LoadContext.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string_view>
#include <typeinfo>
#include <unordered_set>

#include <json/reader.h>

#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/LoadLending.h"
#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/StackRoom.h"
#include "datamodel/core/ValueConversions.h"
#include "datamodel/core/WorkerThreads.h"
#include "platform/os/FileSystem.h"

namespace LumarekDataModel {

namespace {

const Json::Value& nullValue()
{
    static const Json::Value value;
    return value;
}

// 0 when the folder holds the file as one of its own regular files, eErrorObjectFileNotFound when
// it holds no such name, eErrorReadFailed when the entry is of another kind. A link, a FIFO or a device is not a file of this
// project: a link is never followed, wherever it leads.
int askSystemForFile(LoadContext& context, const std::string& name)
{
    if (!context.isFolderUsable()) {
        return eErrorReadFailed;
    }
    switch (context.openFolder().entry(name)) {
    case Ks::OS::OpenFolder::Entry::eAbsent: return eErrorObjectFileNotFound;
    case Ks::OS::OpenFolder::Entry::eRegularFile: return eOk;
    case Ks::OS::OpenFolder::Entry::eOther: break;
    }
    return eErrorReadFailed;
}

// As askSystemForFile, answered from the folder's listing where it knows the name.
int checkFile(LoadContext& context, const std::string& name)
{
    switch (context.findInListing(name)) {
    case LoadContext::Listed::eAbsent: return eErrorObjectFileNotFound;
    case LoadContext::Listed::ePlainFile: return eOk;
    case LoadContext::Listed::eUnknown: break;
    }
    return askSystemForFile(context, name);
}

// Parses a file that checkFile let through, opened without following a link and checked on the
// open file, so an entry swapped since the check is not read through. A file that cannot be read
// after all is checked with the system again, so that it answers as it would have.
std::pair<int, Json::Value> readCheckedFile(LoadContext& context, const std::string& name)
{
    std::string content;
    if (!context.openFolder().readFile(name, content)) {
        const int found = askSystemForFile(context, name);
        return {found != eOk ? found : eErrorCannotLoad, Json::Value()};
    }
    return parseJsonText(content.data(), content.data() + content.size());
}

// Reads an object file and its relationships file into one object JSON; no cache involved.
int loadObjectJson(LoadContext& context, const std::string& id, Json::Value& object)
{
    const std::string objectFile = id + ".json";
    const int found = checkFile(context, objectFile);
    if (found != eOk) {
        return found;
    }
    auto file = readCheckedFile(context, objectFile);
    if (file.first == eErrorObjectFileNotFound) {
        return eErrorObjectFileNotFound;
    }
    // A file too large to parse says so; any other that does not parse is unreadable.
    if (file.first != eOk) {
        return file.first == eErrorLoadTooLarge ? eErrorLoadTooLarge : eErrorReadFailed;
    }
    // Any other shape than {"data": [object, ...]} is a file we cannot use.
    Json::Value& root = file.second;
    if (!root.isObject() || !root.isMember("data")) {
        return eErrorSyntax;
    }
    Json::Value& data = root["data"];
    if (!data.isArray() || data.empty() || !data[0u].isObject()) {
        return eErrorSyntax;
    }
    // The parsed file is dropped afterwards: its object is moved out, not copied.
    object.swap(data[0u]);

    const std::string relationshipsFile = id + ".relationships.json";
    const int relationshipsFound = checkFile(context, relationshipsFile);
    if (relationshipsFound == eErrorReadFailed) {
        return eErrorReadFailed;
    }
    if (relationshipsFound == eOk) {
        auto relationships = readCheckedFile(context, relationshipsFile);
        if (relationships.first == eErrorObjectFileNotFound) {
            relationships.first = eOk;
        } else if (relationships.first != eOk) {
            return relationships.first == eErrorLoadTooLarge ? eErrorLoadTooLarge : eErrorReadFailed;
        }
        Json::Value& rootValue = relationships.second;
        if (rootValue.isObject() && rootValue.isMember("relationships") && !rootValue["relationships"].isNull()) {
            object["relationships"].swap(rootValue["relationships"]);
        }
    }
    // Relationships of any other kind than an object would be walked as if they were one.
    if (object.isMember("relationships") && !object["relationships"].isNull() && !object["relationships"].isObject()) {
        return eErrorSyntax;
    }
    return eOk;
}

// Building a reader costs more than parsing a small object file: each thread keeps one, with the
// builder's default settings. A parse starts afresh, whatever the last one left.
Json::CharReader& jsonReader()
{
    thread_local const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    return *reader;
}

// A part worth sharing rather than copying. A share costs about two hundred bytes of its own
// and keeps only the part once the context goes; a copy of an object or array of two or more
// values costs that much already, a heap block for each member and each text.
bool isLargeJson(const Json::Value& value)
{
    constexpr Json::ArrayIndex kSharedFromElements = 2;
    constexpr std::size_t kSharedFromBytes = 256;
    if (value.isArray() || value.isObject()) {
        return value.size() >= kSharedFromElements;
    }
    const char* begin = nullptr;
    const char* end = nullptr;
    return value.isString() && value.getString(&begin, &end) && static_cast<std::size_t>(end - begin) >= kSharedFromBytes;
}

bool isNonEmptyObject(const Json::Value& value)
{
    return value.isObject() && !value.empty();
}

// The id texts that the relationships name, in walk order: members in key order, array entries in
// index order.
std::vector<std::string> namedIds(const Json::Value& relationships)
{
    std::vector<std::string> ids;
    if (relationships.isNull()) {
        return ids;
    }
    const Json::Value& walked =
        relationships.isObject() && relationships.isMember("relationships") ? relationships["relationships"] : relationships;
    if (!isNonEmptyObject(walked)) {
        return ids;
    }
    const auto add = [&ids](const Json::Value& entry) {
        if (!entry.isObject()) {
            return;
        }
        const Json::Value& idValue = entry["id"];
        if (!idValue.isNull() && !idValue.isString()) {
            return;
        }
        std::string id = idValue.asString();
        if (isValidId(id, true, true)) {
            ids.push_back(std::move(id));
        }
    };
    for (const std::string& key : walked.getMemberNames()) {
        const Json::Value& member = walked[key];
        if (!member.isObject() || !member.isMember("data")) {
            continue;
        }
        const Json::Value& data = member["data"];
        if (data.isArray()) {
            for (const Json::Value& entry : data) {
                add(entry);
            }
        } else {
            add(data);
        }
    }
    return ids;
}

// Depth first with a stack of its own: a chain of a hundred thousand kept objects must not exhaust
// the thread's stack. An object's own relationships are walked the first time it is collected
// only (walking them again for each further path would grow exponentially with shared objects),
// and an entry leading back to an object on the walk's own path is left out, so a cycle ends.
void collectWalk(LoadContext& context, const Json::Value& relationships, const void* keeper,
                 std::vector<LumarekJson>& result)
{
    struct Level {
        std::string id; // the object whose relationships these are; empty for the start
        std::vector<std::string> ids;
        std::size_t next = 0;
    };
    std::vector<Level> stack;
    std::unordered_set<std::string> onPath;
    std::unordered_set<std::string> expanded;
    stack.push_back(Level{std::string(), namedIds(relationships), 0});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.ids.size()) {
            onPath.erase(level.id);
            stack.pop_back();
            continue;
        }
        const std::string id = level.ids[level.next++];
        if (onPath.count(id) != 0) {
            continue;
        }
        const Json::Value* found = nullptr;
        LumarekUniqueId lookup = LumarekUniqueId::Undefined();
        lookup.assign(id);
        if (context.findObjectJson(lookup, found) != eOk) {
            continue;
        }
        if (!context.countMade()) {
            return;
        }
        LumarekJson object = context.keepJson(*found, nullptr, keeper);
        const Json::Value& own = object.value();
        std::vector<std::string> further;
        const bool expand = own.isObject() && own.isMember("relationships") && expanded.insert(id).second;
        if (expand) {
            further = namedIds(own["relationships"]);
        }
        result.push_back(std::move(object));
        if (expand) {
            onPath.insert(id);
            stack.push_back(Level{id, std::move(further), 0});
        }
    }
}

} // namespace

LoadContext::LoadContext(std::string folderText, EStorageMode mode) : folder(std::move(folderText)), storageMode(mode) {}

LoadContext::~LoadContext()
{
    shared_.handOver();
    parsed_.release(jsonCache.size());
    jsonCache.clear();
}

LoadContext& LoadContext::operator=(const LoadContext& other)
{
    if (this != &other) {
        LoadContext copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Written out member by member: the values in parsed order are freed before the map they are in.
LoadContext& LoadContext::operator=(LoadContext&& other) noexcept
{
    if (this == &other) {
        return *this;
    }
    shared_.handOver();
    parsed_.release(jsonCache.size());
    folder = std::move(other.folder);
    storageMode = other.storageMode;
    jsonCache = std::move(other.jsonCache);
    converted = other.converted;
    loadPath = std::move(other.loadPath);
    shortcuts_ = std::move(other.shortcuts_);
    shared_ = std::move(other.shared_);
    ahead_ = AheadLink();
    parsed_ = std::move(other.parsed_);
    readNesting_ = other.readNesting_;
    made_ = other.made_;
    overBudget_ = other.overBudget_;
    lending_ = other.lending_;
    listingTaken_ = other.listingTaken_;
    listingUsable_ = other.listingUsable_;
    listing_ = std::move(other.listing_);
    openFolder_ = std::move(other.openFolder_);
    openFolderText_ = std::move(other.openFolderText_);
    return *this;
}

void LoadContext::setParsedOrder(ValueList values, std::vector<std::size_t> shareStarts)
{
    parsed_.set(std::move(values), std::move(shareStarts), jsonCache.size());
}

LoadContext::ParsedOrder::ParsedOrder(ParsedOrder&& other) noexcept
    : values_(std::move(other.values_)), shareStarts_(std::move(other.shareStarts_)), cacheSize_(other.cacheSize_)
{
    other.values_.clear();
    other.shareStarts_.clear();
    other.cacheSize_ = 0;
}

LoadContext::ParsedOrder& LoadContext::ParsedOrder::operator=(ParsedOrder&& other) noexcept
{
    if (this != &other) {
        values_ = std::move(other.values_);
        shareStarts_ = std::move(other.shareStarts_);
        cacheSize_ = other.cacheSize_;
        other.values_.clear();
        other.shareStarts_.clear();
        other.cacheSize_ = 0;
    }
    return *this;
}

void LoadContext::ParsedOrder::set(ValueList values, std::vector<std::size_t> shareStarts,
                                   std::size_t cacheSize)
{
    values_ = std::move(values);
    shareStarts_ = std::move(shareStarts);
    cacheSize_ = cacheSize;
}

void LoadContext::ParsedOrder::release(std::size_t cacheSize) noexcept
{
    // A map that lost or gained entries behind the context's back is left to free itself.
    if (cacheSize == cacheSize_ && !values_.empty()) {
        const auto freeShare = [this](std::size_t share) {
            const std::size_t first = share < shareStarts_.size() ? shareStarts_[share] : 0;
            const std::size_t last = share + 1 < shareStarts_.size() ? shareStarts_[share + 1] : values_.size();
            for (std::size_t i = first; i < last && i < values_.size(); ++i) {
                Json::Value doomed;
                doomed.swap(*values_[i]);
            }
        };
        constexpr std::size_t kFreedAsideFrom = 4096;
        runShares(std::max<std::size_t>(1, shareStarts_.size()), freeShare, values_.size() >= kFreedAsideFrom);
    }
    values_.clear();
    shareStarts_.clear();
    cacheSize_ = 0;
}

int LoadContext::getObjectJson(const LumarekUniqueId& id, LumarekJson& out)
{
    const Json::Value* cached = nullptr;
    const int code = findObjectJson(id, cached);
    if (code == eOk) {
        out = LumarekJson(*cached);
    }
    return code;
}

int LoadContext::findObjectJson(const LumarekUniqueId& id, const Json::Value*& out)
{
    const std::string& text = id.toString();
    if (text.empty()) {
        return eErrorUndefinedObjectId;
    }
    if (const Json::Value* recent = shortcuts_.find(text)) {
        out = recent;
        return eOk;
    }
    if (lending_ != nullptr) {
        out = lending_->find(text);
        if (out == nullptr) {
            return eErrorObjectNotInProject;
        }
        shortcuts_.remember(text, out);
        return eOk;
    }
    // An index holding every entry answers a miss, too: the tree's walk touches a node and a key
    // far apart in memory at each of its levels. Otherwise where the id stands or would stand: a
    // file read below is put there without a second walk.
    const bool indexedAll = shortcuts_.indexed() == jsonCache.size();
    auto cached = jsonCache.end();
    if (!indexedAll) {
        cached = jsonCache.lower_bound(text);
        if (cached != jsonCache.end() && cached->first == text) {
            out = &cached->second;
            shortcuts_.remember(text, out);
            return eOk;
        }
    }
    if (storageMode == eSingleFile) {
        return eErrorObjectNotInProject;
    }
    // The id names the files read: it must be a plain id before anything is looked at.
    if (!isValidId(text, true, true)) {
        return eErrorInvalidObjectId;
    }
    Json::Value object;
    int code = eOk;
    if (ahead_.source == nullptr || !ahead_.source->take(text, code, object)) {
        code = readObjectFiles(text, object);
    }
    if (code != eOk) {
        return code;
    }
    Cache::iterator stored;
    if (!indexedAll) {
        stored = jsonCache.emplace_hint(cached, text, std::move(object));
    } else if (ahead_.source != nullptr) {
        stored = jsonCache.emplace_hint(ahead_.source->placeHint(text, jsonCache), text, std::move(object));
    } else {
        stored = jsonCache.emplace(text, std::move(object)).first;
    }
    if (ahead_.source != nullptr) {
        ahead_.source->placed(text, stored);
    }
    shortcuts_.add(*stored);
    out = &stored->second;
    shortcuts_.remember(text, out);
    return eOk;
}

LumarekJson LoadContext::keepJson(const Json::Value& object, const Json::Value* part, const void* keeper)
{
    const Json::Value& kept = part != nullptr ? *part : object;
    static const char idKey[] = "id";
    const Json::Value* idValue = object.isObject() ? object.find(idKey, idKey + sizeof idKey - 1) : nullptr;
    if (idValue == nullptr || !idValue->isString()) {
        return LumarekJson(kept);
    }
    const std::string text = idValue->asString();
    const Json::Value* entry = shortcuts_.find(text);
    if (entry == nullptr && lending_ != nullptr) {
        entry = lending_->find(text);
    } else if (entry == nullptr) {
        const auto found = jsonCache.find(text);
        entry = found != jsonCache.end() ? &found->second : nullptr;
    }
    if (entry != &object) {
        return LumarekJson(kept);
    }
    const bool mayStart = part == nullptr || isLargeJson(kept);
    Json::Value& shareable = const_cast<Json::Value&>(object);
    std::shared_ptr<SharedJson> shared;
    if (lending_ == nullptr) {
        shared = shared_.share(shareable, keeper, mayStart);
    } else if (!lending_->findShared(object, keeper, shared) && !shared_.findLive(object, keeper, shared) &&
               mayStart && lending_->claim(object)) {
        // Of keepers on several threads the first to claim the entry shares it; the others copy,
        // as a keeper after the first does in a read one by one.
        shared = shared_.share(shareable, keeper, true);
    }
    if (shared == nullptr) {
        return LumarekJson(kept);
    }
    return LumarekJson::sharedPart(std::move(shared), part);
}

LoadContext::SharedEntries::SharedEntries(SharedEntries&& other) noexcept
    : entries_(std::move(other.entries_)), index_(std::move(other.index_)), groups_(std::move(other.groups_))
{
    other.entries_.clear();
    other.index_.clear();
    other.groups_.clear();
}

LoadContext::SharedEntries& LoadContext::SharedEntries::operator=(SharedEntries&& other) noexcept
{
    if (this != &other) {
        handOver();
        entries_ = std::move(other.entries_);
        index_ = std::move(other.index_);
        groups_ = std::move(other.groups_);
        other.entries_.clear();
        other.index_.clear();
        other.groups_.clear();
    }
    return *this;
}

std::size_t LoadContext::SharedEntries::hashOf(const Json::Value* entry)
{
    // Entries lie some hundred bytes apart: mixed, so that the table's low bits tell them apart.
    std::uint64_t bits = reinterpret_cast<std::uintptr_t>(entry);
    bits *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(bits ^ (bits >> 32));
}

std::size_t LoadContext::SharedEntries::placeOf(const Json::Value* entry) const
{
    // One object's members ask one after the other.
    if (!entries_.empty() && entries_.back().entry == entry) {
        return entries_.size();
    }
    return index_.find(hashOf(entry), [this, entry](std::size_t candidate) { return entries_[candidate - 1].entry == entry; });
}

std::size_t LoadContext::SharedEntries::placeOrAdd(const Json::Value* entry, std::size_t place)
{
    if (place == 0) {
        entries_.push_back(Shared{entry, {}, nullptr});
        place = entries_.size();
        index_.add(hashOf(entry), place);
    }
    return place;
}

bool LoadContext::SharedEntries::findLive(const Json::Value& entry, const void* keeper,
                                          std::shared_ptr<SharedJson>& value) const
{
    return findLiveAt(placeOf(&entry), entry, keeper, value);
}

bool LoadContext::SharedEntries::findLiveAt(std::size_t place, const Json::Value& entry, const void* keeper,
                                            std::shared_ptr<SharedJson>& value) const
{
    std::shared_ptr<SharedJson> live = place != 0 ? entries_[place - 1].value.lock() : nullptr;
    if (live != nullptr) {
        value = entries_[place - 1].keeper == keeper ? std::move(live) : nullptr;
        return true;
    }
    return std::any_of(groups_.begin(), groups_.end(),
                       [&](const SharedEntries& group) { return group.findLive(entry, keeper, value); });
}

void LoadContext::SharedEntries::adopt(SharedEntries& other)
{
    if (other.entries_.empty() && other.groups_.empty()) {
        return;
    }
    // Each group costs every later look-up a probe: past a few, they join this one's own entries,
    // each entry once.
    constexpr std::size_t kMostGroups = 8;
    if (groups_.size() >= kMostGroups) {
        foldGroupsInto(*this);
    }
    groups_.push_back(std::move(other));
}

void LoadContext::SharedEntries::foldGroupsInto(SharedEntries& target)
{
    for (SharedEntries& group : groups_) {
        group.foldInto(target);
    }
    groups_.clear();
}

void LoadContext::SharedEntries::foldInto(SharedEntries& target)
{
    foldGroupsInto(target);
    for (Shared& shared : entries_) {
        // No entry of a group is shared live elsewhere: an earlier place holds an ended share.
        if (!shared.value.expired()) {
            const std::size_t place = target.placeOrAdd(shared.entry, target.placeOf(shared.entry));
            target.entries_[place - 1] = std::move(shared);
        }
    }
    entries_.clear();
    index_.clear();
}

std::shared_ptr<SharedJson> LoadContext::SharedEntries::share(Json::Value& entry, const void* keeper, bool mayStart)
{
    std::size_t place = placeOf(&entry);
    std::shared_ptr<SharedJson> value;
    if (findLiveAt(place, entry, keeper, value)) {
        return value;
    }
    if (!mayStart) {
        return nullptr;
    }
    // No keeper left of an earlier share: the entry is the cache's alone again.
    place = placeOrAdd(&entry, place);
    Shared& shared = entries_[place - 1];
    value = std::make_shared<SharedJson>(entry);
    shared.value = value;
    shared.keeper = keeper;
    return value;
}

void LoadContext::SharedEntries::handOver() noexcept
{
    for (Shared& shared : entries_) {
        if (const std::shared_ptr<SharedJson> value = shared.value.lock()) {
            value->takeFromCache();
        }
    }
    for (SharedEntries& group : groups_) {
        group.handOver();
    }
    groups_.clear();
    entries_.clear();
    entries_.shrink_to_fit();
    index_.clear();
}

int LoadContext::readObjectFiles(const std::string& id, Json::Value& object)
{
    try {
        return loadObjectJson(*this, id, object);
    } catch (const Json::Exception&) {
        return eErrorSyntax;
    }
}

void LoadContext::indexCache()
{
    if (shortcuts_.indexed() != jsonCache.size()) {
        shortcuts_.index(jsonCache);
    }
}

const Json::Value* LoadContext::Shortcuts::find(const std::string& id) const
{
    for (std::size_t i = 0; i < kRecent; ++i) {
        if (recentValues_[i] != nullptr && recentIds_[i] == id) {
            return recentValues_[i];
        }
    }
    return findIndexed(id);
}

const Json::Value* LoadContext::Shortcuts::findIndexed(const std::string& id) const
{
    const Entry* entry =
        index_.find(std::hash<std::string_view>()(id), [&id](const Entry* candidate) { return candidate->first == id; });
    return entry != nullptr ? &entry->second : nullptr;
}

void LoadContext::Shortcuts::remember(const std::string& id, const Json::Value* value)
{
    recentIds_[nextRecent_] = id;
    recentValues_[nextRecent_] = value;
    nextRecent_ = (nextRecent_ + 1) % kRecent;
}

void LoadContext::Shortcuts::index(const std::map<std::string, Json::Value>& cache)
{
    index_.reset(cache.size());
    for (const Entry& entry : cache) {
        index_.add(std::hash<std::string_view>()(entry.first), &entry);
    }
}

void LoadContext::Shortcuts::add(const Entry& entry)
{
    index_.add(std::hash<std::string_view>()(entry.first), &entry);
}

void LoadContext::Shortcuts::clear()
{
    for (std::size_t i = 0; i < kRecent; ++i) {
        recentValues_[i] = nullptr;
    }
    index_.clear();
}

const Json::Value& LoadContext::getRelationships(const LumarekUniqueId& id)
{
    const Json::Value* cached = nullptr;
    if (findObjectJson(id, cached) != eOk) {
        return nullValue();
    }
    const Json::Value& object = *cached;
    static const char key[] = "relationships";
    const Json::Value* relationships = object.isObject() ? object.find(key, key + sizeof(key) - 1) : nullptr;
    return relationships != nullptr ? *relationships : nullValue();
}

const FolderListing* LoadContext::folderListing()
{
    if (!listingTaken_) {
        listingTaken_ = true;
        // Without a folder, file names are joined as joinPath does it: the system is asked.
        // Of names that read alike (bytes that are no UTF-8 become U+FFFD) the first listed is kept.
        listingUsable_ = !folder.empty() && openFolder().listEntriesUtf8([this](std::string_view name, bool isPlainRegularFile) {
            listing_.add(name, isPlainRegularFile);
        });
    }
    return listingUsable_ ? &listing_ : nullptr;
}

const Ks::OS::OpenFolder& LoadContext::openFolder()
{
    if (openFolder_ == nullptr || openFolderText_ != folder) {
        openFolder_ = std::make_shared<const Ks::OS::OpenFolder>(folder);
        openFolderText_ = folder;
    }
    return *openFolder_;
}

bool LoadContext::isFolderUsable() const { return isRepresentablePath(folder); }

LoadContext::Listed LoadContext::findInListing(const std::string& name)
{
    if (folderListing() == nullptr) {
        return Listed::eUnknown;
    }
    bool isPlainRegularFile = false;
    if (!listing_.find(name, &isPlainRegularFile)) {
        return Listed::eAbsent;
    }
    return isPlainRegularFile ? Listed::ePlainFile : Listed::eUnknown;
}

void LoadContext::enterRead()
{
    if (readNesting_++ == 0) {
        made_ = 0;
        overBudget_ = false;
    }
}

bool LoadContext::canLend() const
{
    return storageMode == eSingleFile && ahead_.source == nullptr && shortcuts_.indexed() == jsonCache.size() &&
           !overBudget_ && lending_ == nullptr;
}

bool LoadContext::isOverBudget() const { return lending_ != nullptr ? lending_->isOverBudget() : overBudget_; }

std::size_t LoadContext::madeBound()
{
    if (lending_ != nullptr) {
        return lending_->madeBound();
    }
    std::size_t stored = jsonCache.size();
    if (storageMode != eSingleFile) {
        if (const auto* listing = folderListing()) {
            stored = std::max(stored, listing->size());
        }
    }
    return kMadePerStored * stored + kMadeAnyway;
}

bool LoadContext::countMade(std::size_t count)
{
    if (lending_ != nullptr) {
        // Told to the lender a batch at a time: a bound passed is seen a little late, which
        // only lets the reads at once make a few more objects before they give up.
        constexpr std::size_t kBatch = 256;
        made_ += count;
        if (made_ >= kBatch) {
            lending_->countMade(made_);
            made_ = 0;
        }
        return !lending_->isOverBudget();
    }
    if (overBudget_) {
        return false;
    }
    made_ += count;
    // The bound only grows while the objects read so far grow: asked again only once it is reached.
    if (made_ > kMadeAnyway && made_ > madeBound()) {
        overBudget_ = true;
    }
    return !overBudget_;
}

bool LoadContext::isOnLoadPath(const std::string& id) const
{
    return std::find(loadPath.begin(), loadPath.end(), id) != loadPath.end();
}

namespace {

std::atomic<std::size_t> gJsonValueLimit{kDefaultJsonValueLimit};

// What one pass over a JSON text finds before it is parsed (strings skipped): whether it nests
// arrays and objects deeper than levels, and its values as countJsonValues counts them, counted up
// to one beyond valueLimit. The JSON reader recurses once per level, with a large frame: a text
// nested up to the reader's own depth limit needs more stack than a small host thread has.
struct TextShape {
    bool deep = false;
    std::size_t values = 1;
};

TextShape shapeOf(const char* begin, const char* end, std::size_t levels, std::size_t valueLimit)
{
    TextShape shape;
    std::size_t depth = 0;
    bool inString = false;
    for (const char* c = begin; c != end && shape.values <= valueLimit; ++c) {
        if (inString) {
            if (*c == '\\' && c + 1 != end) {
                ++c;
            } else if (*c == '"') {
                inString = false;
            }
        } else if (*c == '"') {
            inString = true;
        } else if (*c == ',') {
            ++shape.values;
        } else if (*c == '[' || *c == '{') {
            ++shape.values;
            shape.deep = shape.deep || ++depth > levels;
        } else if ((*c == ']' || *c == '}') && depth > 0) {
            --depth;
        }
    }
    return shape;
}

} // namespace

std::size_t jsonValueLimit() { return gJsonValueLimit.load(std::memory_order_relaxed); }

void setJsonValueLimit(std::size_t values) { gJsonValueLimit.store(values, std::memory_order_relaxed); }

std::pair<int, Json::Value> readJsonFile(const std::string& path)
{
    std::string content;
    if (!Ks::OS::readFileUtf8(path, content)) {
        return {eErrorCannotLoad, Json::Value()};
    }
    return parseJsonText(content.data(), content.data() + content.size());
}

std::pair<int, Json::Value> parseJsonText(const char* begin, const char* end)
{
    // Far deeper than anything our writer nests: such a text is parsed on a large stack.
    constexpr std::size_t kShallowText = 64;
    thread_local bool onLargeStack = false;
    // The text was looked at before it was handed to the large stack.
    const TextShape shape = onLargeStack ? TextShape() : shapeOf(begin, end, kShallowText, jsonValueLimit());
    if (shape.values > jsonValueLimit()) {
        return {eErrorLoadTooLarge, Json::Value()};
    }
    if (shape.deep) {
        std::pair<int, Json::Value> file{eErrorCannotLoad, Json::Value()};
        runOnLargeStack([&] {
            onLargeStack = true;
            file = parseJsonText(begin, end);
        });
        return file;
    }
    Json::Value root;
    std::string errors;
    try {
        if (!jsonReader().parse(begin, end, &root, &errors)) {
            return {jsonParseErrorCode(errors), Json::Value()};
        }
    } catch (const Json::Exception&) {
        // Nesting beyond the reader's depth limit is thrown, not reported.
        return {eErrorSyntax, Json::Value()};
    }
    return {eOk, std::move(root)};
}

std::vector<LumarekJson> collectForwardRelatedObjects(LumarekObject& object, LoadContext& context,
                                                      const LumarekJson& relationships)
{
    std::vector<LumarekJson> result;
    try {
        collectWalk(context, relationships.value(), &object, result);
    } catch (const Json::Exception&) {
        // A malformed entry ends the walk with what was gathered.
    }
    return result;
}

bool isTypeListed(const std::vector<const std::type_info*>& types, const LumarekObject* object)
{
    const std::type_info& type = typeid(*object);
    return std::any_of(types.begin(), types.end(), [&type](const std::type_info* listed) {
        return listed != nullptr && *listed == type;
    });
}

} // namespace LumarekDataModel
