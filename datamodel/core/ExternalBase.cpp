/*
 * Loads and saves the file object that describes a data file, leaving the data file's bytes to the
 * subclasses. loadFileEntry follows the owner's relationship group to the file object, checks id
 * and extension, and builds the data file's path from them. For a save, a subclass calls
 * beginWrite, then write, which sets the new filePath and writes the file object. Both steps
 * overwrite state, so a subclass that needs the old folder or filePath must copy them first.
 */
#include "datamodel/core/ExternalBase.h"

#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/MessageTexts.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/SaveContext.h"
#include "datamodel/core/ValueConversions.h"

namespace LumarekDataModel {

namespace {

std::string folderWithSeparator(const std::string& folder)
{
    std::string text(folder);
    ensureTrailingSeparator(text, 0);
    return text;
}

// The text of a JSON string member, or nothing.
bool stringMember(const Json::Value& object, const char* key, std::string& text)
{
    // isObject is tested first because JsonCpp does not accept a member look-up on a string or
    // number. On false, text keeps its previous value.
    if (!object.isObject() || !object.isMember(key) || !object[key].isString()) {
        return false;
    }
    text = object[key].asString();
    return true;
}

} // namespace

bool isPlainFileName(const std::string& text)
{
    // Two dots are refused anywhere, so "report.txt" passes while "../x" and also "a..b" do not. A
    // NUL is refused because a C string made from the name would end there.
    return !text.empty() && text != "." && text.find_first_of("\\/") == std::string::npos
        && text.find("..") == std::string::npos
        && text.find('\0') == std::string::npos;
}

ExternalBase::ExternalBase(const char* typeName) : LumarekUniqueFileObject(typeName) {}

ExternalBase::ExternalBase(const ExternalBase& other) = default;

ExternalBase& ExternalBase::operator=(const ExternalBase& other) = default;

ExternalBase::~ExternalBase() = default;

bool ExternalBase::isEqual(const LumarekObject& other, bool /*ignoreVersions*/, bool /*compareFileContents*/) const
{
    const auto* file = dynamic_cast<const ExternalBase*>(&other);
    if (file == nullptr || file->filePath != filePath) {
        return false;
    }
    return isNew() || file->isNew() || file->getId() == getId();
}

std::vector<std::string> ExternalBase::getPropertyNames() const { return {"extension"}; }

void ExternalBase::loadFileEntry(LoadContext& context, const LumarekUniqueId& ownerId,
                                 const PropertyDescriptor& /*property*/, MessageLog* messages)
{
    const Json::Value& relationships = context.getRelationships(ownerId);
    const std::string group = getGroupKey();
    if (!relationships.isObject() || !relationships.isMember(group)) {
        return;
    }
    const Json::Value& member = relationships[group];
    if (!member.isObject() || !member.isMember("data")) {
        return;
    }
    const Json::Value& data = member["data"];
    // Just the first element of the array is used; further ones are ignored.
    if (!data.isArray() || data.empty() || !data[0u].isObject()) {
        return;
    }
    const Json::Value& entry = data[0u];
    std::string idText;
    std::string type;
    // An entry of another type is not an error: the member is left alone without a message.
    if (!entry.isMember("id") || !stringMember(entry, "type", type) || type != "files") {
        return;
    }
    // idText is assigned inside the condition, after the string test, since asString throws on an
    // object or array. Past this block it holds the validated id from which the path is built.
    if (!entry["id"].isString() || !isValidId(idText = entry["id"].asString(), true, true)) {
        const std::string shown = entry["id"].isString() ? entry["id"].asString() : entry["id"].toStyledString();
        reportMessage(messages, eErrorInvalidObjectId, MessageTexts::invalidObjectId(shown).c_str());
        return;
    }
    LumarekUniqueId fileId = LumarekUniqueId::Undefined();
    fileId.assign(idText);
    const Json::Value* stored = nullptr;
    const int code = context.findObjectJson(fileId, stored);
    if (code != eOk) {
        reportMessage(messages, code, MessageTexts::cannotLoadObject(joinPath(context.getFolder(), idText)).c_str());
        return;
    }
    checkForwardMembers(context, fileId, messages);

    // The data file's name is built from the validated id and a plain extension only.
    std::string extension;
    const Json::Value& json = *stored;
    // An extension stored as "" counts as present and is then refused as no plain name; an absent
    // one is handled further down.
    const bool hasExtension = json.isMember("attributes") && stringMember(json["attributes"], "extension", extension);
    if (hasExtension && !isPlainFileName(extension)) {
        reportMessage(messages, eErrorSyntax, MessageTexts::invalidDataFileName(extension).c_str());
        return;
    }
    const std::string dataFolder = folderWithSeparator(context.getFolder());
    std::string path;
    // Id "X" with extension "pdf" gives X.file.pdf. Without an extension, X.file is accepted for
    // the group "externalfiles" alone; other groups return with the member unchanged.
    if (hasExtension) {
        path = dataFolder + idText + ".file." + extension;
    } else if (group == "externalfiles") {
        path = dataFolder + idText + ".file";
    } else {
        return;
    }
    // The first change to the member: the checks that reject an entry all lie above this line, so
    // a rejected entry leaves id and filePath untouched.
    id = fileId;
    if (!fileExists(path, std::string())) {
        reportMessage(messages, eWarningFileNotFound, MessageTexts::cannotFind(idText, path).c_str());
    } else if (!isRegularFileInFolder(path, context.getFolder())) {
        // Copying it on the next save would carry a file from elsewhere into the project.
        reportMessage(messages, eWarningFileNotFound, MessageTexts::notRegularFileInFolder(idText, path).c_str());
        path.clear();
    }
    setLoaded(false);
    filePath = path;
    folder = context.getFolder();
    setStorageMode(context.getStorageMode());
    // Hands the subclass the same path, empty if it was dropped above. ExternalFile takes it as
    // its copy source, so a save into the same folder finds source and target equal and copies
    // nothing.
    setSourcePath(path);
}

bool ExternalBase::beginWrite(std::uint32_t saveFlags, SaveContext& context)
{
    if (!mustWriteFile(saveFlags, context.getFolder(), context.getStorageMode(), &context.folderMemo)) {
        return false;
    }
    // Has to precede the lines below, which replace the saved mark, folder and storage mode. When
    // this method returns false, none of them has been touched.
    context.savedStates.remember(*this, context.getFolder());
    setSaved();
    folder = context.getFolder();
    setStorageMode(context.getStorageMode());
    return true;
}

int ExternalBase::write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages,
                        int indentLevel, std::uint32_t saveFlags, const LumarekUniqueId& ownerId,
                        const std::uint8_t* dataFileFlag)
{
    LumarekUniqueFileObject::write(descriptor, context, messages, indentLevel, saveFlags, ownerId, dataFileFlag);
    if (context.getFolder().empty()) {
        return reportMessage(messages, eErrorEmptyPath, MessageTexts::emptyJsonPath().c_str());
    }
    if (ownerId.isUndefined()) {
        return reportMessage(messages, eErrorEmptyPath, MessageTexts::emptyRelationshipPath().c_str());
    }
    // Replaces the old path before anything is written. The name comes from the subclass, so
    // whatever it is derived from must be set by now.
    filePath = folderWithSeparator(context.getFolder()) + getDataFileName();
    const int code = context.writeRelationship(ownerId, getGroupKey(), "files", id, true, messages, false);
    if (code != eOk) {
        return code;
    }
    const std::string extension = getExtension(false);
    // An empty extension is left out altogether, because loadFileEntry would refuse it when
    // reading the object back.
    if (!extension.empty()) {
        context.writeString(id, "extension", extension);
    }
    return context.writeObjectFile(*this, "files", messages);
}

} // namespace LumarekDataModel
