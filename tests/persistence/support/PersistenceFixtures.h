#pragma once

// Small classes that stand in for the generated classes and the containers: a member of every
// value kind, an embedded object, data files, and a minimal pointer and list that load their
// related objects through relationship entries.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "datamodel/core/BinarySerializer.h"
#include "datamodel/core/ExternalFile.h"
#include "datamodel/core/ExternalSerializer.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LoadOptions.h"
#include "datamodel/core/LumarekDateTime.h"
#include "datamodel/core/LumarekObjectVisitor.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/LumarekVersion.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/SaveContext.h"
#include "datamodel/enums/LumarekEnums.h"
#include "platform/os/FileFaults.h"
#include "tests/core/TestObjectClass.h"

namespace PersistenceFixtures {

// Turns the file-fault control off however a test ends.
struct FaultsOff {
    ~FaultsOff() { Ks::OS::FileFaults::reset(); }
};

using namespace LumarekDataModel;

// The id of the text, or the undefined id when the text is none.
inline LumarekUniqueId makeId(const std::string& text)
{
    LumarekUniqueId id = LumarekUniqueId::Undefined();
    id.assign(text);
    return id;
}

// "Leaf": a plain related object.
class Leaf : public LumarekUniqueObject {
public:
    Leaf() : LumarekUniqueObject("Leaf") {}
    Leaf(const Leaf&) = default;
    LUMAREK_TEST_OBJECT_CLASS(Leaf)

    std::string Name;
    double Weight = 0;
};

// A binary data source holding its bytes in memory.
class MemoryDataSource : public BinaryDataSource {
public:
    explicit MemoryDataSource(std::string bytes) : bytes_(std::move(bytes)) {}
    bool isEmpty() const override { return bytes_.empty(); }
    int writeBinary(const std::string& path) override;
    int writeText(const std::string& path, std::uint64_t textOption) override;
    std::unique_ptr<BinaryDataSource> clone() const override { return std::make_unique<MemoryDataSource>(*this); }

    int binaryResult = 0;
    int textResult = 0;

private:
    std::string bytes_;
};

// "Sample": one member of every value kind, an embedded Leaf and the three data-file members.
class Sample : public LumarekUniqueObject {
public:
    Sample() : LumarekUniqueObject("Sample"), Kind(BinaryVariableType::eFloat64) {}
    explicit Sample(const char* typeName) : LumarekUniqueObject(typeName), Kind(BinaryVariableType::eFloat64) {}
    Sample(const Sample&) = default;
    LUMAREK_TEST_OBJECT_CLASS(Sample)

    std::string Text;
    BinaryVariableType Kind;
    bool Flag = false;
    std::int8_t Small = 0;
    std::uint8_t SmallUnsigned = 0;
    std::int16_t Short = 0;
    std::uint16_t ShortUnsigned = 0;
    std::int32_t Count = 0;
    std::uint32_t CountUnsigned = 0;
    std::int64_t Big = 0;
    std::uint64_t BigUnsigned = 0;
    float Ratio = 0;
    double Magnitude = 0;
    LumarekJson Extra;
    LumarekUniqueId Reference = LumarekUniqueId::Undefined();
    LumarekUniqueId OptionalReference = LumarekUniqueId::Undefined(); // default: the undefined id
    LumarekVersion Version;
    LumarekDateTime Created;
    Leaf Child;
    ExternalFile Attachment;
    ExternalSerializer Component;
    BinarySerializer Data;
};

class Node;

// A minimal pointer member: one related Node through a single relationship entry.
class TestLink : public LumarekObject {
public:
    int readRelationship(LoadContext& context, const PropertyDescriptor& property, const LumarekUniqueId& ownerId,
                         MessageLog* messages, const LoadOptions* options) override;
    int write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages, int indentLevel,
              std::uint32_t saveFlags, const LumarekUniqueId& ownerId, const std::uint8_t* dataFileFlag) override;
    void visitChildren(LumarekObjectVisitor& visitor, VisitPath& path) override;
    bool isPtr() const override { return true; }

    std::shared_ptr<Node> target;
};

// A minimal object array: related Nodes through an array relationship entry; an entry of a type the
// library lacks is kept as a Node with its data, as the object arrays do.
class TestList : public LumarekObject {
public:
    int readRelationship(LoadContext& context, const PropertyDescriptor& property, const LumarekUniqueId& ownerId,
                         MessageLog* messages, const LoadOptions* options) override;
    int write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages, int indentLevel,
              std::uint32_t saveFlags, const LumarekUniqueId& ownerId, const std::uint8_t* dataFileFlag) override;
    void visitChildren(LumarekObjectVisitor& visitor, VisitPath& path) override;
    bool isObjectsArray() const override { return true; }
    // As the object arrays: modified lists always, others by the flags.
    bool needsSave(std::uint32_t saveFlags) const override
    {
        return state == eModified || LumarekObject::needsSave(saveFlags);
    }

    std::vector<std::shared_ptr<Node>> elements;
    std::vector<std::shared_ptr<Node>> removed;
};

