/*
 * Takes the place of a folder writer, so that a test can look at what a container's write handed
 * over. The writers for single values take their argument, drop it and answer 0, which keeps an
 * object's own properties out of the results. Relationships, array texts and object files have
 * public vectors, which a test reads after the write. The folder and the storage mode come from
 * the constructor and are given back as they were.
 */
#pragma once

// A save context that records what the objects hand over, for tests of the containers' writes.

#include <cstdint>
#include <string>
#include <vector>

#include "datamodel/core/SaveContext.h"

// The ids are held as text, so a record can be compared with plain strings and stays usable after
// the written objects are gone.
struct RecordedRelationship {
    std::string ownerId;
    std::string propertyName;
    std::string typeName;
    std::string targetId;
    bool isArray;
    bool incremental;
};

struct RecordedArrayText {
    std::string ownerId;
    std::string name;
    std::string text;
};

class RecordingSaveContext : public LumarekDataModel::SaveContext {
public:
    // The folder text is taken by value and moved in, so the reference that getFolder gives stays
    // good for as long as the context lives.
    RecordingSaveContext(std::string folder, LumarekDataModel::EStorageMode mode) : folder_(std::move(folder)), mode_(mode) {}

    const std::string& getFolder() const override { return folder_; }
    // No flag bit is set, so code that tests for a save option finds it off.
    std::uint32_t getSaveFlags() const override { return 0; }
    int writeObjectFile(LumarekDataModel::LumarekUniqueObject& object, const std::string& typeName,
                        LumarekDataModel::MessageLog* messages) override;
    LumarekDataModel::EStorageMode getStorageMode() const override { return mode_; }
    int writeRelationship(const LumarekDataModel::LumarekUniqueId& ownerId, const std::string& propertyName,
                          const std::string& typeName, const LumarekDataModel::LumarekUniqueId& targetId, bool isArray,
                          LumarekDataModel::MessageLog* messages, bool incrementalEntry) override;
    // Answers success like its neighbours for the other value types; a failure here could end a
    // write before its containers are reached.
    int writeString(const LumarekDataModel::LumarekUniqueId&, const std::string&, const std::string&) override { return 0; }
    int writeEnum(const LumarekDataModel::LumarekUniqueId&, const std::string&, const LumarekDataModel::LumarekEnum&) override
    {
        return 0;
    }
    int writeBool(const LumarekDataModel::LumarekUniqueId&, const std::string&, bool) override { return 0; }
    int writeInteger(const LumarekDataModel::LumarekUniqueId&, const std::string&, std::int64_t) override { return 0; }
    int writeUnsigned(const LumarekDataModel::LumarekUniqueId&, const std::string&, std::uint64_t) override { return 0; }
    int writeDouble(const LumarekDataModel::LumarekUniqueId&, const std::string&, double) override { return 0; }
    int writeFloat(const LumarekDataModel::LumarekUniqueId&, const std::string&, float) override { return 0; }
    int writeJson(const LumarekDataModel::LumarekUniqueId&, const std::string&, const LumarekDataModel::LumarekJson&) override
    {
        return 0;
    }
    int writeArrayText(const LumarekDataModel::LumarekUniqueId& ownerId, const std::string& name,
                       const std::string& jsonText) override;
    int writeDataFileAttribute(const LumarekDataModel::LumarekUniqueId&, const std::string&, const std::string&) override
    {
        return 0;
    }
    // The function returns nothing, so a caller cannot tell that the id was dropped.
    void registerForwardDataObject(const LumarekDataModel::LumarekUniqueId&) override {}

    std::vector<RecordedRelationship> relationships;
    std::vector<RecordedArrayText> arrayTexts;
    std::vector<std::string> objectFiles;
    // A code that writeRelationship answers, for failure paths.
    int relationshipResult = 0;

private:
    std::string folder_;
    LumarekDataModel::EStorageMode mode_;
};
