#include "ldm/JsonProjectWriter.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "datamodel/core/BinarySerializer.h"
#include "datamodel/core/ExternalFile.h"
#include "datamodel/core/ExternalSerializer.h"
#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/LumarekObjectVisitor.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/MessageTexts.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/SaveMemo.h"
#include "datamodel/core/ValueConversions.h"
#include "datamodel/enums/LumarekEnum.h"
#include "ldm/ProjectLoading.h"
#include "platform/os/FileSystem.h"

namespace Ka::Ldm {

using namespace LumarekDataModel;

namespace {

constexpr std::uint32_t kEndOfEntries = 0xffffffffu;

bool isKnownName(const std::vector<std::string>& known, const std::string& name)
{
    return std::find(known.begin(), known.end(), toLowerCase(name)) != known.end();
}

constexpr const char* kObjectFileStart = "{\n\t\"data\": [\n\t\t";
constexpr const char* kObjectFileEnd = "\n\t]\n}\n";

// Every object is laid out at this depth, in an object file and in the single file alike; its
// attributes' values two below. Values are rendered as they are handed over.
constexpr int kObjectLevel = 2;
constexpr int kAttributeValueLevel = kObjectLevel + 2;


template <class Integer>
void appendNumber(std::string& out, Integer value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

std::string objectFileText(const std::string& objectText)
{
    return kObjectFileStart + objectText + kObjectFileEnd;
}

void appendTabs(std::string& out, int level) { out.append(static_cast<std::size_t>(level), '\t'); }

void appendEntry(std::string& out, const char* id, std::size_t idSize, const std::string& typeName, int level)
{
    out += "{\n";
    appendTabs(out, level + 1);
    out += "\"id\": ";
    appendQuotedJsonString(out, id, idSize);
    out += ",\n";
    appendTabs(out, level + 1);
    out += "\"type\": ";
    appendQuotedJsonString(out, typeName);
    out += '\n';
    appendTabs(out, level);
    out += '}';
}

// Laid out as appendJson lays out {"data": entries}: one array of entries, or the last entry
// alone for a single relationship.
template <class Received, class Arena>
void appendReceived(std::string& out, const Received& received, const Arena& arena, int level)
{
    out += "{\n";
    appendTabs(out, level + 1);
    out += "\"data\": ";
    const int dataLevel = level + 1;
    if (!received.isArray && received.size != 0) {
        const auto& last = arena.entries[received.last];
        appendEntry(out, arena.ids.data() + last.idBegin, last.idSize, *last.typeName, dataLevel);
    } else if (received.size == 0) {
        out += "[]";
    } else {
        out += '[';
        bool first = true;
        for (auto i = received.first; i != kEndOfEntries; i = arena.entries[i].next) {
            const auto& entry = arena.entries[i];
            out += first ? "\n" : ",\n";
            first = false;
            appendTabs(out, dataLevel + 1);
            appendEntry(out, arena.ids.data() + entry.idBegin, entry.idSize, *entry.typeName, dataLevel + 1);
        }
        out += '\n';
        appendTabs(out, dataLevel);
        out += ']';
    }
    out += '\n';
    appendTabs(out, level);
    out += '}';
}

// The members of a merge, and the keys an object received when that is all it has.
template <class Value>
const std::string& keyOf(const std::pair<std::string, Value>& member)
{
    return member.first;
}

template <class Value>
const std::string& keyOf(const std::pair<const std::string*, Value>& member)
{
    return *member.first;
}

template <class Value, class Arena>
void appendMemberValue(std::string& out, const std::pair<std::string, Value>& member, const Arena& arena, int level)
{
    if (member.second.received != nullptr) {
        appendReceived(out, *member.second.received, arena, level);
    } else {
        appendJson(out, member.second.kept, level);
    }
}

template <class Value, class Arena>
void appendMemberValue(std::string& out, const std::pair<const std::string*, Value>& member, const Arena& arena,
                       int level)
{
    appendReceived(out, member.second, arena, level);
}

template <class Members, class Arena>
void appendRelationships(std::string& out, const Members& relationships, const Arena& arena, int level)
{
    if (relationships.empty()) {
        out += "{}";
        return;
    }
    out += '{';
    bool first = true;
    for (const auto& member : relationships) {
        out += first ? "\n" : ",\n";
        first = false;
        appendTabs(out, level + 1);
        appendQuotedJsonString(out, keyOf(member));
        out += ": ";
        appendMemberValue(out, member, arena, level + 1);
    }
    out += '\n';
    appendTabs(out, level);
    out += '}';
}

template <class Received, class Arena>
Json::Value receivedJson(const Received& received, const Arena& arena)
{
    Json::Value entries(Json::arrayValue);
    for (auto i = received.first; i != kEndOfEntries; i = arena.entries[i].next) {
        const auto& entry = arena.entries[i];
        Json::Value& value = entries.append(Json::Value(Json::objectValue));
        value["id"] = std::string(arena.ids, entry.idBegin, entry.idSize);
        value["type"] = *entry.typeName;
    }
    Json::Value member(Json::objectValue);
    if (received.isArray || entries.empty()) {
        member["data"] = std::move(entries);
    } else {
        member["data"] = std::move(entries[entries.size() - 1]);
    }
    return member;
}

// The relationships as one JSON value, for comparing them with what the folder holds.
template <class Relationships, class Arena>
Json::Value toJson(const Relationships& relationships, const Arena& arena)
{
    Json::Value value(Json::objectValue);
    for (const auto& member : relationships) {
        value[member.first] = member.second.received != nullptr ? receivedJson(*member.second.received, arena)
                                                                : member.second.kept;
    }
    return value;
}

bool isStringEqual(const Json::Value* value, const char* text, std::size_t size)
{
    const char* begin = nullptr;
    const char* end = nullptr;
    return value != nullptr && value->isString() && value->getString(&begin, &end) &&
           static_cast<std::size_t>(end - begin) == size && std::equal(begin, end, text);
}

bool isSameEntry(const Json::Value& held, const char* id, std::size_t idSize, const std::string& typeName)
{
    static const char idKey[] = "id";
    static const char typeKey[] = "type";
    return held.isObject() && held.size() == 2 && isStringEqual(held.find(idKey, idKey + 2), id, idSize) &&
           isStringEqual(held.find(typeKey, typeKey + 4), typeName.data(), typeName.size());
}

// Whether the held member is exactly {"data": what was received}.
template <class Received, class Arena>
bool isSameAsReceived(const Json::Value& heldMember, const Received& received, const Arena& arena)
{
    static const char dataKey[] = "data";
    const Json::Value* data = heldMember.isObject() && heldMember.size() == 1
                                  ? heldMember.find(dataKey, dataKey + 4)
                                  : nullptr;
    if (data == nullptr) {
        return false;
    }
    if (!received.isArray && received.size != 0) {
        const auto& last = arena.entries[received.last];
        return isSameEntry(*data, arena.ids.data() + last.idBegin, last.idSize, *last.typeName);
    }
    if (!data->isArray() || data->size() != received.size) {
        return false;
    }
    // Walked side by side: an index into a JSON array is a look-up of its own.
    auto held = data->begin();
    for (auto i = received.first; i != kEndOfEntries; i = arena.entries[i].next) {
        const auto& entry = arena.entries[i];
        if (!isSameEntry(*held, arena.ids.data() + entry.idBegin, entry.idSize, *entry.typeName)) {
            return false;
        }
        ++held;
    }
    return true;
}

const Json::Value& nullJson()
{
    static const Json::Value value;
    return value;
}

std::string stringMember(const Json::Value& object, const char* key)
{
    if (!object.isObject() || !object.isMember(key) || !object[key].isString()) {
        return std::string();
    }
    return object[key].asString();
}

} // namespace

JsonProjectWriter::JsonProjectWriter(std::string folder, EStorageMode mode, std::uint32_t saveFlags)
    : folder_(std::move(folder)), mode_(mode), saveFlags_(saveFlags)
{
}

JsonProjectWriter::~JsonProjectWriter() = default;

namespace {

// Nothing the target folder or the objects hold may end the caller: what escapes becomes a code.
template <typename Step>
int guarded(MessageLog* messages, Step step)
{
    try {
        return step();
    } catch (const std::exception& error) {
        return messages->addMessage(eErrorCannotSave, (std::string("Cannot save project: ") + error.what()).c_str(),
                                    ObjectRef{});
    }
}

} // namespace

int JsonProjectWriter::save(LumarekObject& root, MessageLog* messages, std::uint8_t dataFileFlag)
{
    int code = begin(messages);
    if (code == eOk) {
        code = writeRoot(root, messages, dataFileFlag);
    }
    const int finished = finish(messages);
    return code != eOk ? code : finished;
}

int JsonProjectWriter::begin(MessageLog* messages)
{
    return guarded(messages, [&] { return beginSave(messages); });
}

int JsonProjectWriter::beginSave(MessageLog* messages)
{
    began_ = false;
    // What a save left without finish is not this save's to put back: the objects may be gone.
    savedStates.keep();
    // Such a text would reach the system as another folder's path.
    if (!isRepresentablePath(folder_)) {
        return messages->addMessage(eErrorCannotSave, MessageTexts::pathNotUtf8(folder_).c_str(), ObjectRef{});
    }
    if (folder_.empty() || !Ks::OS::createDirectories(utf8ToWide(folder_))) {
        return messages->addMessage(eErrorEmptyPath, ("Cannot create folder " + folder_).c_str(), ObjectRef{});
    }
    held_.reset();
    heldDeferred_ = mode_ == eSingleFile;
    if (!heldDeferred_) {
        held_ = std::make_unique<LoadContext>();
        createLoadContext(folder_, mode_, *held_);
    }
    unchangedRoot_ = nullptr;
    records_.forEach([](Record& record) {
        record.heldLooked = false;
        record.held = nullptr;
        record.marks.reset();
    });
    outcome_ = std::make_shared<bool>(false);
    rootFailed_ = false;
    // Taken now: what the listing shows is what the folder held when the save began.
    listing_ = mode_ == eFilePerObject ? held_->folderListing() : nullptr;
    sweepTemporaries();
    began_ = true;
    return eOk;
}

namespace {

// A temporary name the file layer gives a file it is about to put in place: ".<name>.XXXXXX", for
// the names a save writes (the single file, "<id>.json", "<id>.relationships.json" and the data
// files "<id>.file.<extension>").
bool isLeftoverTemporary(const std::string& entry)
{
    constexpr std::size_t kSuffix = 6;
    if (entry.size() < 2 + kSuffix + 1 || entry[0] != '.' || entry[entry.size() - kSuffix - 1] != '.') {
        return false;
    }
    if (!std::all_of(entry.end() - kSuffix, entry.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        })) {
        return false;
    }
    const std::string name = entry.substr(1, entry.size() - kSuffix - 2);
    if (name == kProjectFileName) {
        return true;
    }
    const std::size_t dot = name.find('.');
    const std::string rest = dot == std::string::npos ? std::string() : name.substr(dot);
    const bool dataFile = rest.compare(0, 6, ".file.") == 0 && rest.size() > 6;
    return (rest == ".json" || rest == ".relationships.json" || dataFile) && isValidId(name.substr(0, dot), false, true);
}

} // namespace

void JsonProjectWriter::sweepTemporaries()
{
    // What a save cut off between writing a file and putting it in place left behind.
    std::vector<std::string> leftovers;
    if (listing_ != nullptr) {
        for (const auto& entry : *listing_) {
            if (entry.second && isLeftoverTemporary(entry.first)) {
                leftovers.push_back(entry.first);
            }
        }
    } else {
        std::vector<Ks::OS::DirectoryEntryUtf8> entries;
        Ks::OS::listDirectoryEntriesUtf8(folder_, entries);
        for (const Ks::OS::DirectoryEntryUtf8& entry : entries) {
            if (entry.isPlainRegularFile && isLeftoverTemporary(entry.name)) {
                leftovers.push_back(entry.name);
            }
        }
    }
    for (const std::string& name : leftovers) {
        Ks::OS::deleteFile(utf8ToWide(joinPath(folder_, name)));
    }
}

LoadContext* JsonProjectWriter::heldContext()
{
    if (heldDeferred_) {
        heldDeferred_ = false;
        held_ = std::make_unique<LoadContext>();
        createLoadContext(folder_, mode_, *held_);
    }
    return held_.get();
}

namespace {

FileIdentity identityOf(const struct stat& status)
{
    FileIdentity identity;
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    identity.size = static_cast<std::uint64_t>(status.st_size);
    identity.modifiedNs = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    identity.changedNs = static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec;
    return identity;
}

bool projectFileIdentity(const std::string& folder, FileIdentity& identity)
{
    struct stat status {};
    if (!Ks::OS::statEntryUtf8(joinPath(folder, kProjectFileName), status) || !S_ISREG(status.st_mode)) {
        return false;
    }
    identity = identityOf(status);
    return true;
}

// What an object's visitChildren reaches directly (embedded objects and containers, or a
// container's elements), and whether its data-file members are saved, unchanged since, into the
// folder in the storage mode.
class SavedChildren : public LumarekObjectVisitor {
public:
    SavedChildren(const std::string& folder, EStorageMode mode) : folder_(folder), mode_(mode) {}
    std::vector<LumarekObject*> found;
    bool unchanged = true;

