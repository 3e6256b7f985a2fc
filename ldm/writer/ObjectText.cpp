/*
 * Builds the JSON text of objects and their relationships by appending to a string the caller
 * owns. renderObject writes the object's own members and passes its relationships to
 * appendRelationshipsOf, which picks the merged or the received form; both then go through the
 * same template, with keyOf and appendMemberValue overloads hiding the difference. The level
 * passed along is the depth of the closing brace: a value's opening brace goes where the text
 * already stands, so the caller writes the tabs before it.
 */
#include "ldm/writer/ObjectText.h"

#include <utility>

#include "datamodel/core/ValueConversions.h"

namespace Ka::Ldm::JsonWriting {

using LumarekDataModel::appendQuotedJsonString;

namespace {

void appendTabs(std::string& out, int level) { out.append(static_cast<std::size_t>(level), '\t'); }

// With level 4 the two members get five tabs and the closing brace four. The id comes as pointer
// and size because it is a range within the arena's shared characters.
void appendEntry(std::string& out, const char* id, std::size_t idSize, const std::string& typeName, int level)
{
    out += "{\n";
    appendTabs(out, level + 1);
    out += "\"id\": ";
    appendQuotedJsonString(out, id, idSize);
    out += ",\n";
    appendTabs(out, level + 1);
    out += "\"type\": ";
    appendQuotedJsonString(out, typeName);
    out += '\n';
    appendTabs(out, level);
    out += '}';
}

// Laid out as appendJson lays out {"data": entries}: one array of entries, or the last entry
// alone for a single relationship.
template <class Received, class Arena>
void appendReceived(std::string& out, const Received& received, const Arena& arena, int level)
{
    out += "{\n";
    appendTabs(out, level + 1);
    out += "\"data\": ";
    const int dataLevel = level + 1;
    if (!received.isArray && received.size != 0) {
        const auto& last = arena.entries[received.last];
        appendEntry(out, arena.ids.data() + last.idBegin, last.idSize, *last.typeName, dataLevel);
    } else if (received.size == 0) {
        // Reached with isArray either way: a single relationship with no entry is an empty array
        // too, not null.
        out += "[]";
    } else {
        out += '[';
        bool first = true;
        // The entries of one relationship are chained by index through the shared arena, so they
        // need not lie side by side; kNoEntry ends the chain.
        for (auto i = received.first; i != kNoEntry; i = arena.entries[i].next) {
            const auto& entry = arena.entries[i];
            out += first ? "\n" : ",\n";
            first = false;
            appendTabs(out, dataLevel + 1);
            appendEntry(out, arena.ids.data() + entry.idBegin, entry.idSize, *entry.typeName, dataLevel + 1);
        }
        out += '\n';
        appendTabs(out, dataLevel);
        out += ']';
    }
    out += '\n';
    appendTabs(out, level);
    out += '}';
}

// The members of a merge, and the keys an object received when that is all it has.
template <class Value>
const std::string& keyOf(const std::pair<std::string, Value>& member)
{
    return member.first;
}

// The key is borrowed: the pointer must not be null, and its string must outlive the rendering.
template <class Value>
const std::string& keyOf(const std::pair<const std::string*, Value>& member)
{
    return *member.first;
}

template <class Value, class Arena>
void appendMemberValue(std::string& out, const std::pair<std::string, Value>& member, const Arena& arena, int level)
{
    // A merged member holds either entries from this save or a kept JSON value; when received is
    // set, kept is ignored.
    if (member.second.received != nullptr) {
        appendReceived(out, *member.second.received, arena, level);
    } else {
        appendJson(out, member.second.kept, level);
    }
}

template <class Value, class Arena>
void appendMemberValue(std::string& out, const std::pair<const std::string*, Value>& member, const Arena& arena,
                       int level)
{
    appendReceived(out, member.second, arena, level);
}

template <class Members, class Arena>
void appendRelationships(std::string& out, const Members& relationships, const Arena& arena, int level)
{
    if (relationships.empty()) {
        out += "{}";
        return;
    }
    out += '{';
    bool first = true;
    for (const auto& member : relationships) {
        out += first ? "\n" : ",\n";
        first = false;
        appendTabs(out, level + 1);
        appendQuotedJsonString(out, keyOf(member));
        out += ": ";
        appendMemberValue(out, member, arena, level + 1);
    }
    out += '\n';
    appendTabs(out, level);
    out += '}';
}

} // namespace

// The start text ends in two tabs, so objectText has to be rendered at kObjectLevel and begin with
// its brace, without tabs of its own.
std::string objectFileText(const std::string& objectText)
{
    return kObjectFileStart + objectText + kObjectFileEnd;
}

// The merged form wins when both are set, and a view with neither gives an empty object.
void appendRelationshipsOf(std::string& out, const RelationshipsView& relationships,
                           const RelationshipEntries& entries, int level)
{
    if (relationships.merged != nullptr) {
        appendRelationships(out, *relationships.merged, entries, level);
    } else if (relationships.received != nullptr) {
        appendRelationships(out, relationships.received->relationships, entries, level);
    } else {
        out += "{}";
    }
}

// Level 1 matches the one tab before the key: the relationship names get two tabs and the closing
// brace one.
std::string relationshipsFileText(const RelationshipsView& relationships, const RelationshipEntries& entries)
{
    std::string text = "{\n\t\"relationships\": ";
    appendRelationshipsOf(text, relationships, entries, 1);
    text += "\n}\n";
    return text;
}

void renderObject(const std::string& id, PendingObject& object, const RelationshipsView& relationships,
                  const RelationshipEntries& entries, int level, std::string& out)
{
    // Each object is rendered once per save: what it handed over moves into the text, which is
    // appended to out member by member.
    JsonObjectText& attributes = object.attributes;
    ObjectExtras* extras = object.extras.get();
    // Kept attributes only fill gaps: a name the object handed over itself keeps its new value.
    // The names are a copy, so moving values out does not disturb the loop.
    if (extras != nullptr && extras->keptAttributes.isObject()) {
        for (const std::string& name : extras->keptAttributes.getMemberNames()) {
            if (!attributes.has(name)) {
                attributes.set(name, std::move(extras->keptAttributes[name]));
            }
        }
    }
    // Set without asking has, unlike the kept attributes above; an empty object adds no member.
    if (extras != nullptr && extras->externalData.isObject() && !extras->externalData.empty()) {
        attributes.set("ExternalData", std::move(extras->externalData));
    }

    bool first = true;
    const auto beginMember = [&](const std::string& name) {
        out += first ? "\n" : ",\n";
        first = false;
        out.append(static_cast<std::size_t>(level + 1), '\t');
        appendQuotedJsonString(out, name);
        out += ": ";
    };
    out += '{';
    // These names are not compared with the members written below, so keptTopLevel must not hold
    // "id", "type" or the others, or the key would appear twice.
    if (extras != nullptr && extras->keptTopLevel.isObject()) {
        for (auto it = extras->keptTopLevel.begin(); it != extras->keptTopLevel.end(); ++it) {
            beginMember(it.name());
            appendJson(out, *it, level + 1);
        }
    }
    beginMember("id");
    appendQuotedJsonString(out, id);
    beginMember("type");
    // A null typeName still gets its "type" member.
    static const std::string noTypeName;
    appendQuotedJsonString(out, object.typeName != nullptr ? *object.typeName : noTypeName);
    beginMember("attributes");
    // Attribute values are already text laid out for kAttributeValueLevel, so level has to be
    // kObjectLevel: 2 + 2 = 4.
    attributes.appendTo(out, level + 1);
    // Without relationships the member is left out here, whereas a relationships file always has
    // it, as {} if need be.
    if (!relationships.empty()) {
        beginMember("relationships");
        appendRelationshipsOf(out, relationships, entries, level + 1);
    }
    if (extras != nullptr && extras->dataFileAttributes.isObject() && !extras->dataFileAttributes.empty()) {
        beginMember("datafileattributes");
        appendJson(out, extras->dataFileAttributes, level + 1);
    }
    out += '\n';
    out.append(static_cast<std::size_t>(level), '\t');
    out += '}';
    // Drops the attribute text now that out holds it, so a large save does not carry both for each
    // object; a second rendering would find no attributes.
    attributes = JsonObjectText();
}

} // namespace Ka::Ldm::JsonWriting
