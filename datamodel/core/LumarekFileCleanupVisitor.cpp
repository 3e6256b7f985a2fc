/*
 * Removes from disk what dropped objects leave behind, either at once through
 * deleteRemovedObjectFiles or queued during a save and worked off by PendingRemovals::deleteFiles.
 * In both cases acceptVisitor walks the removed object, and each visit builds paths from ids,
 * folders and data-file names, then checks them against the options, the kept ids and the target
 * folder. collectReachableIds supplies ids that must keep their files. A queued removal ends in
 * one of two ways: its files are deleted, or giveBack returns it to its container.
 */
#include "datamodel/core/LumarekFileCleanupVisitor.h"

#include <cerrno>
#include <utility>

#include "datamodel/core/BinarySerializer.h"
#include "datamodel/core/ExternalFile.h"
#include "datamodel/core/ExternalSerializer.h"
#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/ValueConversions.h"

namespace LumarekDataModel {

namespace {

// Takes the folder by value, so the separator goes onto a copy and the caller's text stays as it
// is.
std::string withSeparator(std::string folder)
{
    ensureTrailingSeparator(folder, 0);
    return folder;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

LumarekFileCleanupVisitor::LumarekFileCleanupVisitor(const LoadOptions& options, std::string folder)
    : removeFiles(options.removeFiles), skippedTypes(options.skippedTypes), targetFolder(std::move(folder))
{
}

bool LumarekFileCleanupVisitor::isInTargetFolder(const std::string& folder) const
{
    // An unknown folder matches nothing, so an empty target folder means that no file is deleted.
    if (folder.empty() || targetFolder.empty()) {
        return false;
    }
    return isSamePath(withSeparator(folder), withSeparator(targetFolder));
}

bool LumarekFileCleanupVisitor::isActiveFor(const LumarekObject& object) const
{
    // The type test is skipped for an empty list, which means that no type is excluded.
    return removeFiles && !isKept(object) && (skippedTypes.empty() || !isTypeListed(skippedTypes, &object));
}

// Goes by id, not by address, so another object with the same id protects the files too. An object
// without an id is not kept by this test.
bool LumarekFileCleanupVisitor::isKept(const LumarekObject& object) const
{
    const auto* unique = dynamic_cast<const LumarekUniqueObject*>(&object);
    if (unique == nullptr) {
        return false;
    }
    const std::string& id = unique->getId().toString();
    return keptIds.count(id) != 0 || (alsoKeptIds != nullptr && alsoKeptIds->count(id) != 0);
}

void LumarekFileCleanupVisitor::deleteDataFile(const std::string& path) const
{
    // Only a plain data-file name directly inside the folder being written.
    const PathParts parts = splitPath(path);
    // splitPath separates the extension, so the file name is put together again before it is
    // tested.
    if (!isPlainFileName(parts.name + parts.extension) || !isInTargetFolder(parts.folder)) {
        return;
    }
    if (fileExists(path, std::string())) {
        remove(path);
    }
}

void LumarekFileCleanupVisitor::remove(const std::string& path) const
{
    // A file that is already gone counts as deleted. Callers may therefore pass names that need
    // not exist, as visitUniqueObject does.
    if (!deleteFile(path) && failures != nullptr && errno != ENOENT) {
        failures->emplace_back(path, errno);
    }
}

void LumarekFileCleanupVisitor::deleteFileObject(const LumarekUniqueObject& member, const VisitPath& path) const
{
    // The last object on the path is the member's holder, whose folder locates the file. Without a
    // holder there is nowhere to look.
    if (path.empty() || member.storageMode == eSingleFile || !isValidId(member.getId().toString(), false, true)) {
        return;
    }
    LumarekObject& holder = *path.back();
    if (!isInTargetFolder(holder.folder)) {
        return;
    }
    // Changes the holder's stored folder itself. Without the separator, folder "out" and id "a1"
    // would give "outa1.json".
    ensureTrailingSeparator(holder.folder, 0);
    const std::string file = holder.folder + member.getId().toString() + ".json";
    if (fileExists(file, std::string())) {
        remove(file);
    }
}

// Plain objects have no id and so no file named after them; their members are handled by their own
// visits.
void LumarekFileCleanupVisitor::visitObject(LumarekObject& /*object*/, VisitPath& /*path*/) {}

void LumarekFileCleanupVisitor::visitUniqueObject(LumarekUniqueObject& object, VisitPath& /*path*/)
{
    if (!isActiveFor(object)) {
        return;
    }
    // The single project file holds every object: it is never deleted on one object's account.
    const std::string& id = object.getId().toString();
    // The id becomes part of file names below, so it is checked before any path is built from it.
    if (object.storageMode == eSingleFile || !isValidId(id, false, true) || !isInTargetFolder(object.folder)) {
        return;
    }
    ensureTrailingSeparator(object.folder, 0);
    const std::string& folder = object.folder;
    if (object.hasExtraRelationshipFiles) {
        // The dot after the id keeps other objects' files out: the prefix for "a1" does not match
        // "a12.relationships.x".
        const std::string prefix = id + ".relationships.";
        for (const std::string& entry : listDirectory(folder)) {
            const PathParts parts = splitPath(entry);
            if (startsWith(parts.name + parts.extension, prefix)) {
                remove(entry);
            }
        }
    } else {
        remove(folder + object.getFileName(1));
    }
    remove(folder + object.getFileName(0));
}

void LumarekFileCleanupVisitor::visitExternalSerializer(ExternalSerializer& member, VisitPath& path)
{
    if (!isActiveFor(member)) {
        return;
    }
    // A holder of a skipped type keeps its serializer's files as well, even if the serializer's
    // own type is not listed.
    if (!path.empty() && !skippedTypes.empty() && isTypeListed(skippedTypes, path.back())) {
        return;
    }
    deleteFileObject(member, path);
    deleteDataFile(member.getFilePath());
}

void LumarekFileCleanupVisitor::visitBinarySerializer(BinarySerializer& member, VisitPath& path)
{
    // The binary data file belongs to its holder: a kept holder keeps it.
    if (!isActiveFor(member) || (!path.empty() && isKept(*path.back()))) {
        return;
    }
    deleteDataFile(member.getFilePath());
}

void LumarekFileCleanupVisitor::visitExternalFile(ExternalFile& member, VisitPath& path)
{
    if (!isActiveFor(member)) {
        return;
    }
    deleteFileObject(member, path);
    deleteDataFile(member.getFilePath());
}

// The walk goes on below kept and skipped objects too, since each visit decides for its own
// object.
bool LumarekFileCleanupVisitor::isDone() { return false; }

void deleteRemovedObjectFiles(LumarekObject* removed, const LoadOptions& options, const std::string& targetFolder,
                              const std::unordered_set<std::string>& keptIds)
{
    if (removed == nullptr) {
        return;
    }
    // No failures list is set here, so files that could not be deleted go unreported on this path.
    LumarekFileCleanupVisitor visitor(options, targetFolder);
    visitor.keptIds = keptIds;
    acceptVisitor(*removed, visitor);
}

void queueRemovedObjectFiles(std::shared_ptr<LumarekObject> removed, const LoadOptions& options, SaveContext& context,
                             std::unordered_set<std::string> keptIds, std::function<void()> giveBack)
{
    if (removed == nullptr) {
        return;
    }
    // Taken at queueing time, so the entry keeps what the roots known now reach, whatever roots
    // are added later.
    std::shared_ptr<const std::unordered_set<std::string>> reached = context.pendingRemovals.reachedFromRoots();
    context.pendingRemovals.add(std::move(removed), options, std::move(keptIds), std::move(reached),
                                std::move(giveBack));
}

void PendingRemovals::add(std::shared_ptr<LumarekObject> removed, const LoadOptions& options,
                          std::unordered_set<std::string> keptIds,
                          std::shared_ptr<const std::unordered_set<std::string>> reachedFromRoots,
                          std::function<void()> giveBack)
{
    // The entry's shared_ptr keeps the removed object alive until deleteFiles has walked it.
    entries_.push_back(
        Entry{std::move(removed), options, std::move(keptIds), std::move(reachedFromRoots), std::move(giveBack)});
}

std::shared_ptr<const std::unordered_set<std::string>> PendingRemovals::reachedFromRoots()
{
    // Null leaves alsoKeptIds unset in deleteFiles, and the entry's own keptIds then decide alone.
    if (roots_.empty()) {
        return nullptr;
    }
    // A removal worked off under one root keeps what that root and the earlier ones reach, not what
    // a later root reaches: the set is taken again once there are more roots.
    if (reached_ == nullptr || rootsWalked_ != roots_.size()) {
        // A new set is made rather than the old one extended, because queued entries still hold
        // the old one. Two removals queued under one root share a set; a third, queued after a
        // second root, gets another.
        reached_ = std::make_shared<const std::unordered_set<std::string>>(collectReachableIds(roots_));
        rootsWalked_ = roots_.size();
    }
    return reached_;
}

std::vector<std::pair<std::string, int>> PendingRemovals::deleteFiles(const std::string& folder)
{
    // The queue is emptied and the cached set dropped before any callback runs, so this pass works
    // on a fixed list and the next save starts afresh.
    std::vector<Entry> entries = std::move(entries_);
    entries_.clear();
    reached_.reset();
    rootsWalked_ = 0;
    std::vector<std::pair<std::string, int>> failures;
    for (Entry& entry : entries) {
        // All entries write to one list, so growth shows whether this one failed: going from 2 to
        // 3 gives back this entry and not the earlier ones.
        const std::size_t before = failures.size();
        LumarekFileCleanupVisitor visitor(entry.options, folder);
        visitor.keptIds = entry.keptIds;
        visitor.alsoKeptIds = entry.reachedFromRoots.get();
        visitor.failures = &failures;
        acceptVisitor(*entry.removed, visitor);
        if (failures.size() != before && entry.giveBack) {
            entry.giveBack();
        }
    }
    return failures;
}

void PendingRemovals::giveBack()
{
    std::vector<Entry> entries = std::move(entries_);
    entries_.clear();
    reached_.reset();
    rootsWalked_ = 0;
    // In the order taken: a container gets its removals back in their order.
    for (Entry& entry : entries) {
        if (entry.giveBack) {
            entry.giveBack();
        }
    }
}

namespace {

// Gathers ids and cuts the walk short at repeats, which also ends it on cycles through unique
// objects. Each visit leaves its finding in seenBefore_ for isDone to read.
class ReachableIdCollector : public LumarekObjectVisitor {
public:
    void visitObject(LumarekObject& object, VisitPath&) override
    {
        // A plain object has no id to recognise it by, so its children are walked each time and a
        // flag left by an earlier repeat is cleared. For a unique object the flag is left to
        // visitUniqueObject.
        if (dynamic_cast<LumarekUniqueObject*>(&object) == nullptr) {
            seenBefore_ = false;
        }
    }
    void visitUniqueObject(LumarekUniqueObject& object, VisitPath&) override
    {
        // insert reports false for an id already present: the first meeting with "a1" clears the
        // flag, the second sets it.
        seenBefore_ = !ids.insert(object.getId().toString()).second;
    }
    void visitExternalSerializer(ExternalSerializer& member, VisitPath&) override { ids.insert(member.getId().toString()); }
    // Nothing to record: visitBinarySerializer asks whether the holder is kept.
    void visitBinarySerializer(BinarySerializer&, VisitPath&) override {}
    void visitExternalFile(ExternalFile& member, VisitPath&) override { ids.insert(member.getId().toString()); }
    // An object met before had its children walked then.
    bool isDone() override { return seenBefore_; }

    std::unordered_set<std::string> ids;

private:
    bool seenBefore_ = false;
};

} // namespace

std::unordered_set<std::string> collectReachableIds(const std::vector<LumarekObject*>& roots)
{
    // One collector serves all roots, so an object reached from two of them has its children
    // walked once.
    ReachableIdCollector collector;
    for (LumarekObject* root : roots) {
        if (root != nullptr) {
            acceptVisitor(*root, collector);
        }
    }
    // A member of a local is not moved on return by itself; without std::move the whole set would
    // be copied.
    return std::move(collector.ids);
}

} // namespace LumarekDataModel