    void check(const LumarekObject& object)
    {
        unchanged = unchanged && object.state == eSaved && !object.convertedOnLoad &&
                    object.storageMode == mode_ && isSameFolderText(object.folder, folder_);
    }
    void visitObject(LumarekObject& object, VisitPath&) override { found.push_back(&object); }
    void visitUniqueObject(LumarekUniqueObject&, VisitPath&) override {}
    void visitExternalSerializer(ExternalSerializer& member, VisitPath&) override { check(member); }
    void visitBinarySerializer(BinarySerializer& member, VisitPath&) override { check(member); }
    void visitExternalFile(ExternalFile& member, VisitPath&) override { check(member); }
    bool isDone() override { return true; }

private:
    const std::string& folder_;
    const EStorageMode mode_;
};

// Walks what a root reaches on a stack of its own (a chain may be as deep as a load takes, or
// without end when objects hold one another): whether every object is saved, unchanged since,
// into the folder in the storage mode, and a hash of the ids, types and places of what it
// reaches. False when something is not, when a unique object fails isStored (one file per
// object: its file is gone), or when the objects nest deeper than a load would take.
template <class IsStored>
bool savedStructure(LumarekObject& root, const std::string& folder, EStorageMode mode, IsStored isStored,
                    std::uint64_t& structure)
{
    // Taken in walk order: an object, how deep it is and how many unique objects hold it.
    struct Pending {
        LumarekObject* object;
        std::size_t depth;
        std::size_t uniqueHolders;
    };
    SavedChildren collector(folder, mode);
    EntriesFingerprint hash;
    VisitPath path;
    std::vector<Pending> stack{Pending{&root, 0, 0}};
    char place[24];
    while (!stack.empty() && collector.unchanged) {
        const Pending next = stack.back();
        stack.pop_back();
        LumarekObject& object = *next.object;
        collector.check(object);
        const auto placeEnd = std::to_chars(place, place + sizeof place, next.depth).ptr;
        const std::string_view depth(place, static_cast<std::size_t>(placeEnd - place));
        const auto* unique = dynamic_cast<const LumarekUniqueObject*>(&object);
        const std::size_t uniqueDepth = next.uniqueHolders + (unique != nullptr ? 1 : 0);
        if (uniqueDepth > LoadContext::kMaxLoadDepth) {
            return false;
        }
        if (unique != nullptr) {
            collector.unchanged = collector.unchanged && isStored(unique->getId().toString());
            hash.add(depth, unique->getId().toString());
            hash.add(unique->storedTypeName(), std::string_view());
        } else {
            hash.add(depth, object.getTypeName());
        }
        collector.found.clear();
        object.visitChildren(collector, path);
        for (auto child = collector.found.rbegin(); child != collector.found.rend(); ++child) {
            stack.push_back(Pending{*child, next.depth + 1, uniqueDepth});
        }
    }
    structure = hash.value();
    return stack.empty() && collector.unchanged;
}

} // namespace

bool JsonProjectWriter::holdsAsLastSaved(LumarekUniqueObject& root) const
{
    const SaveMemo* memo = root.saveMemo.get();
    const SaveMemo::LastSave* last = memo != nullptr ? memo->lastSave.get() : nullptr;
    if (last == nullptr || last->mode != mode_ || !isSameFolderText(last->folder, folder_)) {
        return false;
    }
    FileIdentity file;
    if (mode_ == eSingleFile && (!projectFileIdentity(folder_, file) || !(file == last->file))) {
        return false;
    }
    // One file per object: each object's file is still there (what is in them, the folder keeps).
    if (mode_ == eFilePerObject && listing_ == nullptr) {
        return false;
    }
    const auto isStored = [&](const std::string& id) { return mode_ != eFilePerObject || isListed(id, ".json"); };
    std::uint64_t structure = 0;
    return savedStructure(root, folder_, mode_, isStored, structure) && structure == last->structure;
}

void JsonProjectWriter::rememberLastSave()
{
    auto* root = saveRoots.size() == 1 ? dynamic_cast<LumarekUniqueObject*>(saveRoots.front()) : nullptr;
    if (root == nullptr) {
        return;
    }
    auto last = std::make_unique<SaveMemo::LastSave>();
    last->folder = folder_;
    last->mode = mode_;
    if (mode_ == eSingleFile && !projectFileIdentity(folder_, last->file)) {
        return;
    }
    if (!savedStructure(*root, folder_, mode_, [](const std::string&) { return true; }, last->structure)) {
        return;
    }
    root->saveMemo.made().lastSave = std::move(last);
}

int JsonProjectWriter::writeRoot(LumarekObject& root, MessageLog* messages, std::uint8_t dataFileFlag)
{
    // A removal met from here on keeps the files of what this root and the earlier ones still reach.
    saveRoots.push_back(&root);
    auto* unique = dynamic_cast<LumarekUniqueObject*>(&root);
    if (unique != nullptr) {
        rootIds_.insert(unique->getId().toString());
    }
    if (!began_) {
        return walkRoot(root, messages, dataFileFlag);
    }
    if (unchangedRoot_ != nullptr) {
        // The save takes another root as well: the first one's objects are needed after all.
        LumarekUniqueObject* first = std::exchange(unchangedRoot_, nullptr);
        const int code = walkRoot(*first, messages, unchangedRootFlag_);
        if (code != eOk) {
            return code;
        }
    }
    // Text copies of binary data are written by the walk.
    const bool unchanged = guarded(messages, [&] {
        return saveRoots.size() == 1 && unique != nullptr && dataFileFlag == 0 && pendingRemovals.empty() &&
                       holdsAsLastSaved(*unique)
                   ? 1
                   : 0;
    }) == 1;
    if (unchanged) {
        unchangedRoot_ = unique;
        unchangedRootFlag_ = dataFileFlag;
        return eOk;
    }
    return walkRoot(root, messages, dataFileFlag);
}

int JsonProjectWriter::walkRoot(LumarekObject& root, MessageLog* messages, std::uint8_t dataFileFlag)
{
    const PropertyDescriptor none{nullptr, nullptr, nullptr, 0, ePropertyEnd, false, nullptr};
    if (auto* unique = dynamic_cast<LumarekUniqueObject*>(&root); unique != nullptr && unique->saveMemo.get() != nullptr) {
        // Whatever this save leaves, it is not known yet to be what the root wrote.
        unique->saveMemo.get()->lastSave.reset();
    }
    const int code = guarded(messages, [&] {
        return root.write(none, *this, messages, 0, saveFlags_, LumarekUniqueId::Undefined(), &dataFileFlag);
    });
    if (code != eOk) {
        rootFailed_ = true;
    }
    return code;
}

const std::string& JsonProjectWriter::getFolder() const { return folder_; }

std::uint32_t JsonProjectWriter::getSaveFlags() const { return saveFlags_; }

EStorageMode JsonProjectWriter::getStorageMode() const { return mode_; }

JsonProjectWriter::ObjectExtras& JsonProjectWriter::PendingObject::madeExtras()
{
    if (extras == nullptr) {
        extras = std::make_unique<ObjectExtras>();
    }
    return *extras;
}

JsonProjectWriter::Record& JsonProjectWriter::pending(const std::string& id)
{
    // An object hands over its values one after another: the last one asked for is asked again.
    if (lastPending_ == nullptr || lastPending_->id != id) {
        lastPending_ = &recordOf(id);
        lastPending_->hasObject = true;
    }
    return *lastPending_;
}

JsonProjectWriter::Record& JsonProjectWriter::recordOf(const std::string& id)
{
    for (Record* recent : recentRecords_) {
        if (recent != nullptr && recent->id == id) {
            return *recent;
        }
    }
    Record& record = records_.get(id);
    recentRecords_[nextRecent_] = &record;
    nextRecent_ = (nextRecent_ + 1) % recentRecords_.size();
    return record;
}

int JsonProjectWriter::writeObjectFile(LumarekUniqueObject& object, const std::string& typeName, MessageLog* messages)
{
    const std::string& id = object.getId().toString();
    // The id names the file: nothing but a plain id becomes a file name.
    const Record* known = lastPending_ != nullptr && lastPending_->id == id ? lastPending_ : records_.find(id);
    if ((known == nullptr || !known->idChecked) && !isValidId(id, false, true)) {
        return messages->addMessage(eErrorInvalidObjectId, MessageTexts::invalidObjectId(id).c_str(),
                                    ObjectRef{id, typeName});
    }
    Record& record = pending(id);
    record.idChecked = true;
    PendingObject& target = record.object;
    if (!target.fileRequested) {
        fileOrder_.push_back(&record);
    }
    target.fileRequested = true;
    target.typeName = &internTypeName(typeName);

    const Json::Value& forward = *object.forwardData.getValue();
    const Json::Value& forwardRelationships = *object.forwardRelationships.getValue();
    const bool keepsAny = !object.externalData.empty() || forward.isObject() || !forwardRelationships.isNull() ||
                          !object.forwardObjects.empty();
    ObjectExtras* extras = keepsAny ? &target.madeExtras() : target.extras.get();
    if (extras == nullptr) {
        return eOk;
    }
    extras->externalData = Json::Value();
    for (const auto& group : object.externalData) {
        Json::Value& entries = extras->externalData[group.first];
        entries = Json::Value(Json::objectValue);
        for (const auto& entry : group.second) {
            entries[entry.first] = entry.second;
        }
    }

    // What the object kept from a newer version, without what this version writes itself.
    extras->keptTopLevel = Json::Value();
    extras->keptAttributes = Json::Value();
    if (forward.isObject()) {
        const std::vector<std::string> known = object.getPropertyNames();
        static const char* const ownMembers[] = {"id", "type", "attributes", "relationships", "datafileattributes"};
        for (const std::string& name : forward.getMemberNames()) {
            const bool own = std::find(std::begin(ownMembers), std::end(ownMembers), name) != std::end(ownMembers);
            if (!own && !isKnownName(known, name)) {
                extras->keptTopLevel[name] = forward[name];
            }
        }
        const Json::Value& attributes = forward["attributes"];
        if (attributes.isObject()) {
            for (const std::string& name : attributes.getMemberNames()) {
                if (name != "ExternalData" && !isKnownName(known, name)) {
                    extras->keptAttributes[name] = attributes[name];
                }
            }
        }
    }
    extras->keptRelationships = forwardRelationships;
    extras->keptObjects.clear();
    for (const LumarekJson& kept : object.forwardObjects) {
        extras->keptObjects.push_back(*kept.getValue());
    }
    return eOk;
}

int JsonProjectWriter::writeRelationship(const LumarekUniqueId& ownerId, const std::string& propertyName,
                                         const std::string& typeName, const LumarekUniqueId& targetId, bool isArray,
                                         MessageLog* messages, bool /*incrementalEntry*/)
{
    const std::string& owner = ownerId.toString();
    // An object hands over the entries of all its members one after another: its record and its
    // fitness to name a file are those of the last call.
    Record* record = lastRelationshipOwner_ != nullptr && lastRelationshipOwner_->id == owner ? lastRelationshipOwner_
                                                                                              : nullptr;
    if (record == nullptr) {
        if (!isValidId(owner, false, true)) {
            return messages->addMessage(eErrorInvalidObjectId, MessageTexts::invalidObjectId(owner).c_str(),
                                        ObjectRef{owner, std::string()});
        }
        record = &recordOf(owner);
        record->idChecked = true;
        lastRelationship_ = nullptr;
    }
    // An array hands over its entries one after another under one owner and name.
    if (lastRelationship_ == nullptr || lastRelationshipName_ != propertyName) {
        lastRelationship_ = &record->relationship(&relationshipKey(propertyName));
        lastRelationshipOwner_ = record;
        lastRelationshipName_ = propertyName;
    }
    PendingRelationship& relationship = *lastRelationship_;
    relationship.isArray = isArray;
    ++relationship.calls;
    // An array emptied by removals sends the empty type with the undefined id: no entry.
    if (typeName.empty() && targetId.isUndefined()) {
        return eOk;
    }
    const std::string& target = targetId.toString();
    const auto index = static_cast<std::uint32_t>(entries_.entries.size());
    entries_.entries.push_back({entries_.ids.size(), target.size(), &internTypeName(typeName), kNoEntry});
    entries_.ids += target;
    // A single relationship keeps its last entry alone.
    if (!isArray || relationship.size == 0) {
        relationship.first = index;
        relationship.size = 0;
    } else {
        entries_.entries[relationship.last].next = index;
    }
    relationship.last = index;
    ++relationship.size;
    return eOk;
}

const std::string& JsonProjectWriter::relationshipKey(const std::string& propertyName)
{
    const auto known = keyOfName_.find(propertyName);
    if (known != keyOfName_.end()) {
        return *known->second;
    }
    const std::string* key = &*relationshipKeys_.insert(toLowerCase(propertyName)).first;
    keyOfName_.emplace(propertyName, key);
    return *key;
}

JsonProjectWriter::StoredMarks& JsonProjectWriter::marksOf(const LumarekUniqueId& ownerId)
{
    std::unique_ptr<StoredMarks>& marks = records_.get(ownerId.toString()).marks;
    if (marks == nullptr) {
        marks = std::make_unique<StoredMarks>();
    }
    return *marks;
}

void JsonProjectWriter::relationshipAsStored(const LumarekUniqueId& ownerId, const std::string& propertyName,
                                             std::size_t entries)
{
    StoredMarks::Key& key = marksOf(ownerId).keys[relationshipKey(propertyName)];
    key.entries = entries;
    ++key.marks;
}

void JsonProjectWriter::relationshipLeftAsHeld(const LumarekUniqueId& ownerId, const std::string& /*propertyName*/)
{
    marksOf(ownerId).leftAsHeld = true;
}

std::shared_ptr<const bool> JsonProjectWriter::saveOutcome() const { return outcome_; }

bool JsonProjectWriter::takesValuesOf(const LumarekUniqueId& objectId)
{
    return mode_ != eFilePerObject || valuesOf(objectId.toString()) != nullptr;
}

bool JsonProjectWriter::heldNoFileOf(const LumarekUniqueId& ownerId) const
{
    if (mode_ != eFilePerObject || listing_ == nullptr) {
        return false;
    }
    const std::string& id = ownerId.toString();
    return !isListed(id, ".json") && !isListed(id, ".relationships.json");
}

bool JsonProjectWriter::receivedAsStored(const Record& record) const
{
    const StoredMarks* marks = record.marks.get();
    if (marks == nullptr || marks->leftAsHeld) {
        return false;
    }
    // A key two members handed over (two objects under one id) is what neither read.
    for (const auto& key : record.relationships) {
        const auto marked = marks->keys.find(*key.first);
        if (marked == marks->keys.end() || marked->second.marks != 1 || marked->second.entries != key.second.calls) {
            return false;
        }
    }
    return true;
}

const std::string& JsonProjectWriter::internTypeName(const std::string& typeName)
{
    // The entries of one array mostly share their type.
    if (lastTypeName_ == nullptr || *lastTypeName_ != typeName) {
        lastTypeName_ = &*typeNames_.insert(typeName).first;
    }
    return *lastTypeName_;
}

JsonProjectWriter::PendingObject* JsonProjectWriter::valuesOf(const std::string& id)
{
    if (lastPending_ != nullptr && lastPending_->id == id) {
        return &lastPending_->object;
    }
    if (lastSkipped_ != nullptr && *lastSkipped_ == id) {
        return nullptr;
    }
    for (std::string& skipped : recentSkips_) {
        if (skipped == id && !skipped.empty()) {
            lastSkipped_ = &skipped;
            return nullptr;
        }
    }
    return &pending(id).object;
}

void JsonProjectWriter::beginObjectValues(const LumarekUniqueId& objectId, bool fileWritten)
{
    const std::string& id = objectId.toString();
    if (fileWritten) {
        for (std::string& skipped : recentSkips_) {
            if (skipped == id) {
                skipped.clear();
            }
        }
        lastSkipped_ = nullptr;
        return;
    }
    // Only the objects whose file is written are laid out: what the others hand over is never read.
    // One that already handed over values keeps them. An object hands over its values while it
    // writes itself, so the most recent ones are enough to remember: one forgotten keeps its values
    // as any object does.
    if (id.empty() || (lastPending_ != nullptr && lastPending_->id == id)) {
        return;
    }
    const Record* record = records_.find(id);
    if (record != nullptr && record->hasObject) {
        return;
    }
    std::string& slot = recentSkips_[nextSkip_];
    nextSkip_ = (nextSkip_ + 1) % recentSkips_.size();
    slot = id;
    lastSkipped_ = &slot;
}

int JsonProjectWriter::writeString(const LumarekUniqueId& objectId, const std::string& name, const std::string& text)
{
    if (PendingObject* target = valuesOf(objectId.toString())) {
        target->attributes.setTextWith(name, [&](std::string& out) { appendQuotedJsonString(out, text); });
    }
    return eOk;
}

int JsonProjectWriter::writeEnum(const LumarekUniqueId& objectId, const std::string& name, const LumarekEnum& value)
{
    if (PendingObject* target = valuesOf(objectId.toString())) {
        target->attributes.setTextWith(name, [&](std::string& out) { appendQuotedJsonString(out, value.toString(true)); });
    }
    return eOk;
}

int JsonProjectWriter::writeBool(const LumarekUniqueId& objectId, const std::string& name, bool value)
{
    if (PendingObject* target = valuesOf(objectId.toString())) {
        target->attributes.setTextWith(name, [&](std::string& out) { out += value ? "true" : "false"; });
    }
    return eOk;
}

int JsonProjectWriter::writeInteger(const LumarekUniqueId& objectId, const std::string& name, std::int64_t value)
{
    if (PendingObject* target = valuesOf(objectId.toString())) {
        target->attributes.setTextWith(name, [&](std::string& out) { appendNumber(out, value); });
    }
    return eOk;
}

int JsonProjectWriter::writeUnsigned(const LumarekUniqueId& objectId, const std::string& name, std::uint64_t value)
{
    if (PendingObject* target = valuesOf(objectId.toString())) {
        target->attributes.setTextWith(name, [&](std::string& out) { appendNumber(out, value); });
    }
    return eOk;
}

int JsonProjectWriter::writeDouble(const LumarekUniqueId& objectId, const std::string& name, double value)
{
    if (PendingObject* target = valuesOf(objectId.toString())) {
        target->attributes.setTextWith(name, [&](std::string& out) { appendJsonDouble(out, value); });
    }
    return eOk;
}

int JsonProjectWriter::writeFloat(const LumarekUniqueId& objectId, const std::string& name, float value)
{
    if (PendingObject* target = valuesOf(objectId.toString())) {
        target->attributes.setTextWith(name, [&](std::string& out) { appendJsonDouble(out, static_cast<double>(value)); });
    }
    return eOk;
}

int JsonProjectWriter::writeJson(const LumarekUniqueId& objectId, const std::string& name, const LumarekJson& value)
{
    if (PendingObject* target = valuesOf(objectId.toString())) {
        target->attributes.setTextWith(
            name, [&](std::string& out) { appendJson(out, *value.getValue(), kAttributeValueLevel); });
    }
    return eOk;
}

int JsonProjectWriter::writeArrayText(const LumarekUniqueId& ownerId, const std::string& name,
                                      const std::string& jsonText)
{
    if (PendingObject* target = valuesOf(ownerId.toString())) {
        target->attributes.setText(name, jsonText);
    }
    return eOk;
}

int JsonProjectWriter::writeDataFileAttribute(const LumarekUniqueId& objectId, const std::string& key,
                                              const std::string& text)
{
    if (PendingObject* target = valuesOf(objectId.toString())) {
        target->madeExtras().dataFileAttributes[key] = text;
    }
    return eOk;
}

void JsonProjectWriter::registerForwardDataObject(const LumarekUniqueId& objectId)
{
    forwardDataObjects_.insert(objectId.toString());
}

const Json::Value& JsonProjectWriter::held(const std::string& id)
{
    // An object whose file the folder does not list is not read: most objects of a save are new.
    // A single file that held no object holds none of them. Neither needs a place in the cache.
    if (heldContext() == nullptr || (mode_ == eSingleFile ? held_->jsonCache.empty() : !isListed(id, ".json"))) {
        return nullJson();
    }
    Record& record = records_.get(id);
    if (record.heldLooked) {
        return *record.held;
    }
    const Json::Value* found = &nullJson();
    // Taken in place from the load context's cache: a copy of a large object would cost as much as
    // its parse.
    LumarekUniqueId lookup = LumarekUniqueId::Undefined();
    const Json::Value* stored = nullptr;
    if (lookup.assign(id) && held_->findObjectJson(lookup, stored) == eOk && stored != nullptr) {
        found = stored;
    }
    record.heldLooked = true;
    record.held = found;
    return *found;
}

bool JsonProjectWriter::isListed(const std::string& id, const char* suffix) const
{
    // A new folder lists nothing: no name needs making.
    if (listing_ == nullptr || listing_->empty()) {
        return false;
    }
    const std::string name = id + suffix;
    const auto found = listing_->find(name);
    if (found == listing_->end()) {
        return false;
    }
    if (found->second) {
        return true;
    }
    // Another kind of entry counts when a stat finds it: a link is followed, so a dangling one is
    // left out, as a look-up of the name would find nothing there either.
    std::error_code ignored;
    const std::filesystem::path path = Ks::OS::toSystemPath(utf8ToWide(joinPath(folder_, name)));
    return !std::filesystem::is_symlink(path, ignored) || std::filesystem::exists(path, ignored);
}

bool JsonProjectWriter::isPresent(const std::string& id)
{
    const Record* record = records_.find(id);
    if (record != nullptr && record->object.fileRequested) {
        return true;
    }
    if (heldContext() == nullptr) {
        return false;
    }
    // Against the folder as listed: reading every object file to see that it is there would cost
    // a parse per entry.
    if (mode_ == eSingleFile) {
        return held_->jsonCache.count(id) != 0;
    }
    return isValidId(id, false, true) && isListed(id, ".json");
}

std::vector<JsonProjectWriter::Relationships::Member>::iterator
JsonProjectWriter::Relationships::lowerBound(const std::string& key)
{
    // Keys mostly come in order: the place is then at the end.
    if (members_.empty() || members_.back().first < key) {
        return members_.end();
    }
    return std::lower_bound(members_.begin(), members_.end(), key,
                            [](const Member& member, const std::string& wanted) { return member.first < wanted; });
}

JsonProjectWriter::RelationshipMember& JsonProjectWriter::Relationships::operator[](const std::string& key)
{
    const auto place = lowerBound(key);
    if (place != members_.end() && place->first == key) {
        return place->second;
    }
    return members_.insert(place, Member{key, RelationshipMember{}})->second;
}

void JsonProjectWriter::Relationships::erase(const std::string& key)
{
    const auto place = lowerBound(key);
    if (place != members_.end() && place->first == key) {
        members_.erase(place);
    }
}

JsonProjectWriter::Relationships JsonProjectWriter::mergedRelationships(const std::string& id, const Record* record)
{
    Relationships merged;
    const ObjectExtras* extras = record != nullptr ? record->object.extras.get() : nullptr;
    if (extras != nullptr && extras->keptRelationships.isObject()) {
        const Json::Value& kept = extras->keptRelationships;
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            merged[it.name()].kept = *it;
        }
    }
    const Json::Value& heldObject = held(id);
    if (heldObject.isObject() && heldObject["relationships"].isObject()) {
        const Json::Value& heldRelationships = heldObject["relationships"];
        for (auto it = heldRelationships.begin(); it != heldRelationships.end(); ++it) {
            const std::string key = it.name();
            const Json::Value& heldMember = *it;
            const Json::Value& data = heldMember.isObject() ? heldMember["data"] : nullJson();
            // Entries whose object is gone from the folder would fail the next load.
            if (data.isArray()) {
                Json::Value kept(Json::arrayValue);
                for (const Json::Value& entry : data) {
                    const std::string target = stringMember(entry, "id");
                    if (!target.empty() && isPresent(target)) {
                        kept.append(entry);
                    }
                }
                // Every member but the entries is taken as held.
                Json::Value member(Json::objectValue);
                for (auto field = heldMember.begin(); field != heldMember.end(); ++field) {
                    if (field.name() != "data") {
                        member[field.name()] = *field;
                    }
                }
                member["data"] = std::move(kept);
                merged[key].kept = std::move(member);
                continue;
            }
            if (data.isObject()) {
                const std::string target = stringMember(data, "id");
                if (target.empty() || !isPresent(target)) {
                    merged.erase(key);
                    continue;
                }
            }
            if (heldMember.isObject() && !heldMember.isMember("data")) {
                // Such a member has always been written back with a null "data".
                Json::Value member = heldMember;
                member["data"] = Json::Value();
                merged[key].kept = std::move(member);
                continue;
            }
            merged[key].kept = heldMember;
        }
    }
    if (record != nullptr) {
        for (const auto& entry : record->relationships) {
            RelationshipMember& member = merged[*entry.first];
            member.kept = Json::Value();
            member.received = &entry.second;
        }
    }
    return merged;
}

