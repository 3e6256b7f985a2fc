#include "ldm/ProjectLoading.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/HashedSlots.h"
#include "datamodel/core/LargeBlockAllocator.h"
#include "datamodel/core/MessageTexts.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/ValueConversions.h"
#include "datamodel/core/WorkerThreads.h"
#include "ldm/ProjectFileParsing.h"
#include "platform/os/FileSystem.h"

namespace Ka::Ldm {

using namespace LumarekDataModel;

EStorageMode detectStorageMode(const std::string& folder)
{
    return fileExists(folder, kProjectFileName) ? eSingleFile : eFilePerObject;
}

namespace {

// An object of "data" as the cache takes it: by its id, found while the object is at hand.
struct CacheEntry {
    std::uint64_t prefix = 0; // the id's first eight bytes, the first byte highest
    const char* begin = nullptr;
    std::size_t size = 0;
    Json::Value* object = nullptr; // null: no object with a valid id
    std::size_t place = 0;         // in the objects' order
};

CacheEntry cacheEntryOf(Json::Value& object, std::size_t place)
{
    static const char idKey[] = "id";
    const Json::Value* idValue = object.isObject() ? object.find(idKey, idKey + sizeof idKey - 1) : nullptr;
    if (idValue == nullptr || !idValue->isString()) {
        return CacheEntry{};
    }
    CacheEntry entry;
    const char* end = nullptr;
    idValue->getString(&entry.begin, &end);
    entry.size = static_cast<std::size_t>(end - entry.begin);
    if (!isValidId(entry.begin, entry.size, false, true)) {
        return CacheEntry{};
    }
    for (std::size_t i = 0; i < 8; ++i) {
        entry.prefix = (entry.prefix << 8) | (i < entry.size ? static_cast<unsigned char>(entry.begin[i]) : 0u);
    }
    entry.object = &object;
    entry.place = place;
    return entry;
}

using CacheEntries = std::vector<CacheEntry, LargeBlockAllocator<CacheEntry>>;

// Puts the objects of the entries into the cache, each moved, not copied. Of objects sharing an id
// the first is kept. The objects are put in id order, each at the end of the map, so that no insert
// walks the tree. count: how many objects there are; shareStarts: where the objects each thread
// parsed begin, in the objects' order.
void moveIntoCache(CacheEntries& entries, std::size_t count, const std::vector<std::size_t>& shareStarts,
                   LoadContext& context)
{
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const CacheEntry& entry) { return entry.object == nullptr; }),
                  entries.end());
    // Stable: of equal ids the one standing first in the file stays first.
    std::stable_sort(entries.begin(), entries.end(), [](const CacheEntry& a, const CacheEntry& b) {
        if (a.prefix != b.prefix) {
            return a.prefix < b.prefix;
        }
        return std::string_view(a.begin, a.size) < std::string_view(b.begin, b.size);
    });
    auto& cache = context.jsonCache;
    std::vector<Json::Value*, LargeBlockAllocator<Json::Value*>> byPlace(count, nullptr);
    const CacheEntry* previous = nullptr;
    for (const CacheEntry& entry : entries) {
        if (previous != nullptr && previous->prefix == entry.prefix
            && std::string_view(previous->begin, previous->size) == std::string_view(entry.begin, entry.size)) {
            continue;
        }
        previous = &entry;
        const std::size_t before = cache.size();
        const auto slot = cache.emplace_hint(cache.end(), std::piecewise_construct,
                                             std::forward_as_tuple(entry.begin, entry.size), std::forward_as_tuple());
        if (cache.size() != before) {
            slot->second.swap(*entry.object);
            byPlace[entry.place] = &slot->second;
        }
    }
    context.indexCache();

    LoadContext::ValueList parsedOrder;
    parsedOrder.reserve(cache.size());
    std::vector<std::size_t> parsedShares;
    std::size_t share = 0;
    for (std::size_t i = 0; i < count; ++i) {
        while (share < shareStarts.size() && shareStarts[share] <= i) {
            parsedShares.push_back(parsedOrder.size());
            ++share;
        }
        if (byPlace[i] != nullptr) {
            parsedOrder.push_back(byPlace[i]);
        }
    }
    context.setParsedOrder(std::move(parsedOrder), std::move(parsedShares));
}

