/*
 * Builds the texts of load, save and copy messages by concatenation and hands each back as a new
 * string; whoever calls decides on the code and does the reporting. The functions keep no state
 * between calls, so their order does not matter. Texts that quote the library version get it
 * through one helper, and lists of names go through one joiner. The depth limit is read from
 * LoadContext where it is quoted, whereas the bound on made objects is passed in. Ids, names and
 * paths appear as given, except in pathNotUtf8, which escapes bytes that are no text.
 */
#include "datamodel/core/MessageTexts.h"

#include "datamodel/core/LoadContext.h"

#include "datamodel/core/LumarekVersion.h"
#include "platform/os/TextEncoding.h"

namespace LumarekDataModel::MessageTexts {

namespace {

std::string libraryVersionText()
{
    return getLibraryVersion().text;
}

// Measures first and appends afterwards, so the text is allocated once even for very long lists.
// For "a" and "bc" it reserves 3 + 4 = 7 characters and returns "a, bc". An empty list gives an
// empty text; duplicates stay, and the order is the caller's.
std::string joined(const std::vector<std::string_view>& names)
{
    std::size_t size = 0;
    for (const std::string_view name : names) {
        // The 2 stands for the separator. It is counted for the first name too, so the reserve is
        // slightly generous and never too small.
        size += name.size() + 2;
    }
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i != 0) {
            text += ", ";
        }
        text += names[i];
    }
    return text;
}

} // namespace

std::string unknownProperties(const std::string& type, const std::vector<std::string>& names, const std::string& id)
{
    // The temporary vector holds views into the caller's strings, which outlive the call, so no
    // name is copied before the text is joined.
    return unknownPropertiesNamed(type, std::vector<std::string_view>(names.begin(), names.end()), id);
}

std::string unknownPropertiesNamed(const std::string& type, const std::vector<std::string_view>& names,
                                   const std::string& id)
{
    return "Type '" + type + "' contains (" + joined(names) + ") properties that are unknown for LumarekDataModel library version "
        + libraryVersionText() + ". Object has been loaded but unknown data will be not accessible. Object id: '" + id + "'";
}

// readEnum reports this after unknownEnumValue for the same value, so an unknown value that cannot
// be kept yields two messages.
std::string unknownEnumValueNotKept(const std::string& property, const std::string& text, const std::string& id)
{
    return "Enum '" + property + "' value '" + text + "' is not kept: too many unknown values of this enumeration. Object id : '"
        + id + "'";
}

std::string unknownEnumValue(const std::string& property, const std::string& text, const std::string& id)
{
    return "Enum '" + property + "' contains value '" + text + "' that is unknown for LumarekDataModel library version "
        + libraryVersionText() + ". Object has been loaded, but unknown data will not be accessible. Object id : '" + id + "'";
}

// Two ids are quoted: the one in brackets belongs to the related object, the one at the end to its
// owner.
std::string unknownTypeLoadedAs(const std::string& type, const std::string& id, const std::string& elementType,
                                const std::string& ownerId)
{
    return "Type '" + type + "' (" + id + ") is unknown for LumarekDataModel library version " + libraryVersionText()
        + ". Object has been loaded as '" + elementType + "' type, unknown data will not be modified. Object id: '" + ownerId + "'";
}

std::string unknownTypeSkipped(const std::string& type, const std::string& id, const std::string& ownerId)
{
    return "Type '" + type + "' (" + id + ") is unknown for LumarekDataModel library version " + libraryVersionText()
        + ". Object has been skipped during load - could not create base class object to save forward class data. Object id: '"
        + ownerId + "'";
}

std::string externalFileNotFound(const std::string& path) { return "External file " + path + " not found."; }

std::string externalFileNotFoundQuoted(const std::string& path) { return "External file '" + path + "' not found."; }

std::string binaryFileNotFound(const std::string& path) { return "Binary file '" + path + "' not found."; }

std::string cannotFind(const std::string& name, const std::string& path) { return name + ": Cannot find " + path; }

std::string notRegularFileInFolder(const std::string& name, const std::string& path)
{
    return name + ": Not a regular file inside the project folder, skipped: " + path;
}

std::string cannotCreateObject(const std::string& type) { return "Cannot create object of \"" + type + "\" type."; }

std::string cannotFindRelationships(const std::string& ownerId)
{
    return "Cannot find relationships for object: " + ownerId;
}

std::string incorrectRelationshipsSyntax(const std::string& ownerId)
{
    return "Incorrect syntax in relationships: " + ownerId;
}

std::string relationshipsDataNotArray(const std::string& ownerId)
{
    return "Incorrect syntax in relationships. \"data\" is not an array: " + ownerId;
}

std::string relationshipsDataMissingIdOrType(const std::string& ownerId)
{
    return "Incorrect syntax in relationships. \"data\" array has missing \"id\" or \"type\" member: " + ownerId;
}

std::string binarySerializerCannotBeLoaded()
{
    return "BinarySerializer is not LumarekUniqueObject, thus it cannot be loaded directly!";
}

std::string binarySerializerCannotBeSaved()
{
    return "BinarySerializer is not LumarekUniqueObject, thus it cannot be saved directly!";
}