bool JsonProjectWriter::isReceivedOnly(const std::string& id, const Record& record)
{
    if (record.object.extras != nullptr && record.object.extras->keptRelationships.isObject()) {
        return false;
    }
    const Json::Value& heldObject = held(id);
    return !heldObject.isObject() || !heldObject["relationships"].isObject();
}

bool JsonProjectWriter::RelationshipsView::empty() const
{
    return merged != nullptr ? merged->empty() : received == nullptr || received->relationships.empty();
}

void JsonProjectWriter::appendRelationshipsOf(std::string& out, const RelationshipsView& relationships,
                                              int level) const
{
    static_assert(kNoEntry == kEndOfEntries, "one end of the entry lists");
    if (relationships.merged != nullptr) {
        appendRelationships(out, *relationships.merged, entries_, level);
    } else if (relationships.received != nullptr) {
        appendRelationships(out, relationships.received->relationships, entries_, level);
    } else {
        out += "{}";
    }
}

std::string JsonProjectWriter::relationshipsFileText(const RelationshipsView& relationships) const
{
    std::string text = "{\n\t\"relationships\": ";
    appendRelationshipsOf(text, relationships, 1);
    text += "\n}\n";
    return text;
}

JsonProjectWriter::PendingRelationship& JsonProjectWriter::Record::relationship(const std::string* key)
{
    // Keys mostly come in order: the place is then at the end.
    auto place = relationships.end();
    if (!relationships.empty() && !(*relationships.back().first < *key)) {
        place = std::lower_bound(relationships.begin(), relationships.end(), *key,
                                 [](const auto& member, const std::string& wanted) { return *member.first < wanted; });
    }
    if (place != relationships.end() && place->first == key) {
        return place->second;
    }
    return relationships.insert(place, {key, PendingRelationship{}})->second;
}

