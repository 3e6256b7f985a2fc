#pragma once

#include <string>
#include <vector>

#include "datamodel/core/LumarekUniqueFileObject.h"

namespace LumarekDataModel {

// What the file clean-up asks of every data-file member: where its data file is.
class IBinarySerializer {
public:
    virtual ~IBinarySerializer() = default;
    virtual std::string& getFilePath() = 0;
};

// A data file beside the object files, listed by its owner under a relationship group and stored as
// a file object of its own (type "files") with its extension and persistence. The data file is
// named by the file object's id, ".file." and the extension.
class ExternalBase : public LumarekUniqueFileObject, public IBinarySerializer {
public:
    explicit ExternalBase(const char* typeName);
    ExternalBase(const ExternalBase& other);
    ExternalBase& operator=(const ExternalBase& other);
    ~ExternalBase() override;

    // Another data file with the same filePath; then equal when either is new, else by id.
    bool isEqual(const LumarekObject& other, bool ignoreVersions, bool compareFileContents) const override;
    // Lists the data file under the owner's group and writes the file object. Subclasses decide
    // first whether to write at all and what to copy.
    int write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages, int indentLevel,
              std::uint32_t saveFlags, const LumarekUniqueId& ownerId, const std::uint8_t* dataFileFlag) override;
    // The single name "extension".
    std::vector<std::string> getPropertyNames() const override;

    virtual std::string getExtension(bool withDot) const = 0;
    // The id, ".file" and, when there is an extension, "." and the extension.
    virtual std::string getDataFileName() const = 0;
    // The owner's relationship group that lists the data file.
    virtual const char* getGroupKey() const = 0;
    virtual void setSourcePath(const std::string& path) = 0;
    // Loads the member from the owner's relationship group: the file object's id, extension and
    // persistence, and the data file's path in the context's folder. Ids and extensions that are not
    // plain names are reported and leave the member as it was.
    virtual void loadFileEntry(LoadContext& context, const LumarekUniqueId& ownerId, const PropertyDescriptor& property,
                               MessageLog* messages);

    std::string& getFilePath() override { return filePath; }

    // The data file's full path in the folder last read from or written to.
    std::string filePath;

protected:
    // The start of a subclass's write: false when the file need not be written; otherwise the
    // object is marked saved with the context's folder and storage mode.
    bool beginWrite(std::uint32_t saveFlags, SaveContext& context);
};

// True when text can name a file in the project folder on its own: not empty, no separator, no
// "..", no NUL byte.
bool isPlainFileName(const std::string& text);

} // namespace LumarekDataModel
