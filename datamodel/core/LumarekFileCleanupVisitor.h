#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_set>
#include <utility>
#include <vector>

#include "datamodel/core/LoadOptions.h"
#include "datamodel/core/LumarekObjectVisitor.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/SaveContext.h"

namespace LumarekDataModel {

// Deletes the files of objects removed from a project: object files, relationship files and data
// files. It deletes only inside the folder being written, never the file of an object last stored
// in a single project file, and nothing at all unless the options allow it. Objects of the skipped
// types keep their files (their children are still visited).
class LumarekFileCleanupVisitor : public LumarekObjectVisitor {
public:
    LumarekFileCleanupVisitor(const LoadOptions& options, std::string targetFolder);

    void visitObject(LumarekObject& object, VisitPath& path) override;
    void visitUniqueObject(LumarekUniqueObject& object, VisitPath& path) override;
    void visitExternalSerializer(ExternalSerializer& member, VisitPath& path) override;
    void visitBinarySerializer(BinarySerializer& member, VisitPath& path) override;
    void visitExternalFile(ExternalFile& member, VisitPath& path) override;
    bool isDone() override;

    bool removeFiles;
    std::vector<const std::type_info*> skippedTypes;
    // The folder being written; files elsewhere are left alone.
    std::string targetFolder;
    // Ids of objects still reached from what stays in the project: their files stay too.
    std::unordered_set<std::string> keptIds;
    // More such ids, held elsewhere (what the save's roots reach); null when none.
    const std::unordered_set<std::string>* alsoKeptIds = nullptr;
    // Where the files that were there but could not be deleted go (path, errno); null: nowhere.
    std::vector<std::pair<std::string, int>>* failures = nullptr;

private:
    bool isActiveFor(const LumarekObject& object) const;
    bool isKept(const LumarekObject& object) const;
    bool isInTargetFolder(const std::string& folder) const;
    void deleteDataFile(const std::string& path) const;
    // Deletes the file; one that was there and stays is noted in failures.
    void remove(const std::string& path) const;
    // The member's file object ("<id>.json") in the holder's folder.
    void deleteFileObject(const LumarekUniqueObject& member, const VisitPath& path) const;
};

// Deletes the files of the removed object and of everything reachable from it, inside targetFolder
// (the SaveContext's folder of the save that drops it), except the files of the objects whose ids are
// kept (those that the remaining objects still reach).
void deleteRemovedObjectFiles(LumarekObject* removed, const LoadOptions& options, const std::string& targetFolder,
                              const std::unordered_set<std::string>& keptIds = {});

// As above, for a removal that a save works off: queued on the save's pending removals, deleted
// once the save has written everything, in the save's folder; the files of what the save's roots
// still reach stay as well (PendingRemovals::roots, walked once per number of roots). giveBack puts
// the removal back into its container when the save fails.
void queueRemovedObjectFiles(std::shared_ptr<LumarekObject> removed, const LoadOptions& options, SaveContext& context,
                             std::unordered_set<std::string> keptIds, std::function<void()> giveBack);

// The ids of every unique object reachable from the roots, the roots included. Each object's
// children are walked once, however many paths lead to it.
std::unordered_set<std::string> collectReachableIds(const std::vector<LumarekObject*>& roots);

} // namespace LumarekDataModel
