#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace LumarekDataModel::MessageTexts {

// The texts that reading and writing report, in one place so that every reporter words them alike.
// The version quoted is the library's own (getLibraryVersion).

// eInfoUnknownData: unknown attributes or relationships kept with the object; names joined with ", ".
std::string unknownProperties(const std::string& type, const std::vector<std::string>& names, const std::string& id);
// The same from names held elsewhere: an object may keep tens of thousands.
std::string unknownPropertiesNamed(const std::string& type, const std::vector<std::string_view>& names,
                                   const std::string& id);
// eInfoUnknownData: an enumeration text that the enumeration does not know.
std::string unknownEnumValue(const std::string& property, const std::string& text, const std::string& id);
// eInfoUnknownData: the enumeration keeps no more unknown texts; the member keeps its previous value.
std::string unknownEnumValueNotKept(const std::string& property, const std::string& text, const std::string& id);
// eInfoUnknownData: a related object of an unknown type, loaded as the element type.
std::string unknownTypeLoadedAs(const std::string& type, const std::string& id, const std::string& elementType,
                                const std::string& ownerId);
// eWarningUnknownType: a related object of an unknown type that could not be kept.
std::string unknownTypeSkipped(const std::string& type, const std::string& id, const std::string& ownerId);

// eWarningFileNotFound
std::string externalFileNotFound(const std::string& path);       // copied-in external file
std::string externalFileNotFoundQuoted(const std::string& path); // serialized external file
std::string binaryFileNotFound(const std::string& path);
std::string cannotFind(const std::string& name, const std::string& path); // data file missing on load
// A data file that is a link leading out of the project folder, a FIFO or a device: not used.
std::string notRegularFileInFolder(const std::string& name, const std::string& path);

// eErrorCannotCreateObject
std::string cannotCreateObject(const std::string& type);
// eErrorReadFailed
std::string cannotFindRelationships(const std::string& ownerId);
// eErrorSyntax
std::string incorrectRelationshipsSyntax(const std::string& ownerId);
std::string relationshipsDataNotArray(const std::string& ownerId);
std::string relationshipsDataMissingIdOrType(const std::string& ownerId);
// eErrorCannotLoad, eErrorCannotSave
std::string binarySerializerCannotBeLoaded();
std::string binarySerializerCannotBeSaved();
// eErrorTypeMismatch: object arrays quote the type with ', object pointers with ".
std::string typeMismatchInArray(const std::string& type);
std::string typeMismatchInPointer(const std::string& type);
// eErrorCopyFailed
std::string copyingFailed(const std::string& path);       // copied-in external file
std::string copyingFailedQuoted(const std::string& path); // serialized external file, binary file
// eErrorInvalidObjectId
std::string invalidObjectId(const std::string& id);
// eErrorInvalidObjectId, eErrorIntegerValue, eErrorNotANumber and member failures on read: "<object id>: <property>".
std::string propertyError(const std::string& objectId, const std::string& property);
// eErrorProjectNotFullyLoaded
std::string projectNotFullyLoaded();
// eErrorEmptyPath
std::string emptyRelationshipPath();
std::string emptyJsonPath();

// Texts that carry the code of the operation that failed underneath.
std::string cannotGetObject(const std::string& id);
std::string cannotLoad(const std::string& id);
// An entry's object JSON whose "id" is another (or none) than the entry's.
std::string objectFileHoldsAnother(const std::string& id, const std::string& heldId);
std::string forwardMembersCheckFailed(const std::string& id);
std::string cannotLoadObject(const std::string& path); // the folder joined with the id
std::string cannotSaveMember(const std::string& id);
std::string cannotSerializeObject(const std::string& id);

// eErrorSyntax: an extension or data-file name from a file that is not one plain file name.
std::string invalidDataFileName(const std::string& name);
// eErrorSyntax: JSON of a kind the reader cannot use ("<object id>: <what>" plus the JSON library's text).
std::string malformedJson(const std::string& objectId, const std::string& what);
// eErrorRelationshipCycle: a relationship that leads back to an object whose relationships are being loaded.
std::string relationshipCycle(const std::string& id);
// eErrorSyntax: related objects nested deeper than a load follows.
std::string relationshipsTooDeep(const std::string& id);
// eErrorLoadTooLarge: a load that would make more objects than its bound (LoadContext::madeBound).
std::string loadTooLarge(const std::string& id, std::size_t bound);
// eErrorCannotSave: objects nested deeper than a load follows are not saved.
std::string nestedTooDeeplyToSave(const std::string& id);
// eErrorReadFailed (a read), eErrorCannotSave (a save): no thread with a large stack for a deep level.
std::string noStackForDeepLevel(const std::string& id);
// eErrorReadFailed: a read ended by a failure of the system (memory, a stream).
std::string readFailed(const std::string& id, const std::string& what);
// eErrorReadFailed (a load), eErrorCannotSave (a save), eErrorCopyFailed (a copy): a path whose
// text is no UTF-8 or holds a NUL, so that it names no file of the system. The path is shown with each such byte as \xHH.
std::string pathNotUtf8(const std::string& path);

} // namespace LumarekDataModel::MessageTexts