std::string typeMismatchInArray(const std::string& type)
{
    return "Error while reading object of type '" + type
        + "' from .json file. C++ type doesn't match type from .json. Object has been skipped.";
}

std::string typeMismatchInPointer(const std::string& type)
{
    return "Error while reading object of type \"" + type
        + "\" from .json file. C++ type doesn't match type from .json. Object has been skipped.";
}

std::string copyingFailed(const std::string& path) { return "Copying " + path + " file failed."; }

std::string copyingFailedQuoted(const std::string& path) { return "Copying '" + path + "' file failed."; }

// The id is quoted so that an empty one still shows up in the text. readRelationship may also pass
// a whole JSON array or object here, written out as text.
std::string invalidObjectId(const std::string& id) { return "Invalid ObjectId: \"" + id + "\""; }

std::string propertyError(const std::string& objectId, const std::string& property) { return objectId + ": " + property; }

std::string projectNotFullyLoaded() { return "Project is not fully loaded"; }

std::string emptyRelationshipPath() { return "Empty path for updating Relationship file"; }

std::string emptyJsonPath() { return "Empty path for saving .json file"; }

std::string cannotGetObject(const std::string& id) { return "Cannot get object: \"" + id + ".json\""; }

std::string cannotLoad(const std::string& id) { return "Cannot load " + id + ".json"; }

std::string objectFileHoldsAnother(const std::string& id, const std::string& heldId)
{
    return "Cannot load " + id + ".json: it holds the object \"" + heldId + "\"";
}

std::string forwardMembersCheckFailed(const std::string& id) { return "Forward members check failed for " + id + ".json"; }

std::string cannotLoadObject(const std::string& path) { return "Cannot load object: \"" + path + ".json\""; }

std::string cannotSaveMember(const std::string& id) { return "Cannot save object with ID=" + id + " internal or binary"; }

std::string cannotSerializeObject(const std::string& id) { return "Cannot serialize object: \"" + id + "\""; }

std::string invalidDataFileName(const std::string& name) { return "Invalid data file name: \"" + name + "\""; }

// The second part is either a short phrase of the reader, such as "not an object", or the text of
// an exception from the JSON library.
std::string malformedJson(const std::string& objectId, const std::string& what)
{
    return "Malformed JSON in object " + objectId + ": " + what;
}

std::string relationshipCycle(const std::string& id)
{
    return "Relationship cycle: object \"" + id + "\" is already being loaded";
}

std::string readFailed(const std::string& id, const std::string& what)
{
    return "Cannot read object \"" + id + "\": " + what;
}

// Walks the path piece by piece, copying whole UTF-8 characters and writing other bytes as \xHH.
// The bytes 61 FF 62 come out as a\xFFb, so the result can itself be shown as text.
std::string pathNotUtf8(const std::string& path)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string shown;
    std::size_t pos = 0;
    while (pos < path.size()) {
        // The longest piece from here that is UTF-8 is kept as it is; the byte after it is shown.
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(path[pos]);
        // A guess at the sequence length from the lead byte alone. Bytes that cannot start a
        // sequence get a length too (0x80 gives 2, 0xFF gives 4); it is isUtf8 that decides on the
        // piece.
        const std::size_t wanted = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // NUL is valid UTF-8 but cannot be part of a file name, hence its own test. The length
        // test keeps a sequence cut off by the end of the path from being taken: a final C3 wants
        // 2 bytes, finds 1 and is escaped.
        if (lead != 0 && pos + wanted <= path.size() && Ks::OS::isUtf8(path.substr(pos, wanted))) {
            length = wanted;
            shown.append(path, pos, length);
        } else {
            shown += "\\x";
            // High half first, then low: C3 gives index 12 and 3, so "C3". The lead has to be
            // unsigned here, as a negative char would index outside the digits.
            shown += kDigits[lead >> 4];
            shown += kDigits[lead & 0xF];
        }
        // After an escaped byte the walk moves on by one, not by the wanted length, so a good
        // character behind a broken lead survives: C3 41 becomes \xC3A.
        pos += length;
    }
    return "Path is no UTF-8 text and names no file: " + shown;
}

std::string relationshipsTooDeep(const std::string& id)
{
    // The number is taken from the constant itself, so the text stays right when the limit is
    // changed. The save text below quotes the same constant.
    return "Related objects nested too deeply: object \"" + id + "\" lies more than "
        + std::to_string(LoadContext::kMaxLoadDepth) + " levels down";
}

std::string loadTooLarge(const std::string& id, std::size_t bound)
{
    // The bound is a parameter because it is asked of the LoadContext at hand, through madeBound,
    // and is not a constant as the depth is.
    return "Load stopped at object \"" + id + "\": it would make more than " + std::to_string(bound)
        + " objects from what the project stores (objects named along many paths are made once per path)";
}

std::string nestedTooDeeplyToSave(const std::string& id)
{
    return "Cannot save object \"" + id + "\": related objects are nested more than "
        + std::to_string(LoadContext::kMaxLoadDepth) + " levels deep";
}

std::string noStackForDeepLevel(const std::string& id)
{
    // The id may be empty: LumarekObject::read passes an empty text for an object that is no
    // LumarekUniqueObject.
    return "Object \"" + id + "\": no thread could be started for related objects nested this deeply";
}

} // namespace LumarekDataModel::MessageTexts