const JsonProjectWriter::PendingRelationship* JsonProjectWriter::Record::findRelationship(const std::string& key) const
{
    const auto place = std::lower_bound(relationships.begin(), relationships.end(), key,
                                        [](const auto& member, const std::string& wanted) { return *member.first < wanted; });
    return place != relationships.end() && *place->first == key ? &place->second : nullptr;
}

JsonProjectWriter::Record* JsonProjectWriter::Records::find(const std::string& id) const
{
    return index_.find(std::hash<std::string>{}(id), [&id](const Record* record) { return record->id == id; });
}

JsonProjectWriter::Record& JsonProjectWriter::Records::get(const std::string& id)
{
    const std::size_t hash = std::hash<std::string>{}(id);
    return *index_.findOrAdd(hash, [&id](const Record* record) { return record->id == id; }, [&]() {
        if (size_ == blocks_.size() * kBlock) {
            blocks_.push_back(std::make_unique<Record[]>(kBlock));
        }
        Record& record = blocks_[size_ / kBlock][size_ % kBlock];
        ++size_;
        record.id = id;
        return &record;
    });
}

JsonProjectWriter::Records::Records(Records&& other) noexcept
    : blocks_(std::move(other.blocks_)), size_(std::exchange(other.size_, 0)), index_(std::move(other.index_))
{
    other.blocks_.clear();
    other.index_.clear();
}

