/*
 * Brings a file from another place into the project folder. sourcePath says where the bytes are
 * now, filePath where they belong. On a save, the base class writes the file object and sets
 * filePath, copySourceFrom copies the bytes, and sourcePath then moves to the copy, so the next
 * save starts from the project's own file.
 */
#include "datamodel/core/ExternalFile.h"

#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/MessageTexts.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/SaveContext.h"
#include "datamodel/core/ValueConversions.h"

namespace LumarekDataModel {

ExternalFile::ExternalFile() : ExternalBase("ExternalFile") {}

ExternalFile::ExternalFile(const ExternalFile& other) = default;

ExternalFile& ExternalFile::operator=(const ExternalFile& other) = default;

ExternalFile::~ExternalFile() = default;

bool ExternalFile::isEqual(const LumarekObject& other, bool ignoreVersions, bool compareFileContents) const
{
    if (!ExternalBase::isEqual(other, ignoreVersions, compareFileContents)) {
        return false;
    }
    const auto* file = dynamic_cast<const ExternalFile*>(&other);
    if (file == nullptr || file->sourcePath != sourcePath) {
        return false;
    }
    // Contents are compared through the sources, which may not have been copied to filePath yet.
    return !compareFileContents || compareFiles(sourcePath, file->sourcePath) == 0;
}

std::shared_ptr<LumarekObject> ExternalFile::clone() const
{
    return std::shared_ptr<LumarekObject>(new ExternalFile(*this));
}

std::string ExternalFile::getExtension(bool withDot) const
{
    const std::string extension = splitPath(sourcePath).extension;
    // "a.pdf" has the extension ".pdf", returned as it is or cut to "pdf". The empty case is kept
    // apart because substr(1) throws on an empty string.
    return withDot || extension.empty() ? extension : extension.substr(1);
}

std::string ExternalFile::getDataFileName() const
{
    // Without an extension the name has no final dot, so that it reads back under the same name.
    const std::string extension = getExtension(false);
    return id.toString() + ".file" + (extension.empty() ? std::string() : "." + extension);
}

const char* ExternalFile::getGroupKey() const { return "externalfiles"; }

void ExternalFile::setSourcePath(const std::string& path) { sourcePath = path; }

int ExternalFile::reportMessage(MessageLog* messages, int code, const std::string& text)
{
    return LumarekObject::reportMessage(messages, code, text.c_str(), "ExternalFile");
}

// Uses the current folder, unlike write, which passes the folder from before the save.
int ExternalFile::copySourceFile(MessageLog* messages) { return copySourceFrom(folder, messages); }

int ExternalFile::copySourceFrom(const std::string& sourceFolder, MessageLog* messages)
{
    if (!isRepresentablePath(sourcePath)) {
        return reportMessage(messages, eErrorCopyFailed, MessageTexts::pathNotUtf8(sourcePath));
    }
    // Tested before existence, so a source that already is the target gives neither a copy nor a
    // warning.
    if (isSamePath(sourcePath, filePath)) {
        return eOk;
    }
    if (!fileExists(sourcePath, std::string())) {
        reportMessage(messages, eWarningFileNotFound, MessageTexts::externalFileNotFound(sourcePath));
        return eOk;
    }
    if (!copyFileOfFolder(sourcePath, sourceFolder, filePath)) {
        return reportMessage(messages, eErrorCopyFailed, MessageTexts::copyingFailed(sourcePath));
    }
    return eOk;
}

int ExternalFile::write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages,
                        int indentLevel, std::uint32_t saveFlags, const LumarekUniqueId& ownerId,
                        const std::uint8_t* dataFileFlag)
{
    // Clears the lowest bit for both calls below: flags of 3 become 2.
    const std::uint32_t flags = saveFlags & ~1u;
    // Must be read before beginWrite, which sets folder to the target folder; the copy needs the
    // folder the source may belong to.
    const std::string sourceFolder = folder;
    if (!beginWrite(flags, context)) {
        return eOk;
    }
    // Without a source nothing is listed or copied, though beginWrite has already marked the
    // object saved.
    if (sourcePath.empty()) {
        return eOk;
    }
    const int code = ExternalBase::write(descriptor, context, messages, indentLevel, flags, ownerId, dataFileFlag);
    if (code != eOk) {
        return code;
    }
    // Has to follow the base write, which sets the filePath that is the target here.
    const int copied = copySourceFrom(sourceFolder, messages);
    if (copied == eOk) {
        // The extension is now read from the copy: X.file.pdf still yields "pdf", so the next save
        // builds the same name.
        sourcePath = filePath;
    }
    return copied;
}

} // namespace LumarekDataModel
