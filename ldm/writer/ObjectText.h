#pragma once

#include <string>

#include "ldm/writer/StoredRelationships.h"
#include "ldm/writer/WriterRecords.h"

namespace Ka::Ldm::JsonWriting {

constexpr const char* kObjectFileStart = "{\n\t\"data\": [\n\t\t";
constexpr const char* kObjectFileEnd = "\n\t]\n}\n";

// Every object is laid out at this depth, in an object file and in the single file alike; its
// attributes' values two below. Values are rendered as they are handed over.
constexpr int kObjectLevel = 2;
constexpr int kAttributeValueLevel = kObjectLevel + 2;

// {"data": [object]} around the object's text.
std::string objectFileText(const std::string& objectText);

void appendRelationshipsOf(std::string& out, const RelationshipsView& relationships,
                           const RelationshipEntries& entries, int level);
// The text of an "<id>.relationships.json".
std::string relationshipsFileText(const RelationshipsView& relationships, const RelationshipEntries& entries);

// Appends the object's text to out, taking what the object handed over.
void renderObject(const std::string& id, PendingObject& object, const RelationshipsView& relationships,
                  const RelationshipEntries& entries, int level, std::string& out);

} // namespace Ka::Ldm::JsonWriting
