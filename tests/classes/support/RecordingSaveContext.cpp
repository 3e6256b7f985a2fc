/*
 * Keeps a list of what a save asks to be written instead of creating files, so tests can compare
 * the calls in their order.
 */
#include "RecordingSaveContext.h"

#include "datamodel/core/LumarekUniqueObject.h"

using namespace LumarekDataModel;

int RecordingSaveContext::writeObjectFile(LumarekUniqueObject& object, const std::string&, MessageLog*)
{
    objectFiles.push_back(object.getId().toString());
    return 0;
}

int RecordingSaveContext::writeRelationship(const LumarekUniqueId& ownerId, const std::string& propertyName,
                                            const std::string& typeName, const LumarekUniqueId& targetId, bool isArray,
                                            MessageLog*, bool incrementalEntry)
{
    // The call is recorded before the configurable result is returned, so a relationship answered
    // with an error code still appears in the list.
    relationships.push_back({ownerId.toString(), propertyName, typeName, targetId.toString(), isArray, incrementalEntry});
    return relationshipResult;
}

int RecordingSaveContext::writeArrayText(const LumarekUniqueId& ownerId, const std::string& name, const std::string& jsonText)
{
    arrayTexts.push_back({ownerId.toString(), name, jsonText});
    return 0;
}