void JsonProjectWriter::Records::clear()
{
    blocks_.clear();
    size_ = 0;
    index_.clear();
}

bool JsonProjectWriter::keepsHeldRelationships(const Record& record, const Json::Value& heldRelationships)
{
    if (!heldRelationships.isObject() ||
        (record.hasObject && record.object.extras != nullptr && !record.object.extras->keptRelationships.isNull())) {
        return false;
    }
    std::size_t receivedKeys = 0;
    for (auto it = heldRelationships.begin(); it != heldRelationships.end(); ++it) {
        const Json::Value& heldMember = *it;
        const PendingRelationship* fresh = record.findRelationship(it.name());
        if (fresh != nullptr) {
            ++receivedKeys;
            if (!isSameAsReceived(heldMember, *fresh, entries_)) {
                return false;
            }
            continue;
        }
        // A held key stays as it is when every object it leads to is still there.
        if (!heldMember.isObject()) {
            continue;
        }
        if (!heldMember.isMember("data")) {
            return false;
        }
        const Json::Value& data = heldMember["data"];
        if (data.isArray()) {
            for (const Json::Value& entry : data) {
                const std::string target = stringMember(entry, "id");
                if (target.empty() || !isPresent(target)) {
                    return false;
                }
            }
        } else if (data.isObject()) {
            const std::string target = stringMember(data, "id");
            if (target.empty() || !isPresent(target)) {
                return false;
            }
        }
    }
    return receivedKeys == record.relationships.size();
}

