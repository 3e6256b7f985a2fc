#include "ldm/JsonProjectWriter.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/MessageTexts.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/SaveMemo.h"
#include "datamodel/core/ValueConversions.h"
#include "datamodel/core/WorkerThreads.h"
#include "ldm/ProjectLoading.h"
#include "ldm/writer/FileQueue.h"
#include "ldm/writer/ObjectText.h"
#include "ldm/writer/SaveGuard.h"
#include "platform/os/FileSystem.h"

// A save's steps: begin, the walk of each root, and finish, which lays out the files, writes them
// and reports how that went.
namespace Ka::Ldm {

using namespace LumarekDataModel;
using namespace JsonWriting;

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
    // What the folders were when an earlier save asked is not what they are now.
    folderMemo = SamePathMemo();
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
bool isLeftoverTemporary(std::string_view entry)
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
    const std::string name(entry.substr(1, entry.size() - kSuffix - 2));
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
        listing_->forEach([&leftovers](std::string_view name, bool isPlainRegularFile) {
            if (isPlainRegularFile && isLeftoverTemporary(name)) {
                leftovers.emplace_back(name);
            }
        });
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
    recent_.forgetSave();
    pendingRemovals.forgetRoots();
    rootIds_.clear();
    typeNames_.clear();
    listing_ = nullptr;
    held_.reset();
    heldDeferred_ = false;
    unchangedRoot_ = nullptr;
    lastSave_.reset();
    lastSaveEscaped_ = nullptr;
    began_ = false;
    return code;
}

// What finish lays out besides the objects that asked for their file. What the folder held for an
// id is read before any file of that id is written. The object files are written while later
// ones are laid out: laying out an object reads only the files of its own id and the listing taken
// when the save began. What reads the files of other ids is laid out before the first file is
// written.
struct JsonProjectWriter::SaveLayout {
    struct LaterFile {
        std::string name;
        std::string text;
        std::vector<std::string> names;
    };
    std::vector<LaterFile> ownerFiles;
    std::vector<LaterFile> keptFiles;
    // Besides the objects that asked for their file, the kept objects written with their owners.
    std::unordered_set<std::string> keptWritten;
    std::vector<const Json::Value*> keptInProject;
    // The single file's objects are appended to its text as they are rendered.
    std::string project = "{\n\t\"data\": [";
    bool anyObject = false;
    // The queue indexes the file being queued names.
    std::vector<std::uint32_t> names;

    template <class Render>
    void appendToProject(const Render& render)
    {
        project += anyObject ? ",\n\t\t" : "\n\t\t";
        anyObject = true;
        render(project);
    }
};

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
    SaveLayout layout;
    if (mode_ == eFilePerObject) {
        layOutOwnerFiles(layout);
    }
    layOutKeptObjects(layout);
    FileQueue files(folder_,
                    mode_ == eSingleFile ? 1 : fileOrder_.size() + layout.ownerFiles.size() + layout.keptFiles.size(),
                    syncBeforeRoots_, linkAfterNamed_);
    queueFiles(layout, files);
    const std::unique_ptr<WorkerThreads> releaser = releaseRecordsAside();
    // Taken while the helpers write, not after every file.
    try {
        lastSave_ = lastSaveOfRoot();
    } catch (...) {
        lastSaveEscaped_ = std::current_exception();
    }
    files.finish();
    return reportSave(files, messages);
}

bool JsonProjectWriter::isWritten(const SaveLayout& layout, const std::string& id) const
{
    const Record* record = records_.find(id);
    return (record != nullptr && record->object.fileRequested) || layout.keptWritten.count(id) != 0;
}

