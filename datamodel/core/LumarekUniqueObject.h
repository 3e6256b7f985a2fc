#pragma once

#include <map>
#include <memory>
#include <string>

#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/LumarekUniqueId.h"

namespace LumarekDataModel {

class SamePathMemo;
struct SaveMemo;

// Holds an object's SaveMemo, made on first use. A copy of the object starts without one: what a
// save remembers is about the object that took part in it.
class SaveMemoSlot {
public:
    SaveMemoSlot();
    SaveMemoSlot(const SaveMemoSlot&);
    SaveMemoSlot& operator=(const SaveMemoSlot&);
    ~SaveMemoSlot();
    SaveMemo* get() const { return memo_.get(); }
    SaveMemo& made();

private:
    std::unique_ptr<SaveMemo> memo_;
};

// An object with an id of its own, written to its own file when the project is stored one file per
// object. The base of every registered class; its table has the single entry "Id".
class LumarekUniqueObject : public LumarekObject {
public:
    // Every derived class passes its own type name; a new id is made.
    explicit LumarekUniqueObject(const char* typeName);
    LumarekUniqueObject(const LumarekUniqueObject& other);
    LumarekUniqueObject& operator=(const LumarekUniqueObject& other);
    ~LumarekUniqueObject() override;

    // "project.json" in single-file mode, else "<id>.json" (part 1: "<id>.relationships.json").
    std::string getFileName(int part) const override;
    // The kept loaded type name when there is one, else "LumarekUniqueObject".
    const char* getTypeName() const override;
    int read(LoadContext& context, const LumarekJson& json, MessageLog* messages, const LoadOptions* options) override;
    int write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages, int indentLevel,
              std::uint32_t saveFlags, const LumarekUniqueId& ownerId, const std::uint8_t* dataFileFlag) override;
    std::shared_ptr<LumarekObject> clone() const override;
    PropertyTable getPropertyTable() const override;

    static PropertyTable getStaticPropertyTable();

    const LumarekUniqueId& getId() const { return id; }

    // Reading engine: fills externalData from the "ExternalData" group of the attributes.
    int readExternalData(const LumarekJson& json);
    // Writing engine: whether the object's own file has to be written in this save. Ensures a
    // trailing separator on the stored folder when it compares folders; memo, when given, asks
    // the system about the folders for the save.
    bool mustWriteFile(std::uint32_t saveFlags, const std::string& targetFolder, EStorageMode mode,
                       SamePathMemo* memo = nullptr);

    LumarekUniqueId id;
    // While a guard lives, the next unique object made on this thread takes the guard's id instead
    // of a new one: an object whose read gives it a known id needs no random id of its own.
    class PresetId {
    public:
        explicit PresetId(const LumarekUniqueId& id);
        ~PresetId();
        PresetId(const PresetId&) = delete;
        PresetId& operator=(const PresetId&) = delete;
    };

    // The attributes' "ExternalData": group name, then key, then text.
    std::map<std::string, std::map<std::string, std::string>> externalData;
    // What its saves remember between them (writing engine and project writer).
    SaveMemoSlot saveMemo;
};

// The id text, then ".relationships" for part 1, then ".json".
std::string makeObjectFileName(const LumarekUniqueId& id, int part);

} // namespace LumarekDataModel
