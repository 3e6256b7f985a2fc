#pragma once

#include <memory>
#include <string>

#include "datamodel/core/ExternalBase.h"

namespace LumarekDataModel {

// A data file copied in from somewhere else: sourcePath becomes the data file at the next write,
// and its extension names it. Listed under "externalfiles".
class ExternalFile : public ExternalBase {
public:
    ExternalFile();
    ExternalFile(const ExternalFile& other);
    ExternalFile& operator=(const ExternalFile& other);
    ~ExternalFile() override;

    // Also the same sourcePath; with compareFileContents the same bytes in both sources.
    bool isEqual(const LumarekObject& other, bool ignoreVersions, bool compareFileContents) const override;
    int write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages, int indentLevel,
              std::uint32_t saveFlags, const LumarekUniqueId& ownerId, const std::uint8_t* dataFileFlag) override;
    std::shared_ptr<LumarekObject> clone() const override;

    std::string getExtension(bool withDot) const override;
    std::string getDataFileName() const override;
    const char* getGroupKey() const override;
    void setSourcePath(const std::string& path) override;

    // Copies sourcePath onto filePath unless they are the same file. 0 (also when the source is
    // missing, with a warning) or eErrorCopyFailed. A source in the folder last read from or written
    // to is copied only as one of that folder's own regular files, never through a link.
    int copySourceFile(MessageLog* messages);
    int reportMessage(MessageLog* messages, int code, const std::string& text);

    std::string sourcePath;

private:
    // copySourceFile for a source that may be a file of the given folder.
    int copySourceFrom(const std::string& sourceFolder, MessageLog* messages);
};

} // namespace LumarekDataModel
