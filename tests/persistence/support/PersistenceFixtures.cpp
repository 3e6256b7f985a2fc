/*
 * Implements the test data model's property tables, its link and list of related nodes, and small
 * helpers for JSON and messages. On loading, a link or list asks the LoadContext for its owner's
 * relationships, picks its own entries by the lower-cased property name, and turns each one into a
 * Node through the same shared loader. On saving, related nodes are written first, then their
 * relationship entries where the flags or state call for them, and the base class write comes
 * last. The first code other than eOk from a node or its entry ends the operation and is passed up
 * to the caller.
 */
#include "PersistenceFixtures.h"

#include <sstream>

#include <json/reader.h>

#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/LumarekFileCleanupVisitor.h"
#include "datamodel/core/PropertyAccess.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/ValueConversions.h"
#include "platform/os/FileSystem.h"

namespace PersistenceFixtures {

namespace {

// Each row pairs a member with the kind that fits its declared type, so changing a member's type
// in the class means changing its row here too.
LUMAREK_PROPERTY_TABLE_BEGIN
const PropertyDescriptor leafProperties[] = {
    LUMAREK_PROPERTY("Name", Leaf, Name, ePropertyString),
    LUMAREK_PROPERTY("Weight", Leaf, Weight, ePropertyDouble),
    LUMAREK_PROPERTY_TABLE_CLOSE,
};

// OptionalReference has the same kind as Reference but also carries a default, given as source
// text; it matches the initializer in the class.
const PropertyDescriptor sampleProperties[] = {
    LUMAREK_PROPERTY("Text", Sample, Text, ePropertyString),
    LUMAREK_PROPERTY("Kind", Sample, Kind, ePropertyEnum),
    LUMAREK_PROPERTY("Flag", Sample, Flag, ePropertyBool),
    LUMAREK_PROPERTY("Small", Sample, Small, ePropertyInt8),
    LUMAREK_PROPERTY("SmallUnsigned", Sample, SmallUnsigned, ePropertyUInt8),
    LUMAREK_PROPERTY("Short", Sample, Short, ePropertyInt16),
    LUMAREK_PROPERTY("ShortUnsigned", Sample, ShortUnsigned, ePropertyUInt16),
    LUMAREK_PROPERTY("Count", Sample, Count, ePropertyInt32),
    LUMAREK_PROPERTY("CountUnsigned", Sample, CountUnsigned, ePropertyUInt32),
    LUMAREK_PROPERTY("Big", Sample, Big, ePropertyInt64),
    LUMAREK_PROPERTY("BigUnsigned", Sample, BigUnsigned, ePropertyUInt64),
    LUMAREK_PROPERTY("Ratio", Sample, Ratio, ePropertyFloat),
    LUMAREK_PROPERTY("Magnitude", Sample, Magnitude, ePropertyDouble),
    LUMAREK_PROPERTY("Extra", Sample, Extra, ePropertyJson),
    LUMAREK_PROPERTY("Reference", Sample, Reference, ePropertyUniqueId),
    LUMAREK_PROPERTY_WITH_DEFAULT("OptionalReference", Sample, OptionalReference, ePropertyUniqueId,
                                  "LumarekUniqueId::Undefined()"),
    LUMAREK_PROPERTY("Version", Sample, Version, ePropertyVersion),
    LUMAREK_PROPERTY("Created", Sample, Created, ePropertyDateTime),
    LUMAREK_PROPERTY("Child", Sample, Child, ePropertyObject),
    LUMAREK_PROPERTY("Attachment", Sample, Attachment, ePropertyExternalFile),
    LUMAREK_PROPERTY("Component", Sample, Component, ePropertyExternalSerializer),
    LUMAREK_PROPERTY("Data", Sample, Data, ePropertyBinarySerializer),
    LUMAREK_PROPERTY_TABLE_CLOSE,
};

// Next and Items are the two relationship members. Their names also serve as relationship keys:
// lower-cased to "next" and "items" for reading, and passed as they stand to writeRelationship
// when saving.
const PropertyDescriptor nodeProperties[] = {
    LUMAREK_PROPERTY("Label", Node, Label, ePropertyString),
    LUMAREK_PROPERTY("Next", Node, Next, ePropertyPtr),
    LUMAREK_PROPERTY("Items", Node, Items, ePropertyObjectsArray),
    LUMAREK_PROPERTY("Attachment", Node, Attachment, ePropertyExternalFile),
    LUMAREK_PROPERTY_TABLE_CLOSE,
};
LUMAREK_PROPERTY_TABLE_END

// The single {"id", "type"} entries of one relationship member: an object or an array of them.
std::vector<Json::Value> relationshipEntries(const Json::Value& relationships, const std::string& key)
{
    std::vector<Json::Value> entries;
    // The object checks come before any lookup by key, because jsoncpp does not allow a member
    // lookup on a value such as a string or an array. A missing key gives an empty result, which
    // callers treat as nothing to load, not as an error.
    if (!relationships.isObject() || !relationships.isMember(key) || !relationships[key].isObject()) {
        return entries;
    }
    const Json::Value& data = relationships[key]["data"];
    if (data.isArray()) {
        for (const Json::Value& entry : data) {
            entries.push_back(entry);
        }
    } else if (data.isObject()) {
        // A single object gives one entry. Null or absent data matches neither branch and gives
        // none.
        entries.push_back(data);
    }
    return entries;
}

// Loads one related node; unknown types are kept as Node with their data.
int loadNode(LoadContext& context, const Json::Value& entry, MessageLog* messages, const LoadOptions* options,
             LumarekObject& reporter, std::shared_ptr<Node>& loaded)
{
    // A malformed entry yields empty text here, so it goes through the id check below instead of
    // failing inside asString.
    const std::string idText = entry.isObject() && entry["id"].isString() ? entry["id"].asString() : std::string();
    const std::string type = entry.isObject() && entry["type"].isString() ? entry["type"].asString() : std::string();
    LumarekUniqueId id = LumarekUniqueId::Undefined();
    if (!id.assign(idText)) {
        return reporter.reportMessage(messages, eErrorInvalidObjectId, ("Invalid ObjectId: \"" + idText + "\"").c_str());
    }
    LumarekJson json;
    const int code = context.getObjectJson(id, json);
    if (code != eOk) {
        return reporter.reportMessage(messages, code, ("Cannot get object: \"" + idText + ".json\"").c_str());
    }
    auto node = std::make_shared<Node>();
    // An empty type also takes this branch. The type name and the forward data, relationships and
    // objects are all set before read runs, so read works on a node that already carries them.
    if (type != "Node") {
        node->setLoadedTypeName(type);
        node->setForwardData(json);
        const LumarekJson relationships(context.getRelationships(id));
        node->setForwardRelationships(relationships);
        node->setForwardObjects(collectForwardRelatedObjects(*node, context, relationships));
    }
    const int read = node->read(context, json, messages, options);
    // Only error severity rejects the node; a warning or info code from read still ends in eOk.
    // Since loaded is assigned last, a failure leaves the caller's pointer as it was.
    if (getMessageSeverity(read) == eError) {
        return read;
    }
    loaded = node;
    return eOk;
}

} // namespace

// Each table points to the base class table through a function, so inherited properties are
// reached by way of the base and are not repeated in the rows above.
PropertyTable Leaf::getStaticPropertyTable() { return {leafProperties, &LumarekUniqueObject::getStaticPropertyTable}; }
PropertyTable Sample::getStaticPropertyTable() { return {sampleProperties, &LumarekUniqueObject::getStaticPropertyTable}; }
PropertyTable Node::getStaticPropertyTable() { return {nodeProperties, &LumarekUniqueObject::getStaticPropertyTable}; }

int MemoryDataSource::writeBinary(const std::string& path)
{
    // A preset nonzero result is returned before the disk is touched, so a simulated failure
    // leaves no file behind.
    if (binaryResult != 0) {
        return binaryResult;
    }
    return Ks::OS::writeFile(utf8ToWide(path), bytes_) ? 0 : -1;
}

int MemoryDataSource::writeText(const std::string& path, std::uint64_t textOption)
{
    if (textResult != 0) {
        return textResult;
    }
    // The option is written into the content so a test can tell which one arrived: bytes "abc"
    // with option 3 give "text 3: abc".
    return Ks::OS::writeFile(utf8ToWide(path), "text " + std::to_string(textOption) + ": " + bytes_) ? 0 : -1;
}

int TestLink::readRelationship(LoadContext& context, const PropertyDescriptor& property, const LumarekUniqueId& ownerId,
                               MessageLog* messages, const LoadOptions* options)
{
    const Json::Value relationships = context.getRelationships(ownerId);
    // Should the data hold several entries, each one replaces target and the last remains. With no
    // entries target is left alone and the link still counts as loaded.
    for (const Json::Value& entry : relationshipEntries(relationships, toLowerCase(property.name))) {
        const int code = loadNode(context, entry, messages, options, *this, target);
        if (code != eOk) {
            return code;
        }
    }
    // Reached only when every entry loaded. The options are dereferenced here, so callers must
    // pass a non-null pointer.
    setLoaded(options->partialLoad == 1);
    return eOk;
}

int TestLink::write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages, int indentLevel,
                    std::uint32_t saveFlags, const LumarekUniqueId& ownerId, const std::uint8_t* dataFileFlag)
{
    if (target) {
        const int code = target->write(descriptor, context, messages, indentLevel, saveFlags, ownerId, dataFileFlag);
        if (code != eOk) {
            return code;
        }
        // The target itself has been written by now whatever the flags say; they decide only
        // whether the entry naming it is written.
        if (needsSave(saveFlags)) {
            const int entry = context.writeRelationship(ownerId, descriptor.name, target->getTypeName(),
                                                        target->getId(), false, messages, false);
            if (entry != eOk) {
                return entry;
            }
        }
    }
    return LumarekObject::write(descriptor, context, messages, indentLevel, saveFlags, ownerId, dataFileFlag);
}

