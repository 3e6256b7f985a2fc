/*
 * Saves a data file whose content comes from the serializer callback or, without one, from the
 * file of an earlier load or save. The base class first writes the file object and sets the new
 * filePath; then the callback is given that path, or the old file is copied to it. The old folder
 * and old path are kept in locals because the base steps overwrite both.
 */
#include "datamodel/core/ExternalSerializer.h"

#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/MessageTexts.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/SaveContext.h"
#include "datamodel/core/ValueConversions.h"

namespace LumarekDataModel {

ExternalSerializer::ExternalSerializer() : ExternalBase("ExternalSerializer") {}

ExternalSerializer::ExternalSerializer(const ExternalSerializer& other) = default;

ExternalSerializer& ExternalSerializer::operator=(const ExternalSerializer& other) = default;

ExternalSerializer::~ExternalSerializer() = default;

bool ExternalSerializer::isEqual(const LumarekObject& other, bool ignoreVersions, bool compareFileContents) const
{
    if (!ExternalBase::isEqual(other, ignoreVersions, compareFileContents)) {
        return false;
    }
    const auto* file = dynamic_cast<const ExternalSerializer*>(&other);
    if (file == nullptr) {
        return false;
    }
    // Compared through filePath, so content that a serializer has yet to write is not seen.
    return !compareFileContents || compareFiles(filePath, file->filePath) == 0;
}

std::shared_ptr<LumarekObject> ExternalSerializer::clone() const
{
    return std::shared_ptr<LumarekObject>(new ExternalSerializer(*this));
}

std::string ExternalSerializer::getExtension(bool withDot) const { return withDot ? ".lumarek" : "lumarek"; }

// The extension is fixed, so id "X" gives X.file.lumarek whatever file was loaded.
std::string ExternalSerializer::getDataFileName() const { return id.toString() + ".file." + getExtension(false); }

const char* ExternalSerializer::getGroupKey() const { return "files"; }

// Called by loadFileEntry, which has already stored the same path in filePath; no separate source
// is kept here.
void ExternalSerializer::setSourcePath(const std::string& /*path*/) {}

int ExternalSerializer::reportMessage(MessageLog* messages, int code, const std::string& text)
{
    return LumarekObject::reportMessage(messages, code, text.c_str(), "ExternalSerializer");
}

int ExternalSerializer::write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages,
                              int indentLevel, std::uint32_t saveFlags, const LumarekUniqueId& ownerId,
                              const std::uint8_t* dataFileFlag)
{
    const std::uint32_t flags = saveFlags & ~1u;
    // Taken before beginWrite moves folder to the target; copyFileOfFolder needs the folder the
    // old file belongs to.
    const std::string oldFolder = folder;
    if (!beginWrite(flags, context)) {
        return eOk;
    }
    // Taken before the base write, which points filePath at the new file.
    const std::string old = filePath;
    // With neither a callback nor an earlier file there is no content, so the owner gets no entry
    // for it.
    if (!serializer && old.empty()) {
        return eOk;
    }
    const int code = ExternalBase::write(descriptor, context, messages, indentLevel, flags, ownerId, dataFileFlag);
    if (code != eOk) {
        return code;
    }
    // The callback wins over an existing file, and its result is returned unchanged as the result
    // of the save.
    if (serializer) {
        return serializer(filePath.c_str());
    }
    // A missing old file does not fail the save: the file object is already written, and a warning
    // is all that follows.
    if (!fileExists(old, std::string())) {
        reportMessage(messages, eWarningFileNotFound, MessageTexts::externalFileNotFoundQuoted(old));
        return eOk;
    }
    // Saving into the same folder makes both paths equal and skips the copy; going from "A" to "B"
    // copies A/X.file.lumarek to B/X.file.lumarek.
    if (!isSamePath(old, filePath) && !copyFileOfFolder(old, oldFolder, filePath)) {
        return reportMessage(messages, eErrorCopyFailed, MessageTexts::copyingFailedQuoted(old));
    }
    return eOk;
}

} // namespace LumarekDataModel
