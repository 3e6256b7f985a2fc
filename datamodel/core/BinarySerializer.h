#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <json/value.h>

#include "datamodel/core/ExternalBase.h"
#include "datamodel/core/LumarekObject.h"

namespace LumarekDataModel {

// The holder of a binary member's data; the classes behind it are the caller's.
class BinaryDataSource {
public:
    virtual ~BinaryDataSource() = default;
    // True when there is nothing to write from it.
    virtual bool isEmpty() const = 0;
    // Writes the binary data file; 0 on success.
    virtual int writeBinary(const std::string& path) = 0;
    // Writes the text copy; 0 on success.
    virtual int writeText(const std::string& path, std::uint64_t textOption) = 0;
    virtual std::unique_ptr<BinaryDataSource> clone() const = 0;
};

// Bulk data of a member, written by its data source into the owner's "<owner id>.file.lmk" (and
// "<owner id>.file.lmk.txt" when text copies are asked for). Not a unique object: it is loaded and
// written through its owner, whose attribute holds the data file's name.
class BinarySerializer : public LumarekObject, public IBinarySerializer {
public:
    BinarySerializer();
    BinarySerializer(const BinarySerializer& other);
    BinarySerializer& operator=(const BinarySerializer& other);
    ~BinarySerializer() override;

    bool isEqual(const LumarekObject& other, bool ignoreVersions, bool compareFileContents) const override;
    // Both refuse: the member is read and written only through its owner.
    int read(LoadContext& context, const LumarekJson& json, MessageLog* messages, const LoadOptions* options) override;
    int write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages, int indentLevel,
              std::uint32_t saveFlags, const LumarekUniqueId& ownerId, const std::uint8_t* dataFileFlag) override;

    // The owner's read: attribute is the data file's name (null when absent). A name that is not a
    // plain file name is reported and leaves the member unloaded. 0 in every case.
    int loadDataFile(LoadContext& context, const Json::Value& attribute, const std::string& ownerId,
                     MessageLog* messages);
    // The owner's write: writes or carries over the data file (and its text copy when
    // *dataFileFlag is set). 0, or the data source's or a copy's failure code.
    int writeDataFile(SaveContext& context, const std::string& ownerId, const std::uint8_t* dataFileFlag,
                      MessageLog* messages);
    // The name and extension of filePath, for the owner's attribute.
    std::string dataFileName() const;

    std::string& getFilePath() override { return filePath; }
    int reportMessage(MessageLog* messages, int code, const std::string& text);

    std::uint64_t textOption;
    std::unique_ptr<BinaryDataSource> data;
    std::string filePath;
};

} // namespace LumarekDataModel
