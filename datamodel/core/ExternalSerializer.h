#pragma once

#include <functional>
#include <memory>
#include <string>

#include "datamodel/core/ExternalBase.h"

namespace LumarekDataModel {

// A data file produced on demand: the serializer callback writes it at the given path. Without a
// callback the previous data file is carried over. Extension "lumarek", listed under "files".
class ExternalSerializer : public ExternalBase {
public:
    ExternalSerializer();
    ExternalSerializer(const ExternalSerializer& other);
    ExternalSerializer& operator=(const ExternalSerializer& other);
    ~ExternalSerializer() override;

    // Also an ExternalSerializer; with compareFileContents the same bytes in both data files.
    bool isEqual(const LumarekObject& other, bool ignoreVersions, bool compareFileContents) const override;
    int write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages, int indentLevel,
              std::uint32_t saveFlags, const LumarekUniqueId& ownerId, const std::uint8_t* dataFileFlag) override;
    std::shared_ptr<LumarekObject> clone() const override;

    std::string getExtension(bool withDot) const override;
    std::string getDataFileName() const override;
    const char* getGroupKey() const override;
    void setSourcePath(const std::string& path) override;

    int reportMessage(MessageLog* messages, int code, const std::string& text);

    // Writes the data file at the path it is given; 0 on success.
    std::function<int(const char* path)> serializer;
};

} // namespace LumarekDataModel