int fillLoadContext(const std::string& folder, EStorageMode mode, LoadContext& context)
{
    context = LoadContext(folder, mode);
    if (!context.isFolderUsable()) {
        return eErrorReadFailed;
    }
    if (mode != eSingleFile) {
        return eOk;
    }
    // Opened without following a link, then checked on the open file.
    std::string content;
    if (!context.openFolder().readFile(kProjectFileName, content)) {
        const bool absent = context.openFolder().entry(kProjectFileName) == Ks::OS::OpenFolder::Entry::eAbsent;
        return absent ? eErrorObjectFileNotFound : eErrorReadFailed;
    }
    // A large project shares its objects' parse out among threads; any text that way declines is
    // parsed whole, as a small one is.
    DataElementsParse elements;
    if (elements.find(content.data(), content.data() + content.size())) {
        if (elements.values() > jsonValueLimit()) {
            return eErrorLoadTooLarge;
        }
        DataElementsParse::Elements objects;
        std::vector<std::size_t> shareStarts;
        CacheEntries entries(elements.count());
        const bool parsed = elements.parse(objects, shareStarts, [&entries](std::size_t place, Json::Value& object) {
            entries[place] = cacheEntryOf(object, place);
        });
        if (parsed) {
            std::string().swap(content);
            moveIntoCache(entries, objects.size(), shareStarts, context);
            return eOk;
        }
    }
    auto file = parseJsonText(content.data(), content.data() + content.size());
    std::string().swap(content);
    if (file.first != eOk) {
        return file.first == eErrorLoadTooLarge ? eErrorLoadTooLarge : eErrorSyntax;
    }
    Json::Value& root = file.second;
    static const char dataKey[] = "data";
    const Json::Value* found = root.isObject() ? root.find(dataKey, dataKey + sizeof dataKey - 1) : nullptr;
    if (found == nullptr || !found->isArray()) {
        return eErrorSyntax;
    }
    Json::Value& data = root[dataKey];
    // Only the objects with a valid id get an entry: a "data" of numbers or empty arrays, each
    // element a few bytes, would otherwise take an entry as large as the element's value.
    CacheEntries entries;
    for (Json::ArrayIndex i = 0; i < data.size(); ++i) {
        const CacheEntry entry = cacheEntryOf(data[i], i);
        if (entry.object != nullptr) {
            entries.push_back(entry);
        }
    }
    moveIntoCache(entries, data.size(), {0}, context);
    return eOk;
}

// Below this many object files a load reads them as it goes: threads would cost more than they save.
constexpr std::size_t kReadAheadFrom = 512;
constexpr std::size_t kFilesPerReadThread = 256;
constexpr std::size_t kMostReadThreads = 4;