void TestLink::visitChildren(LumarekObjectVisitor& visitor, VisitPath& path)
{
    if (target) {
        target->accept(visitor, path);
    }
}

// Nodes are appended in entry order to whatever elements already holds. If an entry fails, the
// nodes loaded before it stay in the list and setLoaded is not called.
int TestList::readRelationship(LoadContext& context, const PropertyDescriptor& property, const LumarekUniqueId& ownerId,
                               MessageLog* messages, const LoadOptions* options)
{
    const Json::Value relationships = context.getRelationships(ownerId);
    for (const Json::Value& entry : relationshipEntries(relationships, toLowerCase(property.name))) {
        std::shared_ptr<Node> node;
        const int code = loadNode(context, entry, messages, options, *this, node);
        if (code != eOk) {
            return code;
        }
        elements.push_back(node);
    }
    setLoaded(options->partialLoad == 1);
    return eOk;
}

int TestList::write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages, int indentLevel,
                    std::uint32_t saveFlags, const LumarekUniqueId& ownerId, const std::uint8_t* dataFileFlag)
{
    // Remembered now because removed is cleared before the empty-list case at the end needs to
    // know.
    const bool hadRemovals = !removed.empty();
    LoadOptions cleanup;
    cleanup.removeFiles = true;
    // Removed objects are cleaned up before any element is written, so the cleanup cannot delete a
    // file that the loop below has just produced.
    for (const auto& object : removed) {
        deleteRemovedObjectFiles(object.get(), cleanup, context.getFolder());
    }
    removed.clear();
    const bool entries = needsSave(saveFlags);
    for (const auto& element : elements) {
        const int code = element->write(descriptor, context, messages, 1, saveFlags, ownerId, dataFileFlag);
        if (code != eOk) {
            return code;
        }
        // Without entries to write, the loop still goes on, so every element gets its own write
        // call.
        if (!entries) {
            continue;
        }
        const int entry = context.writeRelationship(ownerId, descriptor.name, element->getTypeName(),
                                                    element->getId(), true, messages, false);
        if (entry != eOk) {
            return entry;
        }
    }
    // An emptied list has no element to write an entry for, so one with an empty type and the
    // undefined id stands for it. For Items, RecordingSaveContext then records the owner, "Items",
    // an empty type, the undefined id, "array" and "full".
    if (hadRemovals && entries && elements.empty()) {
        context.writeRelationship(ownerId, descriptor.name, "", LumarekUniqueId::Undefined(), true, messages, false);
    }
    return LumarekObject::write(descriptor, context, messages, indentLevel, saveFlags, ownerId, dataFileFlag);
}

