#include "datamodel/core/LumarekFileCleanupVisitor.h"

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
    if (folder.empty() || targetFolder.empty()) {
        return false;
    }
    return isSamePath(withSeparator(folder), withSeparator(targetFolder));
}

bool LumarekFileCleanupVisitor::isActiveFor(const LumarekObject& object) const
{
    return removeFiles && (skippedTypes.empty() || !isTypeListed(skippedTypes, &object));
}

void LumarekFileCleanupVisitor::deleteDataFile(const std::string& path) const
{
    // Only a plain data-file name directly inside the folder being written.
    const PathParts parts = splitPath(path);
    if (!isPlainFileName(parts.name + parts.extension) || !isInTargetFolder(parts.folder)) {
        return;
    }
    if (fileExists(path, std::string())) {
        deleteFile(path);
    }
}

void LumarekFileCleanupVisitor::deleteFileObject(const LumarekUniqueObject& member, const VisitPath& path) const
{
    if (path.empty() || member.storageMode == eSingleFile || !isValidId(member.getId().toString(), false, true)) {
        return;
    }
    LumarekObject& holder = *path.back();
    if (!isInTargetFolder(holder.folder)) {
        return;
    }
    ensureTrailingSeparator(holder.folder, 0);
    const std::string file = holder.folder + member.getId().toString() + ".json";
    if (fileExists(file, std::string())) {
        deleteFile(file);
    }
}

void LumarekFileCleanupVisitor::visitObject(LumarekObject& /*object*/, VisitPath& /*path*/) {}

void LumarekFileCleanupVisitor::visitUniqueObject(LumarekUniqueObject& object, VisitPath& /*path*/)
{
    if (!isActiveFor(object)) {
        return;
    }
    // The single project file holds every object: it is never deleted on one object's account.
    const std::string& id = object.getId().toString();
    if (object.storageMode == eSingleFile || !isValidId(id, false, true) || !isInTargetFolder(object.folder)) {
        return;
    }
    ensureTrailingSeparator(object.folder, 0);
    const std::string& folder = object.folder;
    if (object.hasExtraRelationshipFiles) {
        const std::string prefix = id + ".relationships.";
        for (const std::string& entry : listDirectory(folder)) {
            const PathParts parts = splitPath(entry);
            if (startsWith(parts.name + parts.extension, prefix)) {
                deleteFile(entry);
            }
        }
    } else {
        deleteFile(folder + object.getFileName(1));
    }
    deleteFile(folder + object.getFileName(0));
}

void LumarekFileCleanupVisitor::visitExternalSerializer(ExternalSerializer& member, VisitPath& path)
{
    if (!isActiveFor(member)) {
        return;
    }
    if (!path.empty() && !skippedTypes.empty() && isTypeListed(skippedTypes, path.back())) {
        return;
    }
    deleteFileObject(member, path);
    deleteDataFile(member.getFilePath());
}

void LumarekFileCleanupVisitor::visitBinarySerializer(BinarySerializer& member, VisitPath& /*path*/)
{
    if (!isActiveFor(member)) {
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

bool LumarekFileCleanupVisitor::isDone() { return false; }

void deleteRemovedObjectFiles(LumarekObject* removed, const LoadOptions& options, const std::string& targetFolder)
{
    if (removed == nullptr) {
        return;
    }
    LumarekFileCleanupVisitor visitor(options, targetFolder);
    acceptVisitor(*removed, visitor);
}

} // namespace LumarekDataModel
