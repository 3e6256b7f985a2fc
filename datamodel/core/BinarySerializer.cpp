/*
 * Keeps the bulk data of one member in a file beside its owner's object file. Loading settles a
 * path without reading any bytes: loadDataFile checks the stored name and sets filePath and
 * folder. Saving goes through writeDataFile, which either lets data write itself or copies the
 * file that filePath names into the new folder. filePath and folder therefore link one load or
 * save to the next, and a save must read their old values before it replaces them.
 */
#include "datamodel/core/BinarySerializer.h"

#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/MessageTexts.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/SaveContext.h"
#include "datamodel/core/ValueConversions.h"

namespace LumarekDataModel {

BinarySerializer::BinarySerializer() : LumarekObject(), textOption(0) {}

// The data source is cloned, so the two objects never share one, but both keep the same filePath:
// a later save of the copy can carry over the same file on disk.
BinarySerializer::BinarySerializer(const BinarySerializer& other)
    : LumarekObject(other), IBinarySerializer(other), textOption(other.textOption),
      data(other.data ? other.data->clone() : nullptr), filePath(other.filePath)
{
}

BinarySerializer& BinarySerializer::operator=(const BinarySerializer& other)
{
    if (this != &other) {
        LumarekObject::operator=(other);
        textOption = other.textOption;
        data = other.data ? other.data->clone() : nullptr;
        filePath = other.filePath;
    }
    return *this;
}

BinarySerializer::~BinarySerializer() = default;

bool BinarySerializer::isEqual(const LumarekObject& other, bool ignoreVersions, bool compareFileContents) const
{
    // The base gets false for compareFileContents because the contents are compared below, through
    // filePath. Neither data nor textOption takes part, so what is held in memory does not affect
    // the result.
    if (!LumarekObject::isEqual(other, ignoreVersions, false)) {
        return false;
    }
    const auto* binary = dynamic_cast<const BinarySerializer*>(&other);
    if (binary == nullptr) {
        return false;
    }
    return !compareFileContents || compareFiles(filePath, binary->filePath) == 0;
}

int BinarySerializer::reportMessage(MessageLog* messages, int code, const std::string& text)
{
    return LumarekObject::reportMessage(messages, code, text.c_str(), "BinarySerializer");
}

int BinarySerializer::read(LoadContext& /*context*/, const LumarekJson& /*json*/, MessageLog* messages,
                           const LoadOptions* /*options*/)
{
    return reportMessage(messages, eErrorCannotLoad, MessageTexts::binarySerializerCannotBeLoaded());
}

int BinarySerializer::write(const PropertyDescriptor& /*descriptor*/, SaveContext& /*context*/, MessageLog* messages,
                            int /*indentLevel*/, std::uint32_t /*saveFlags*/, const LumarekUniqueId& /*ownerId*/,
                            const std::uint8_t* /*dataFileFlag*/)
{
    return reportMessage(messages, eErrorCannotSave, MessageTexts::binarySerializerCannotBeSaved());
}

std::string BinarySerializer::dataFileName() const
{
    const PathParts parts = splitPath(filePath);
    // The extension brings its own dot, so the parts join without one: "A/X.file.lmk" gives
    // "X.file.lmk".
    return parts.name + parts.extension;
}

int BinarySerializer::loadDataFile(LoadContext& context, const Json::Value& attribute, const std::string& ownerId,
                                   MessageLog* messages)
{
    // A null attribute becomes an empty name, which clears filePath below without a message. A
    // number or an object is reported instead and returns before any field has changed.
    const std::string name = attribute.isString() ? attribute.asString() : std::string();
    if (!attribute.isNull() && !attribute.isString()) {
        reportMessage(messages, eErrorSyntax, MessageTexts::invalidDataFileName(attribute.toStyledString()));
        return eOk;
    }
    // The name comes from the file: it may only name a file directly inside the project folder.
    if (!name.empty() && !isPlainFileName(name)) {
        reportMessage(messages, eErrorSyntax, MessageTexts::invalidDataFileName(name));
        return eOk;
    }
    const std::string path = joinPath(context.getFolder(), name);
    const bool present = !name.empty() && fileExists(path, std::string());
    const bool usable = present && isRegularFileInFolder(path, context.getFolder());
    setLoaded(false);
    // A missing file still leaves its path in filePath, so a later save that has no data to write
    // warns about it again. A path that exists but is not a regular file of the folder is dropped,
    // which keeps writeDataFile from copying it.
    filePath = name.empty() || (present && !usable) ? std::string() : path;
    folder = context.getFolder();
    setStorageMode(context.getStorageMode());
    if (!name.empty() && !present) {
        reportMessage(messages, eWarningFileNotFound, MessageTexts::cannotFind(ownerId, path));
    } else if (present && !usable) {
        reportMessage(messages, eWarningFileNotFound, MessageTexts::notRegularFileInFolder(ownerId, path));
    }
    return eOk;
}

int BinarySerializer::writeDataFile(SaveContext& context, const std::string& ownerId, const std::uint8_t* dataFileFlag,
                                    MessageLog* messages)
{
    const bool textCopies = dataFileFlag != nullptr && *dataFileFlag != 0;
    // The old locations are taken before folder is replaced below. With folder "A", a save into
    // "B" and owner "X", oldText is A/X.file.lmk.txt and textPath is B/X.file.lmk.txt; read later,
    // both would lie in "B".
    const std::string old = filePath;
    const std::string dataPath = joinPath(context.getFolder(), ownerId + ".file.lmk");
    const std::string textPath = joinPath(context.getFolder(), ownerId + ".file.lmk.txt");
    const std::string oldText = joinPath(folder, ownerId + ".file.lmk.txt");
    const std::string oldFolder = folder;

    // Must come before the folder, the storage mode and the saved mark change, so that it is
    // handed the object as it was before this save.
    context.savedStates.remember(*this, context.getFolder());
    folder = context.getFolder();
    setStorageMode(context.getStorageMode());
    // The text copy depends neither on isEmpty nor on the modified state. A failure returns before
    // the binary file is written and before setSaved.
    if (textCopies && data) {
        const int code = data->writeText(textPath, textOption);
        if (code != eOk) {
            return code;
        }
    }
    // Data that is unchanged since the last save is not written again; it falls through to the
    // copy below.
    if (data && !data->isEmpty() && (isNew() || isModified())) {
        const int code = data->writeBinary(dataPath);
        if (code != eOk) {
            // After a failed write filePath names nothing, so a partly written file is not taken
            // as the source of a later copy.
            filePath.clear();
            return code;
        }
        filePath = dataPath;
        setSaved();
        return eOk;
    }
    // Carries the existing file over when nothing was written from data. Saving X into its own
    // folder "A" makes old and dataPath the same file, so no copy is made; saving into "B" copies
    // it there.
    if (!old.empty() && fileExists(old, std::string()) && !isNew() && !isSamePath(old, dataPath)) {
        if (!copyFileOfFolder(old, oldFolder, dataPath)) {
            filePath = old;
            return reportMessage(messages, eErrorCopyFailed, MessageTexts::copyingFailedQuoted(old));
        }
        filePath = dataPath;
        // The text copy follows after filePath has moved to the new binary file, so a failure here
        // leaves filePath on a binary that was copied. A missing old text copy is passed over in
        // silence.
        if (textCopies && fileExists(oldText, std::string()) && !copyFileOfFolder(oldText, oldFolder, textPath)) {
            return reportMessage(messages, eErrorCopyFailed, MessageTexts::copyingFailedQuoted(oldText));
        }
    } else if (!old.empty() && !fileExists(old, std::string())) {
        reportMessage(messages, eWarningFileNotFound, MessageTexts::binaryFileNotFound(old));
    }
    // Also reached when there was nothing to write or the old file was missing: both count as a
    // finished save.
    setSaved();
    return eOk;
}

} // namespace LumarekDataModel