// Walks the current elements in order; nodes waiting in removed are not visited.
void TestList::visitChildren(LumarekObjectVisitor& visitor, VisitPath& path)
{
    for (const auto& element : elements) {
        element->accept(visitor, path);
    }
}

const LumarekMessage* findMessage(const MessageLog& log, int code)
{
    // Bands are searched by severity, so if an error and a warning share a code, the error is
    // returned. The pointer refers into the log and is valid only while the log lives unchanged.
    for (const auto* list : {&log.errors, &log.warnings, &log.infos}) {
        for (const LumarekMessage& message : *list) {
            if (message.code == code) {
                return &message;
            }
        }
    }
    return nullptr;
}

std::vector<std::string> messageTexts(const MessageLog& log)
{
    std::vector<std::string> texts;
    for (const auto* list : {&log.errors, &log.warnings, &log.infos}) {
        for (const LumarekMessage& message : *list) {
            texts.push_back(message.text);
        }
    }
    return texts;
}

Json::Value parseJson(const std::string& text)
{
    Json::CharReaderBuilder builder;
    std::istringstream stream(text);
    Json::Value value;
    std::string errors;
    // The value is returned only after a successful parse, so a partly read document never reaches
    // a test.
    return Json::parseFromStream(builder, stream, &value, &errors) ? value : Json::Value();
}

void writeObjectFile(const std::string& folder, const std::string& id, const std::string& objectJson)
{
    // The object text is inserted as it is and must bring its own braces: {"id": "x"} becomes
    // {"data": [{"id": "x"}]}.
    Ks::OS::writeFile(utf8ToWide(joinPath(folder, id + ".json")), "{\"data\": [" + objectJson + "]}");
}

} // namespace PersistenceFixtures