// The ids of the folder's object files ("<id>.json", a regular file itself), in id order: the
// files a look-up of a valid id would read.
std::vector<std::string> listedObjectIds(LoadContext& context)
{
    std::vector<std::string> ids;
    const auto* listing = context.folderListing();
    if (listing == nullptr) {
        return ids;
    }
    static const std::string_view suffix(".json");
    listing->forEach([&ids](std::string_view name, bool isPlainRegularFile) {
        if (!isPlainRegularFile || name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix) {
            return;
        }
        // A relationships file's name holds a dot before the suffix, which no valid id holds.
        if (isValidId(name.data(), name.size() - suffix.size(), false, true)) {
            ids.emplace_back(name.substr(0, name.size() - suffix.size()));
        }
    });
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A load of one file per object spends most of its time reading and parsing the object files, one
// after another as the objects ask for them. Through a fresh context of a folder holding many, the
// files are read on further threads while the objects are read: a look-up takes what a thread
// read, waits for a file being read, or reads one not yet started itself. Threads take runs of ids
// in turn, so one held up by the machine delays no fixed share. When the read ends the threads
// stop after their current run; what they read and nobody asked for goes into the cache too, and
// the cache is freed later by the same threads' shares, each value on the thread that parsed it.
class ReadAhead final : public LoadContext::AheadSource {
public:
    ReadAhead(LoadContext& context, std::vector<std::string> ids, std::size_t threads)
        : context_(context), ids_(std::move(ids)), slots_(ids_.size()), runs_((ids_.size() + kRun - 1) / kRun),
          runsOf_(threads), placedBits_((ids_.size() + 63) / 64, 0)
    {
        places_.reset(ids_.size());
        for (std::size_t i = 0; i < ids_.size(); ++i) {
            places_.add(std::hash<std::string_view>()(ids_[i]), i + 1);
        }
        context_.setAheadSource(this);
        // Share 0 is the look-ups' own; without further threads they read what they ask for.
        try {
            workers_.emplace(threads, [this](std::size_t t) { readRuns(t); });
        } catch (...) {
            // The look-ups read every file themselves.
        }
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    ~ReadAhead() override
    {
        nextRun_.store(runs_);
        if (workers_) {
            workers_->join();
        }
        context_.setAheadSource(nullptr);
        try {
            keepWhatWasRead();
        } catch (...) {
            // What was not kept is read again when it is asked for.
        }
    }

    bool take(const std::string& id, int& code, Json::Value& object) override
    {
        const std::size_t place = placeOf(id);
        if (place == kNowhere) {
            return false;
        }
        Slot& slot = slots_[place];
        int state = kPending;
        if (slot.state.compare_exchange_strong(state, kClaimed)) {
            slot.state.store(kTaken);
            return false; // read by the look-up itself, as without a source
        }
        if (state == kTaken) {
            return false;
        }
        if (state != kDone) {
            waitingFor_.store(&slot);
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, [&slot] { return slot.state.load() == kDone; });
            waitingFor_.store(nullptr);
        }
        slot.state.store(kTaken);
        if (slot.failed) {
            return false;
        }
        code = slot.code;
        object.swap(slot.object);
        slot.taken = true;
        return true;
    }

    // The entry of the next larger listed id already in the cache: the id's entry goes just before it.
    LoadContext::Cache::iterator placeHint(const std::string& id, LoadContext::Cache& cache) override
    {
        const std::size_t place = placeOf(id);
        if (place == kNowhere) {
            return cache.end();
        }
        const std::size_t next = nextPlaced(place + 1);
        return next == kNowhere ? cache.end() : slots_[next].entry;
    }

    void placed(const std::string& id, LoadContext::Cache::iterator entry) override
    {
        const std::size_t place = placeOf(id);
        if (place != kNowhere) {
            markPlaced(place, entry);
        }
    }

private:
    static constexpr std::size_t kRun = 16;
    static constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);
    enum : int { kPending, kClaimed, kDone, kTaken };

    struct Slot {
        std::atomic<int> state{kPending};
        int code = 0;
        bool failed = false; // an exception, left to the look-up
        bool taken = false;  // handed to a look-up
        std::size_t thread = 0;
        Json::Value object;
        LoadContext::Cache::iterator entry{}; // in the cache, where placedBits_ marks it
    };

    // The id's place among the listed ones; the last one asked is asked again right after.
    std::size_t placeOf(const std::string& id)
    {
        if (lastPlace_ < ids_.size() && ids_[lastPlace_] == id) {
            return lastPlace_;
        }
        const std::size_t found = places_.find(std::hash<std::string_view>()(id),
                                               [this, &id](std::size_t place) { return ids_[place - 1] == id; });
        if (found == 0) {
            return kNowhere;
        }
        lastPlace_ = found - 1;
        return lastPlace_;
    }

    void markPlaced(std::size_t place, LoadContext::Cache::iterator entry)
    {
        slots_[place].entry = entry;
        placedBits_[place / 64] |= std::uint64_t(1) << (place % 64);
    }

    // The first place from `from` on whose id is in the cache, kNowhere when there is none.
    std::size_t nextPlaced(std::size_t from) const
    {
        if (from >= ids_.size()) {
            return kNowhere;
        }
        std::size_t word = from / 64;
        std::uint64_t bits = placedBits_[word] & (~std::uint64_t(0) << (from % 64));
        while (bits == 0) {
            if (++word == placedBits_.size()) {
                return kNowhere;
            }
            bits = placedBits_[word];
        }
        return word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
    }

    void readRuns(std::size_t thread)
    {
        for (std::size_t run; (run = nextRun_.fetch_add(1)) < runs_;) {
            runsOf_[thread].push_back(run);
            for (std::size_t i = run * kRun; i < std::min(ids_.size(), (run + 1) * kRun); ++i) {
                read(slots_[i], ids_[i], thread);
            }
        }
    }

    void read(Slot& slot, const std::string& id, std::size_t thread)
    {
        int state = kPending;
        if (!slot.state.compare_exchange_strong(state, kClaimed)) {
            return;
        }
        try {
            slot.code = context_.readObjectFiles(id, slot.object);
        } catch (...) {
            slot.failed = true;
            slot.object = Json::Value();
        }
        slot.thread = thread;
        slot.state.store(kDone);
        if (waitingFor_.load() == &slot) {
            { std::lock_guard<std::mutex> lock(mutex_); }
            done_.notify_all();
        }
    }

    // Puts what was read and not taken into the cache, and hands the context each thread's values
    // in the order that thread parsed them.
    void keepWhatWasRead()
    {
        auto& cache = context_.jsonCache;
        std::vector<Json::Value*> places(ids_.size(), nullptr);
        // Backwards, so that the entry after each is known when it is put in.
        for (std::size_t i = ids_.size(); i-- > 0;) {
            Slot& slot = slots_[i];
            const int state = slot.state.load();
            if (slot.failed || (state != kDone && !(state == kTaken && slot.taken)) || slot.code != eOk) {
                continue;
            }
            if (isPlaced(i)) {
                places[i] = slot.taken ? &slot.entry->second : nullptr;
                continue;
            }
            const std::size_t next = nextPlaced(i + 1);
            const auto hint = next == kNowhere ? cache.end() : slots_[next].entry;
            const std::size_t before = cache.size();
            const auto entry = cache.emplace_hint(hint, ids_[i], std::move(slot.object));
            if (cache.size() == before) {
                // Put there by another way than a look-up through this source: as before, only
                // what was handed to a look-up is freed in parsed order.
                places[i] = nullptr;
                continue;
            }
            markPlaced(i, entry);
            places[i] = &entry->second;
        }
        context_.indexCache();
        LoadContext::ValueList parsedOrder;
        std::vector<std::size_t> shareStarts;
        for (std::size_t thread = 1; thread < runsOf_.size(); ++thread) {
            shareStarts.push_back(parsedOrder.size());
            for (const std::size_t run : runsOf_[thread]) {
                for (std::size_t i = run * kRun; i < std::min(ids_.size(), (run + 1) * kRun); ++i) {
                    if (places[i] != nullptr && slots_[i].thread == thread) {
                        parsedOrder.push_back(places[i]);
                    }
                }
            }
        }
        if (!parsedOrder.empty()) {
            context_.setParsedOrder(std::move(parsedOrder), std::move(shareStarts));
        }
    }

    bool isPlaced(std::size_t place) const { return (placedBits_[place / 64] >> (place % 64)) & 1u; }

    LoadContext& context_;
    const std::vector<std::string> ids_;
    HashedSlots<std::size_t> places_; // ids_ by hash, counted from 1
    std::size_t lastPlace_ = kNowhere;
    std::vector<Slot> slots_;
    const std::size_t runs_;
    std::atomic<std::size_t> nextRun_{0};
    std::vector<std::vector<std::size_t>> runsOf_; // the runs each thread took, in order
    std::vector<std::uint64_t> placedBits_;         // the places whose ids a look-up put in the cache
    std::atomic<Slot*> waitingFor_{nullptr};
    std::mutex mutex_;
    std::condition_variable done_;
    std::optional<WorkerThreads> workers_;
};

