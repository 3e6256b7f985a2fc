#pragma once

#include <string>
#include <typeinfo>
#include <vector>

#include "datamodel/core/LoadOptions.h"
#include "datamodel/core/LumarekObjectVisitor.h"
#include "datamodel/core/LumarekUniqueObject.h"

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

private:
    bool isActiveFor(const LumarekObject& object) const;
    bool isInTargetFolder(const std::string& folder) const;
    void deleteDataFile(const std::string& path) const;
    // The member's file object ("<id>.json") in the holder's folder.
    void deleteFileObject(const LumarekUniqueObject& member, const VisitPath& path) const;
};

// Deletes the files of the removed object and of everything reachable from it, inside targetFolder
// (the SaveContext's folder of the save that drops it).
void deleteRemovedObjectFiles(LumarekObject* removed, const LoadOptions& options, const std::string& targetFolder);

} // namespace LumarekDataModel