void JsonProjectWriter::renderObject(const std::string& id, PendingObject& object,
                                     const RelationshipsView& relationships, int level, std::string& out)
{
    // Each object is rendered once per save: what it handed over moves into the text, which is
    // appended to out member by member.
    JsonObjectText& attributes = object.attributes;
    ObjectExtras* extras = object.extras.get();
    if (extras != nullptr && extras->keptAttributes.isObject()) {
        for (const std::string& name : extras->keptAttributes.getMemberNames()) {
            if (!attributes.has(name)) {
                attributes.set(name, std::move(extras->keptAttributes[name]));
            }
        }
    }
    if (extras != nullptr && extras->externalData.isObject() && !extras->externalData.empty()) {
        attributes.set("ExternalData", std::move(extras->externalData));
    }

    bool first = true;
    const auto beginMember = [&](const std::string& name) {
        out += first ? "\n" : ",\n";
        first = false;
        out.append(static_cast<std::size_t>(level + 1), '\t');
        appendQuotedJsonString(out, name);
        out += ": ";
    };
    out += '{';
    if (extras != nullptr && extras->keptTopLevel.isObject()) {
        for (auto it = extras->keptTopLevel.begin(); it != extras->keptTopLevel.end(); ++it) {
            beginMember(it.name());
            appendJson(out, *it, level + 1);
        }
    }
    beginMember("id");
    appendQuotedJsonString(out, id);
    beginMember("type");
    static const std::string noTypeName;
    appendQuotedJsonString(out, object.typeName != nullptr ? *object.typeName : noTypeName);
    beginMember("attributes");
    attributes.appendTo(out, level + 1);
    if (!relationships.empty()) {
        beginMember("relationships");
        appendRelationshipsOf(out, relationships, level + 1);
    }
    if (extras != nullptr && extras->dataFileAttributes.isObject() && !extras->dataFileAttributes.empty()) {
        beginMember("datafileattributes");
        appendJson(out, extras->dataFileAttributes, level + 1);
    }
    out += '\n';
    out.append(static_cast<std::size_t>(level), '\t');
    out += '}';
    attributes = JsonObjectText();
}

// The files of a save, written by a few threads while later ones are still being laid out. A file
// waits until every file before it that it names is linked (children are queued before their
// owners), so each state of the folder on the way loads; the first failed write stops the save, and no
// file that waits on it is written. The lock is held only to hand a file over or to note how it
// went, never while a file is written.
class JsonProjectWriter::FileQueue {
public:
    FileQueue(const std::string& folder, std::size_t expectedFiles, bool sync, bool ordered)
        : folder_(folder), sync_(sync), ordered_(ordered)
    {
        // Most of a large save's time is the system making each file, which other threads can do
        // meanwhile; a small save is written on this thread. What is reported, and in which
        // order, does not depend on it.
        constexpr std::size_t kFilesPerThread = 256;
        constexpr std::size_t kMostThreads = 4;
        const std::size_t hardware = std::max<std::size_t>(1, std::thread::hardware_concurrency());
        const std::size_t threads =
            std::min({kMostThreads, hardware, std::max<std::size_t>(1, expectedFiles / kFilesPerThread)});
        for (std::size_t t = 1; t < threads; ++t) {
            try {
                helpers_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break; // No further thread: the ones running and this one write the rest.
            }
        }
    }
    FileQueue(const FileQueue&) = delete;
    FileQueue& operator=(const FileQueue&) = delete;
    // Left early (an escape while laying out): the files not taken yet are not written.
    ~FileQueue() { close(true); }

    enum class State : char { eWaiting, eLinked, eFailed };
    // What a file is for the folder: a new object file is taken back after a failure unless a
    // linked file names it; a root's file is linked after every file before it (and, when syncing,
    // only once those are on disk).
    enum class Kind : char { eKept, eNewObject, eRoot };

    // The index the file gets; names: the indexes of the queued files it names.
    std::uint32_t add(std::string name, std::string text, const std::vector<std::uint32_t>& names, Kind kind)
    {
        std::uint32_t index = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            index = static_cast<std::uint32_t>(files_.size());
            const std::uint32_t after = kind == Kind::eRoot && ordered_ ? index : 0;
            const auto namesBegin = static_cast<std::uint32_t>(names_.size());
            // Only what is queued before it: a name of a later file (an object asked for its file
            // after its owner) is waited on by nothing, so no file waits on one that waits on it.
            for (const std::uint32_t named : names) {
                if (named < index) {
                    names_.push_back(named);
                }
            }
            files_.push_back(File{std::move(name), std::move(text), after, kind, namesBegin,
                                  static_cast<std::uint32_t>(names_.size()) - namesBegin, State::eWaiting, 0});
        }
        ready_.notify_all();
        return index;
    }
    // Writes what is left with the helpers and waits for them; what escaped a helper, or this
    // thread, is thrown again.
    void finish()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        }
        ready_.notify_all();
        work();
        close(false);
        if (escaped_) {
            std::rethrow_exception(escaped_);
        }
    }
    std::size_t size() const { return files_.size(); }
    const std::string& name(std::size_t i) const { return files_[i].name; }
    State state(std::size_t i) const { return files_[i].state; }
    int error(std::size_t i) const { return files_[i].error; }
    // After a failed save: the linked new object files that no file staying in the folder names.
    // A file names only files before it, so one walk from the last file back tells which stay.
    std::vector<std::size_t> unnamedNewFiles() const
    {
        std::vector<char> named(files_.size(), 0);
        std::vector<std::size_t> unnamed;
        for (std::size_t i = files_.size(); i-- > 0;) {
            const File& file = files_[i];
            if (file.state != State::eLinked) {
                continue;
            }
            if (file.kind == Kind::eNewObject && named[i] == 0) {
                unnamed.push_back(i);
                continue;
            }
            for (std::uint32_t n = 0; n < file.namesSize; ++n) {
                named[names_[file.namesBegin + n]] = 1;
            }
        }
        return unnamed;
    }

