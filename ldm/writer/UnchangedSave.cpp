#include "ldm/JsonProjectWriter.h"

#include <charconv>
#include <string_view>
#include <utility>
#include <vector>

#include "datamodel/core/BinarySerializer.h"
#include "datamodel/core/ExternalFile.h"
#include "datamodel/core/ExternalSerializer.h"
#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/LumarekObjectVisitor.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/SaveMemo.h"
#include "datamodel/core/ValueConversions.h"
#include "ldm/ProjectLoading.h"
#include "ldm/writer/SaveGuard.h"
#include "platform/os/FileSystem.h"

// Whether a save of one root may leave the folder as it is: what its last save wrote is still
// there and nothing it reaches changed since.
namespace Ka::Ldm {

using namespace LumarekDataModel;
using JsonWriting::guarded;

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

// The root of a save of one unique root, else null: only such a save is remembered.
LumarekUniqueObject* soleUniqueRoot(const std::vector<LumarekObject*>& roots)
{
    return roots.size() == 1 ? dynamic_cast<LumarekUniqueObject*>(roots.front()) : nullptr;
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

std::unique_ptr<SaveMemo::LastSave> JsonProjectWriter::lastSaveOfRoot() const
{
    LumarekUniqueObject* root = soleUniqueRoot(pendingRemovals.roots());
    if (root == nullptr) {
        return nullptr;
    }
    auto last = std::make_unique<SaveMemo::LastSave>();
    last->folder = folder_;
    last->mode = mode_;
    if (!savedStructure(*root, folder_, mode_, [](const std::string&) { return true; }, last->structure)) {
        return nullptr;
    }
    return last;
}

void JsonProjectWriter::rememberLastSave()
{
    if (lastSaveEscaped_) {
        std::rethrow_exception(std::exchange(lastSaveEscaped_, nullptr));
    }
    std::unique_ptr<SaveMemo::LastSave> last = std::move(lastSave_);
    LumarekUniqueObject* root = soleUniqueRoot(pendingRemovals.roots());
    if (last == nullptr || root == nullptr) {
        return;
    }
    // The project file's identity is what it is once written.
    if (mode_ == eSingleFile && !projectFileIdentity(folder_, last->file)) {
        return;
    }
    root->saveMemo.made().lastSave = std::move(last);
}

int JsonProjectWriter::writeRoot(LumarekObject& root, MessageLog* messages, std::uint8_t dataFileFlag)
{
    // A removal met from here on keeps the files of what this root and the earlier ones still reach.
    pendingRemovals.addRoot(&root);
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
        return pendingRemovals.roots().size() == 1 && unique != nullptr && dataFileFlag == 0 && pendingRemovals.empty() &&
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


} // namespace Ka::Ldm