// The read-ahead of a fresh context of one file per object over a folder holding many object
// files; null where it is not worth threads.
std::unique_ptr<ReadAhead> startReadAhead(LoadContext& context)
{
    if (context.getStorageMode() != eFilePerObject || !context.jsonCache.empty()) {
        return nullptr;
    }
    std::vector<std::string> ids = listedObjectIds(context);
    // The look-ups read on this thread; the others read ahead of them.
    const std::size_t threads =
        std::min({kMostReadThreads + 1, WorkerThreads::hardware(), ids.size() / kFilesPerReadThread + 1});
    if (ids.size() < kReadAheadFrom || threads < 2) {
        return nullptr;
    }
    return std::make_unique<ReadAhead>(context, std::move(ids), threads);
}

} // namespace

int createLoadContext(const std::string& folder, EStorageMode mode, LoadContext& context)
{
    try {
        return fillLoadContext(folder, mode, context);
    } catch (const Json::Exception&) {
        context = LoadContext(folder, mode);
        return eErrorSyntax;
    } catch (const std::exception&) {
        context = LoadContext(folder, mode);
        return eErrorReadFailed;
    }
}

int readObject(LoadContext& context, LumarekObject& object, const LumarekUniqueId& id, MessageLog* messages,
               const LoadOptions& options)
{
    std::unique_ptr<ReadAhead> ahead;
    try {
        ahead = startReadAhead(context);
    } catch (...) {
        // Reading ahead only saves time: without it each file is read as it is asked for.
    }
    const Json::Value* cached = nullptr;
    const int code = context.findObjectJson(id, cached);
    if (code != eOk && !context.isFolderUsable()) {
        return messages->addMessage(code, MessageTexts::pathNotUtf8(context.getFolder()).c_str(), ObjectRef{});
    }
    if (code != eOk) {
        return messages->addMessage(code, MessageTexts::cannotGetObject(id.toString()).c_str(),
                                    ObjectRef{id.toString(), std::string()});
    }
    // Nothing a file holds may end the caller: whatever escapes the read becomes a code.
    try {
        return object.read(context, LumarekJson::viewOf(*cached), messages, &options);
    } catch (const Json::Exception& error) {
        return messages->addMessage(eErrorSyntax, MessageTexts::malformedJson(id.toString(), error.what()).c_str(),
                                    ObjectRef{id.toString(), std::string()});
    } catch (const std::exception& error) {
        return messages->addMessage(eErrorReadFailed, MessageTexts::readFailed(id.toString(), error.what()).c_str(),
                                    ObjectRef{id.toString(), std::string()});
    }
}

} // namespace Ka::Ldm