// "Node": a named object with a pointer, a list and an external file.
class Node : public LumarekUniqueObject {
public:
    Node() : LumarekUniqueObject("Node") {}
    Node(const Node&) = default;
    LUMAREK_TEST_OBJECT_CLASS(Node)

    std::string Label;
    TestLink Next;
    TestList Items;
    ExternalFile Attachment;
};

// A save context that records the calls and can be told to fail.
class RecordingSaveContext : public SaveContext {
public:
    explicit RecordingSaveContext(std::string folder, EStorageMode mode = eFilePerObject)
        : folder_(std::move(folder)), mode_(mode)
    {
    }
    const std::string& getFolder() const override { return folder_; }
    std::uint32_t getSaveFlags() const override { return 0; }
    int writeObjectFile(LumarekUniqueObject& object, const std::string& typeName, MessageLog*) override
    {
        objectFiles.push_back(object.getId().toString() + ":" + typeName);
        return objectFileResult;
    }
    EStorageMode getStorageMode() const override { return mode_; }
    int writeRelationship(const LumarekUniqueId& ownerId, const std::string& name, const std::string& type,
                          const LumarekUniqueId& targetId, bool isArray, MessageLog*, bool incremental) override
    {
        relationships.push_back(ownerId.toString() + "|" + name + "|" + type + "|" + targetId.toString() + "|"
                                + (isArray ? "array" : "single") + "|" + (incremental ? "incremental" : "full"));
        return relationshipResult;
    }
    int writeString(const LumarekUniqueId& id, const std::string& name, const std::string& text) override
    {
        values[id.toString() + "." + name] = Json::Value(text);
        return 0;
    }
    int writeEnum(const LumarekUniqueId& id, const std::string& name, const LumarekEnum& value) override
    {
        values[id.toString() + "." + name] = Json::Value(value.toString(true));
        return 0;
    }
    int writeBool(const LumarekUniqueId& id, const std::string& name, bool value) override
    {
        values[id.toString() + "." + name] = Json::Value(value);
        return 0;
    }
    int writeInteger(const LumarekUniqueId& id, const std::string& name, std::int64_t value) override
    {
        values[id.toString() + "." + name] = Json::Value(static_cast<Json::Int64>(value));
        return 0;
    }
    int writeUnsigned(const LumarekUniqueId& id, const std::string& name, std::uint64_t value) override
    {
        values[id.toString() + "." + name] = Json::Value(static_cast<Json::UInt64>(value));
        return 0;
    }
    int writeDouble(const LumarekUniqueId& id, const std::string& name, double value) override
    {
        values[id.toString() + "." + name] = Json::Value(value);
        return 0;
    }
    int writeFloat(const LumarekUniqueId& id, const std::string& name, float value) override
    {
        values[id.toString() + "." + name] = Json::Value(value);
        return 0;
    }
    int writeJson(const LumarekUniqueId& id, const std::string& name, const LumarekJson& value) override
    {
        values[id.toString() + "." + name] = *value.getValue();
        return 0;
    }
    int writeArrayText(const LumarekUniqueId& id, const std::string& name, const std::string& text) override
    {
        values[id.toString() + "." + name] = Json::Value(text);
        return 0;
    }
    int writeDataFileAttribute(const LumarekUniqueId& id, const std::string& key, const std::string& text) override
    {
        values[id.toString() + ".datafileattributes." + key] = Json::Value(text);
        return 0;
    }
    void registerForwardDataObject(const LumarekUniqueId& id) override { forwardObjects.push_back(id.toString()); }
    // Recorded with the number of values handed over before it.
    void beginObjectValues(const LumarekUniqueId& id, bool fileWritten) override
    {
        announcements.push_back(id.toString() + (fileWritten ? ":written@" : ":kept@") + std::to_string(values.size()));
    }

    bool has(const std::string& key) const { return values.count(key) != 0; }

    std::map<std::string, Json::Value> values;
    std::vector<std::string> objectFiles;
    std::vector<std::string> relationships;
    std::vector<std::string> forwardObjects;
    std::vector<std::string> announcements;
    int objectFileResult = 0;
    int relationshipResult = 0;

private:
    std::string folder_;
    EStorageMode mode_;
};

// The first message with this code in any band, or nullptr.
const LumarekMessage* findMessage(const MessageLog& log, int code);
// All message texts of a log, in the order errors, warnings, infos.
std::vector<std::string> messageTexts(const MessageLog& log);

// Parses JSON text; a null value when it does not parse.
Json::Value parseJson(const std::string& text);

// Writes "<id>.json" with {"data": [object]} into the folder.
void writeObjectFile(const std::string& folder, const std::string& id, const std::string& objectJson);

} // namespace PersistenceFixtures