private:
    struct File {
        std::string name;
        std::string text;
        // The files [0, after) are linked before this one is written (a root's: every file before
        // it), and so are the files it names.
        std::uint32_t after;
        Kind kind;
        std::uint32_t namesBegin;
        std::uint32_t namesSize;
        State state;
        int error;
    };

    void close(bool stop)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
            stopped_ = stopped_ || stop;
        }
        ready_.notify_all();
        for (std::thread& helper : helpers_) {
            if (helper.joinable()) {
                helper.join();
            }
        }
    }
    // A file waits only on files before it, which are taken before it: the lowest file not linked
    // never waits, so the save goes on.
    void work() noexcept
    {
        try {
            for (;;) {
                File* file = nullptr;
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    ready_.wait(lock, [&] { return stopped_ || closed_ || next_ < files_.size(); });
                    if (stopped_ || next_ >= files_.size()) {
                        return;
                    }
                    file = &files_[next_++];
                    ready_.wait(lock, [&] { return stopped_ || (linkedPrefix_ >= file->after && namedAreLinked(*file)); });
                    if (stopped_) {
                        return;
                    }
                }
                const bool ok = writeOne(*file);
                const int error = ok ? 0 : errno;
                std::lock_guard<std::mutex> lock(mutex_);
                file->state = ok ? State::eLinked : State::eFailed;
                file->error = error;
                file->text = std::string();
                stopped_ = stopped_ || !ok;
                while (linkedPrefix_ < files_.size() && files_[linkedPrefix_].state == State::eLinked) {
                    ++linkedPrefix_;
                }
                ready_.notify_all();
            }
        } catch (...) {
            // Only the first escape is kept; the other threads stop at their next file.
            std::lock_guard<std::mutex> lock(mutex_);
            if (!escaped_) {
                escaped_ = std::current_exception();
            }
            stopped_ = true;
            ready_.notify_all();
        }
    }
    bool namedAreLinked(const File& file) const
    {
        if (!ordered_) {
            return true;
        }
        for (std::uint32_t n = 0; n < file.namesSize; ++n) {
            if (files_[names_[file.namesBegin + n]].state != State::eLinked) {
                return false;
            }
        }
        return true;
    }
    bool writeOne(const File& file)
    {
        const std::string path = joinPath(folder_, file.name);
        // What a root names reaches the disk, and the folder its names, before the root does.
        if (sync_ && file.kind == Kind::eRoot && !Ks::OS::syncFileUtf8(folder_)) {
            return false;
        }
        return Ks::OS::writeFileUtf8(path, file.text) && (!sync_ || Ks::OS::syncFileUtf8(path));
    }

    const std::string& folder_;
    const bool sync_;
    const bool ordered_;
    std::mutex mutex_;
    std::condition_variable ready_;
    // A deque: handing over a file moves none of those being written.
    std::deque<File> files_;
    std::vector<std::uint32_t> names_;
    std::size_t next_ = 0;
    std::size_t linkedPrefix_ = 0;
    bool closed_ = false;
    bool stopped_ = false;
    std::exception_ptr escaped_;
    std::vector<std::thread> helpers_;
};

int JsonProjectWriter::reportFiles(const FileQueue& files, MessageLog* messages)
{
    int result = eOk;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files.state(i) == FileQueue::State::eLinked) {
            writtenFiles_.push_back(files.name(i));
            continue;
        }
        // The files after the first failure were never tried: one message for what went wrong.
        if (files.state(i) != FileQueue::State::eFailed) {
            continue;
        }
        std::string text = "Cannot write file " + joinPath(folder_, files.name(i));
        if (files.error(i) != 0) {
            text += ": " + std::generic_category().message(files.error(i));
        }
        const int code = messages->addMessage(eErrorCannotSave, text.c_str(), ObjectRef{});
        if (result == eOk) {
            result = code;
        }
    }
    return result;
}

void JsonProjectWriter::forgetRecords()
{
    records_.clear();
    entries_ = RelationshipEntries();
    fileOrder_.clear();
    recentRecords_.fill(nullptr);
    lastPending_ = nullptr;
    lastRelationship_ = nullptr;
    lastRelationshipOwner_ = nullptr;
}

int JsonProjectWriter::finish(MessageLog* messages)
{
    int code = guarded(messages, [&] { return finishSave(messages); });
    const bool succeeded = code == eOk && !rootFailed_ && began_;
    if (succeeded) {
        // Only now does nothing on disk name the removed objects any more. A file that stays is
        // named by nothing: the project is saved, and the next save tries that removal again.
        for (const auto& failure : pendingRemovals.deleteFiles(folder_)) {
            const std::string text =
                "Cannot delete file " + failure.first + ": " + std::generic_category().message(failure.second);
            const int failed = messages->addMessage(eErrorCannotSave, text.c_str(), ObjectRef{});
            code = code == eOk ? failed : code;
        }
        savedStates.keep();
        if (unchangedRoot_ == nullptr && code == eOk) {
            guarded(messages, [&] {
                rememberLastSave();
                return eOk;
            });
        }
    } else {
        savedStates.takeBack();
        pendingRemovals.giveBack();
    }
    if (outcome_ != nullptr) {
        *outcome_ = succeeded;
        outcome_.reset();
    }
    // Nothing of this save is kept for the next one, also when it failed half way.
    forgetRecords();
    for (std::string& skipped : recentSkips_) {
        skipped.clear();
    }
    lastSkipped_ = nullptr;
    saveRoots.clear();
    rootIds_.clear();
    typeNames_.clear();
    lastTypeName_ = nullptr;
    listing_ = nullptr;
    held_.reset();
    heldDeferred_ = false;
    unchangedRoot_ = nullptr;
    began_ = false;
    return code;
}

void JsonProjectWriter::addFileOf(const std::string& id, std::vector<std::uint32_t>& names) const
{
    const Record* record = records_.find(id);
    if (record != nullptr && record->fileIndex != kNoFile) {
        names.push_back(record->fileIndex);
    }
}

template <class Visit>
void JsonProjectWriter::forEachNamedId(const RelationshipsView& relationships, Visit&& visit) const
{
    const auto visitReceived = [&](const PendingRelationship& received) {
        if (!received.isArray && received.size != 0) {
            const RelationshipEntry& last = entries_.entries[received.last];
            visit(std::string(entries_.ids, last.idBegin, last.idSize));
            return;
        }
        for (auto i = received.first; received.size != 0 && i != kNoEntry; i = entries_.entries[i].next) {
            const RelationshipEntry& entry = entries_.entries[i];
            visit(std::string(entries_.ids, entry.idBegin, entry.idSize));
        }
    };
    if (relationships.received != nullptr) {
        for (const auto& member : relationships.received->relationships) {
            visitReceived(member.second);
        }
        return;
    }
    if (relationships.merged == nullptr) {
        return;
    }
    for (const auto& member : *relationships.merged) {
        if (member.second.received != nullptr) {
            visitReceived(*member.second.received);
            continue;
        }
        const Json::Value& data = member.second.kept.isObject() ? member.second.kept["data"] : nullJson();
        if (data.isArray()) {
            for (const Json::Value& entry : data) {
                visit(stringMember(entry, "id"));
            }
        } else if (data.isObject()) {
            visit(stringMember(data, "id"));
        }
    }
}