void JsonProjectWriter::layOutOwnerFiles(SaveLayout& layout)
{
    // In the order of their ids, as the files have always been written.
    std::vector<Record*> owners;
    records_.forEach([&](Record& record) {
        if (!record.relationships.empty() && !isWritten(layout, record.id)) {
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
            SaveLayout::LaterFile file{id + ".relationships.json", relationshipsFileText(relationships, entries_), {}};
            forEachNamedId(relationships, entries_, [&](const std::string& named) { file.names.push_back(named); });
            layout.ownerFiles.push_back(std::move(file));
        }
    }
}

void JsonProjectWriter::layOutKeptObjects(SaveLayout& layout)
{
    for (Record* file : fileOrder_) {
        if (file->object.extras == nullptr) {
            continue;
        }
        for (const Json::Value& kept : file->object.extras->keptObjects) {
            const std::string keptId = stringMember(kept, "id");
            if (!isValidId(keptId, false, true) || isWritten(layout, keptId)) {
                continue;
            }
            layout.keptWritten.insert(keptId);
            if (mode_ == eSingleFile) {
                layout.keptInProject.push_back(&kept);
            } else if (held(keptId) != kept) {
                layout.keptFiles.push_back(
                    SaveLayout::LaterFile{keptId, objectFileText(renderJson(kept, kObjectLevel)), {}});
            }
        }
    }
}

void JsonProjectWriter::queueFiles(SaveLayout& layout, FileQueue& files)
{
    std::vector<std::uint32_t>& names = layout.names;
    // Kept objects first: their owners name them. Each waits on the one before, as they may name
    // each other.
    for (SaveLayout::LaterFile& kept : layout.keptFiles) {
        names.clear();
        if (files.size() != 0) {
            names.push_back(static_cast<std::uint32_t>(files.size() - 1));
        }
        const FileQueue::Kind kind = isListed(kept.name, ".json") ? FileQueue::Kind::eKept : FileQueue::Kind::eNewObject;
        records_.get(kept.name).fileIndex = files.add(kept.name + ".json", std::move(kept.text), names, kind);
    }
    std::vector<Record*> roots;
    for (Record* file : fileOrder_) {
        if (mode_ == eFilePerObject && rootIds_.count(file->id) != 0) {
            roots.push_back(file);
            continue;
        }
        queueObject(layout, files, *file, false);
    }
    // After every object they name: an owner not rewritten names what is new in this save.
    for (SaveLayout::LaterFile& owner : layout.ownerFiles) {
        names.clear();
        for (const std::string& named : owner.names) {
            addFileOf(named, names);
        }
        files.add(owner.name, std::move(owner.text), names, FileQueue::Kind::eKept);
    }
    // The roots last: a load starts from them.
    for (Record* root : roots) {
        queueObject(layout, files, *root, true);
    }
    if (mode_ == eSingleFile) {
        for (const Json::Value* kept : layout.keptInProject) {
            layout.appendToProject([&](std::string& out) { appendJson(out, *kept, kObjectLevel); });
        }
        layout.project += layout.anyObject ? "\n\t]\n}\n" : "]\n}\n";
        names.clear();
        files.add(kProjectFileName, std::move(layout.project), names, FileQueue::Kind::eRoot);
    }
}

void JsonProjectWriter::queueObject(SaveLayout& layout, FileQueue& files, Record& record, bool isRoot)
{
    const std::string& id = record.id;
    PendingObject& object = record.object;
    // Most objects have nothing but what they received: no merge to make.
    Relationships merged;
    RelationshipsView relationships;
    if (isReceivedOnly(id, record)) {
        relationships.received = &record;
    } else {
        merged = mergedRelationships(id, &record);
        relationships.merged = &merged;
    }
    if (mode_ == eSingleFile) {
        layout.appendToProject(
            [&](std::string& out) { renderObject(id, object, relationships, entries_, kObjectLevel, out); });
        return;
    }
    std::vector<std::uint32_t>& names = layout.names;
    names.clear();
    forEachNamedId(relationships, entries_, [&](const std::string& named) { addFileOf(named, names); });
    // A relationships file beside the object file replaces its relationships on load.
    const bool besideFile = isListed(id, ".relationships.json");
    std::string besideText = besideFile ? relationshipsFileText(relationships, entries_) : std::string();
    std::string content;
    content.reserve(object.attributes.sizeHint() + 512);
    content += kObjectFileStart;
    renderObject(id, object, relationships, entries_, kObjectLevel, content);
    content += kObjectFileEnd;
    const FileQueue::Kind kind = isRoot                   ? FileQueue::Kind::eRoot
                                 : isListed(id, ".json") ? FileQueue::Kind::eKept
                                                          : FileQueue::Kind::eNewObject;
    record.fileIndex = files.add(id + ".json", std::move(content), names, kind);
    if (besideFile) {
        files.add(id + ".relationships.json", std::move(besideText), names, FileQueue::Kind::eKept);
    }
}

std::unique_ptr<WorkerThreads> JsonProjectWriter::releaseRecordsAside()
{
    // Nothing reads the records once the files are laid out: a large save frees them on another
    // thread while the files are written. Without a thread they go with the last hold on them.
    constexpr std::size_t kRecordsFreedAside = 4096;
    if (records_.size() < kRecordsFreedAside) {
        return nullptr;
    }
    using Doomed = std::pair<Records, RelationshipEntries>;
    auto doomed = std::make_shared<std::unique_ptr<Doomed>>(
        std::make_unique<Doomed>(std::move(records_), std::move(entries_)));
    forgetRecords();
    auto releaser = std::make_unique<WorkerThreads>(2, [doomed](std::size_t share) {
        if (share == 1) {
            doomed->reset();
        }
    });
    releaser->runUnstarted();
    return releaser;
}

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
    recent_.forgetRecords();
}

int JsonProjectWriter::reportSave(const FileQueue& files, MessageLog* messages)
{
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

void JsonProjectWriter::addFileOf(const std::string& id, std::vector<std::uint32_t>& names) const
{
    const Record* record = records_.find(id);
    if (record != nullptr && record->fileIndex != kNoFile) {
        names.push_back(record->fileIndex);
    }
}

} // namespace Ka::Ldm