int JsonProjectWriter::finishSave(MessageLog* messages)
{
    // A save that could not begin, or whose walk failed, leaves the objects half handed over:
    // nothing of it is written (in single-file mode that would be a project file without them).
    if (rootFailed_ || !began_) {
        return eOk;
    }
    // The folder holds what the one root's last save wrote, and nothing of it changed.
    if (unchangedRoot_ != nullptr) {
        return eOk;
    }
    // What the folder held for an id is read before any file of that id is written. The object
    // files are written while later ones are laid out: laying out an object reads only the files
    // of its own id and the listing taken when the save began. What reads the files of other ids
    // is laid out before the first file is written.
    struct LaterFile {
        std::string name;
        std::string text;
        std::vector<std::string> names;
    };
    std::vector<LaterFile> ownerFiles;
    std::vector<LaterFile> keptFiles;
    // Besides the objects that asked for their file, the kept objects written with their owners.
    std::unordered_set<std::string> keptWritten;
    const auto isWritten = [&](const std::string& id) {
        const Record* record = records_.find(id);
        return (record != nullptr && record->object.fileRequested) || keptWritten.count(id) != 0;
    };
    // The single file's objects are appended to its text as they are rendered.
    std::string project = "{\n\t\"data\": [";
    bool anyObject = false;
    const auto appendToProject = [&](const auto& render) {
        project += anyObject ? ",\n\t\t" : "\n\t\t";
        anyObject = true;
        render(project);
    };
    std::vector<const Json::Value*> keptInProject;

    if (mode_ == eFilePerObject) {
        // In the order of their ids, as the files have always been written.
        std::vector<Record*> owners;
        records_.forEach([&](Record& record) {
            if (!record.relationships.empty() && !isWritten(record.id)) {
                owners.push_back(&record);
            }
        });
        std::sort(owners.begin(), owners.end(), [](const Record* a, const Record* b) { return a->id < b->id; });
        for (Record* owner : owners) {
            const std::string& id = owner->id;
            // Its members vouch that the folder holds what they handed over: nothing to read.
            if (receivedAsStored(*owner) || held(id).isNull()) {
                continue;
            }
            const Json::Value& heldRelationships = held(id)["relationships"];
            if (keepsHeldRelationships(*owner, heldRelationships)) {
                continue;
            }
            Relationships merged = mergedRelationships(id, owner);
            static const Json::Value noRelationships(Json::objectValue);
            const Json::Value& previous = heldRelationships.isObject() ? heldRelationships : noRelationships;
            if (toJson(merged, entries_) != previous) {
                RelationshipsView relationships;
                relationships.merged = &merged;
                LaterFile file{id + ".relationships.json", relationshipsFileText(relationships), {}};
                forEachNamedId(relationships, [&](const std::string& named) { file.names.push_back(named); });
                ownerFiles.push_back(std::move(file));
            }
        }
    }
    // The objects that unknown data leads to go back with their owners.
    for (Record* file : fileOrder_) {
        if (file->object.extras == nullptr) {
            continue;
        }
        for (const Json::Value& kept : file->object.extras->keptObjects) {
            const std::string keptId = stringMember(kept, "id");
            if (!isValidId(keptId, false, true) || isWritten(keptId)) {
                continue;
            }
            keptWritten.insert(keptId);
            if (mode_ == eSingleFile) {
                keptInProject.push_back(&kept);
            } else if (held(keptId) != kept) {
                keptFiles.push_back(LaterFile{keptId, objectFileText(renderJson(kept, kObjectLevel)), {}});
            }
        }
    }

    FileQueue files(folder_, mode_ == eSingleFile ? 1 : fileOrder_.size() + ownerFiles.size() + keptFiles.size(),
                    syncBeforeRoots_, linkAfterNamed_);
    std::vector<std::uint32_t> names;
    const auto queueNamed = [&](const std::string& name, std::string text, FileQueue::Kind kind) {
        return files.add(name, std::move(text), names, kind);
    };
    // Kept objects first: their owners name them. Each waits on the one before, as they may name
    // each other.
    for (LaterFile& kept : keptFiles) {
        names.clear();
        if (files.size() != 0) {
            names.push_back(static_cast<std::uint32_t>(files.size() - 1));
        }
        const FileQueue::Kind kind = isListed(kept.name, ".json") ? FileQueue::Kind::eKept : FileQueue::Kind::eNewObject;
        records_.get(kept.name).fileIndex = queueNamed(kept.name + ".json", std::move(kept.text), kind);
    }
    std::vector<Record*> roots;
    const auto queueObject = [&](Record* file, bool isRoot) {
        const std::string& id = file->id;
        PendingObject& object = file->object;
        // Most objects have nothing but what they received: no merge to make.
        Relationships merged;
        RelationshipsView relationships;
        if (isReceivedOnly(id, *file)) {
            relationships.received = file;
        } else {
            merged = mergedRelationships(id, file);
            relationships.merged = &merged;
        }
        if (mode_ == eSingleFile) {
            appendToProject([&](std::string& out) { renderObject(id, object, relationships, kObjectLevel, out); });
            return;
        }
        names.clear();
        forEachNamedId(relationships, [&](const std::string& named) { addFileOf(named, names); });
        // A relationships file beside the object file replaces its relationships on load.
        const bool besideFile = isListed(id, ".relationships.json");
        std::string besideText = besideFile ? relationshipsFileText(relationships) : std::string();
        std::string content;
        content.reserve(object.attributes.sizeHint() + 512);
        content += kObjectFileStart;
        renderObject(id, object, relationships, kObjectLevel, content);
        content += kObjectFileEnd;
        const FileQueue::Kind kind = isRoot                   ? FileQueue::Kind::eRoot
                                     : isListed(id, ".json") ? FileQueue::Kind::eKept
                                                              : FileQueue::Kind::eNewObject;
        file->fileIndex = queueNamed(id + ".json", std::move(content), kind);
        if (besideFile) {
            queueNamed(id + ".relationships.json", std::move(besideText), FileQueue::Kind::eKept);
        }
    };
    for (Record* file : fileOrder_) {
        if (mode_ == eFilePerObject && rootIds_.count(file->id) != 0) {
            roots.push_back(file);
            continue;
        }
        queueObject(file, false);
    }
    // After every object they name: an owner not rewritten names what is new in this save.
    for (LaterFile& owner : ownerFiles) {
        names.clear();
        for (const std::string& named : owner.names) {
            addFileOf(named, names);
        }
        queueNamed(owner.name, std::move(owner.text), FileQueue::Kind::eKept);
    }
    // The roots last: a load starts from them.
    for (Record* root : roots) {
        queueObject(root, true);
    }
    if (mode_ == eSingleFile) {
        for (const Json::Value* kept : keptInProject) {
            appendToProject([&](std::string& out) { appendJson(out, *kept, kObjectLevel); });
        }
        project += anyObject ? "\n\t]\n}\n" : "]\n}\n";
        names.clear();
        files.add(kProjectFileName, std::move(project), names, FileQueue::Kind::eRoot);
    }

    // Nothing reads the records once the files are laid out: a large save frees them on another
    // thread while the files are written.
    constexpr std::size_t kRecordsFreedAside = 4096;
    struct Releaser {
        std::thread thread;
        ~Releaser()
        {
            if (thread.joinable()) {
                thread.join();
            }
        }
    } releaser;
    if (records_.size() >= kRecordsFreedAside) {
        auto doomed = std::make_unique<std::pair<Records, RelationshipEntries>>(std::move(records_),
                                                                                 std::move(entries_));
        forgetRecords();
        try {
            releaser.thread = std::thread([doomed = std::move(doomed)]() mutable { doomed.reset(); });
        } catch (const std::system_error&) {
            // No thread: the records go with the lambda that could not be handed over.
        }
    }
    files.finish();
    const int code = reportFiles(files, messages);
    if (code != eOk) {
        // Nothing names what this failed save added: the folder goes back to what it held.
        for (const std::size_t index : files.unnamedNewFiles()) {
            if (Ks::OS::deleteFile(utf8ToWide(joinPath(folder_, files.name(index))))) {
                writtenFiles_.erase(std::remove(writtenFiles_.begin(), writtenFiles_.end(), files.name(index)),
                                    writtenFiles_.end());
            }
        }
    }
    return code;
}

} // namespace Ka::Ldm
