// The table-driven load: the read slots, the forward-compatibility check and the per-level reader.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <json/value.h>

#include "datamodel/core/BinarySerializer.h"
#include "datamodel/core/DescriptorFacts.h"
#include "datamodel/core/ExternalBase.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LoadOptions.h"
#include "datamodel/core/LumarekDateTime.h"
#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/LumarekUniqueFileObject.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/LumarekVersion.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/MessageTexts.h"
#include "datamodel/core/PropertyAccess.h"
#include "datamodel/core/PropertyKinds.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/StackRoom.h"
#include "datamodel/core/ValueConversions.h"
#include "datamodel/enums/LumarekEnum.h"

namespace LumarekDataModel {

namespace {

// Stored sorted; a relationship of an unknown property to one of these types is dropped.
const char* const ignoredRelationshipTypes[] = {
    "bounds", "constraintfixed", "constraintpinned", "constraintrolling", "geometries", "geometryvariation",
    "holes", "loaddirectiontype", "makeholesstrategytype", "materialcustom", "materialmechanicalbehaviortype",
    "materialparameter", "materialparameterpackage", "materialthermalbehaviortype", "materialtype",
    "problemparameters", "productioncost", "seedparameters", "solutionparameters", "svbool", "svchar", "svdouble",
    "svint", "svjson", "svlong", "svshort", "svstring", "svuchar", "svuint", "svulong", "svushort", "symmetryplane",
    "variablebase", "variabletype", "void", "voids",
};

// Compares exactly, so the caller has to remove the dots and lower the case first: "SV.Bool" must
// arrive as "svbool". The scan is linear and does not depend on the list being sorted.
bool isIgnoredRelationshipType(const std::string& type)
{
    for (const char* ignored : ignoredRelationshipTypes) {
        if (type == ignored) {
            return true;
        }
    }
    return false;
}

// A JSON value that has a text of its own: strings, numbers, booleans and null.
bool isScalar(const Json::Value& value)
{
    // Asked before asString, which throws for arrays and objects. Null passes the test and has the
    // empty text.
    return !value.isArray() && !value.isObject();
}

// Whether an entry's key is "Id", the object's own id.
bool isIdName(const char* name)
{
    // The comparisons stop at the first mismatch, so nothing is read beyond the end of a shorter
    // name.
    return name != nullptr && name[0] == 'I' && name[1] == 'd' && name[2] == '\0';
}

// The member of an object value under the key, found with one look-up; null for no such member
// and for a value that is no object.
const Json::Value* memberOf(const Json::Value& object, const char* key)
{
    // The object test is needed because find throws for other kinds of value, such as arrays or
    // strings. Unlike operator[], find tells a missing member (null pointer) from one whose value
    // is null.
    return object.isObject() ? object.find(key, key + std::strlen(key)) : nullptr;
}

// Gives one empty text for a missing member, a null, an array and an object, so callers cannot
// tell these apart. A number is converted: 5 reads as "5".
std::string memberText(const Json::Value& object, const char* key)
{
    const Json::Value* member = memberOf(object, key);
    if (member == nullptr || !isScalar(*member)) {
        return std::string();
    }
    return member->asString();
}

// The type of the related objects of one relationship member.
std::string relatedType(const Json::Value& member)
{
    // isMember throws for a value that is neither object nor null, so the kind is tested first.
    if (!member.isObject() || !member.isMember("data")) {
        return std::string();
    }
    const Json::Value& data = member["data"];
    if (data.isObject()) {
        return memberText(data, "type");
    }
    if (data.isArray() && !data.empty()) {
        // The first element stands for the whole array; types further on are not looked at. The
        // index is written 0u because a plain 0 could also mean a null key pointer.
        return memberText(data[0u], "type");
    }
    return std::string();
}

std::string withoutDots(const std::string& text)
{
    std::string result;
    std::copy_if(text.begin(), text.end(), std::back_inserter(result), [](char c) { return c != '.'; });
    return result;
}

// Goes through 64 bits and narrows only after the range check. For a 16-bit member, 40000 exceeds
// 32767, so the result is false and the member keeps its value. The JSON library counts 3.0 as an
// integer but not 3.5, null or a boolean.
template <typename T>
bool readSigned(const Json::Value& value, T& member)
{
    if (!value.isInt64()) {
        return false;
    }
    const std::int64_t number = value.asInt64();
    if (number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max()) {
        return false;
    }
    member = static_cast<T>(number);
    return true;
}

// isUInt64 already turns negative numbers away, so just the upper bound is left to check: 300 does
// not fit an 8-bit member and leaves it unchanged.
template <typename T>
bool readUnsigned(const Json::Value& value, T& member)
{
    if (!value.isUInt64()) {
        return false;
    }
    const std::uint64_t number = value.asUInt64();
    if (number > std::numeric_limits<T>::max()) {
        return false;
    }
    member = static_cast<T>(number);
    return true;
}

// Null gives not-a-number; numbers and booleans their value; anything else 0 and eErrorNotANumber.
template <typename T>
int readReal(const Json::Value& value, T& member)
{
    if (value.isNull()) {
        member = std::numeric_limits<T>::quiet_NaN();
        return eOk;
    }
    // Booleans are named separately because isNumeric does not cover them; true gives 1.
    if (value.isNumeric() || value.isBool()) {
        member = static_cast<T>(value.asDouble());
        return eOk;
    }
    // Unlike the integer readers, a failure here overwrites the member.
    member = 0;
    return eErrorNotANumber;
}

// Reads the entries of one table level into the object. readLevel makes one on its stack for each
// level and calls read entry by entry. It holds references to the context, the JSON and the
// owner's id, so these must outlive it.
class PropertyReader {
public:
    // followsRelationships: the owner has relationships, looked up once for the level.
    PropertyReader(LumarekObject& object, LoadContext& context, const Json::Value& json, const Json::Value& source,
                   const LumarekUniqueId& ownerId, MessageLog* messages, const LoadOptions* options,
                   bool followsRelationships)
        : object_(object), context_(context), json_(json), source_(source), ownerId_(ownerId), messages_(messages),
          options_(options), followsRelationships_(followsRelationships)
    {
    }

    // The result of one entry: 0 or the code that stops the level.
    int read(const PropertyDescriptor& d)
    {
        // Absent and null are different cases: an absent attribute leaves a plain member as it
        // was, while a null one is converted, for a real number to not-a-number. Hence the
        // separate flag beside the shared null value.
        const Json::Value* found = memberOf(source_, d.name);
        const bool present = found != nullptr;
        const Json::Value& attribute = present ? *found : nullValue();
        // visitKind turns the run-time kind into a type tag, and the branch for that type or
        // family is picked at compile time. The branches are tried from the top, so the tests for
        // a specific type must stay ahead of any family test that would also match it.
        return visitKind(d.kind, [&](auto tag) -> int {
            using T = typename decltype(tag)::type;
            constexpr EJsonFamily family = decltype(tag)::family;
            if constexpr (family == EJsonFamily::eNone) {
                return eOk;
            } else if constexpr (std::is_same<T, std::string>::value) {
                // Called even when the attribute is absent, because "Id" can come from the
                // object's top-level "id" instead.
                return readString(d, present, attribute);
            } else if constexpr (family == EJsonFamily::eObject || family == EJsonFamily::eRelated) {
                // Called even when the attribute is absent, because the content may come from the
                // relationships.
                return readMember(d, present, attribute);
            } else if constexpr (std::is_same<T, LumarekEnum>::value) {
                return present ? readEnum(d, attribute) : eOk;
            } else if constexpr (family == EJsonFamily::eBool) {
                if (!present) {
                    return eOk;
                }
                // asBool throws for strings, arrays and objects, which this test turns into a
                // code. Numbers and null are convertible: 0 and null give false, 1 gives true.
                if (!attribute.isConvertibleTo(Json::booleanValue)) {
                    return eErrorSyntax;
                }
                propertyMember<bool>(object_, d) = attribute.asBool();
                return eOk;
            } else if constexpr (family == EJsonFamily::eSigned) {
                // An absent attribute short-circuits to eOk and the member keeps its value;
                // eErrorIntegerValue is left for a value that is no integer or does not fit T.
                return !present || readSigned(attribute, propertyMember<T>(object_, d)) ? eOk : eErrorIntegerValue;
            } else if constexpr (family == EJsonFamily::eUnsigned) {
                return !present || readUnsigned(attribute, propertyMember<T>(object_, d)) ? eOk : eErrorIntegerValue;
            } else if constexpr (family == EJsonFamily::eReal) {
                return present ? readReal(attribute, propertyMember<T>(object_, d)) : eOk;
            } else if constexpr (std::is_same<T, LumarekJson>::value) {
                // Shared with the context's cache where the object's JSON is its entry, else copied.
                const Json::Value* own = memberOf(json_, d.name);
                // A top-level member of this name wins over an attribute of the same name. With
                // neither, the member is left alone.
                if (own != nullptr || present) {
                    propertyMember<LumarekJson>(object_, d) =
                        context_.keepJson(json_, own != nullptr ? own : &attribute, &object_);
                }
                return eOk;
            } else if constexpr (std::is_same<T, BinarySerializer>::value) {
                // Runs for an absent attribute too, which then arrives as null. The id passed is
                // the text in the JSON, not ownerId_.
                return propertyMember<BinarySerializer>(object_, d)
                    .loadDataFile(context_, attribute, memberText(json_, "id"), messages_);
            } else if constexpr (family == EJsonFamily::eDataFile) {
                // The file entry is loaded before the attribute is read, and both steps run even
                // if the attribute is absent.
                ExternalBase& member = propertyMember<ExternalBase>(object_, d);
                member.loadFileEntry(context_, ownerId_, d, messages_);
                return member.read(context_, LumarekJson::viewOf(attribute), messages_, options_);
            } else if constexpr (std::is_same<T, LumarekUniqueId>::value) {
                return present ? readId(propertyMember<LumarekUniqueId>(object_, d), attribute) : eOk;
            } else if constexpr (std::is_same<T, LumarekVersion>::value) {
                return present ? readVersion(propertyMember<LumarekVersion>(object_, d), attribute) : eOk;
            } else if constexpr (std::is_same<T, LumarekDateTime>::value) {
                if (!present) {
                    return eOk;
                }
                // Any scalar reads as its text, as the JSON library converts it; only arrays and objects fail.
                if (!isScalar(attribute)) {
                    return eErrorSyntax;
                }
                parseDateTime(propertyMember<LumarekDateTime>(object_, d), attribute.asString());
                return eOk;
            } else {
                // The condition depends on the tag, so it fails only when a kind really reaches
                // this branch. A new property kind without a reader thus stops the build instead
                // of being skipped at run time.
                static_assert(unhandledKind<decltype(tag)>, "no reader for this property kind");
            }
        });
    }

private:
    // Static, because read hands out a reference to it for absent attributes and that reference
    // must stay valid.
    static const Json::Value& nullValue()
    {
        static const Json::Value value;
        return value;
    }

    // For "Id" the top-level "id" of the object is preferred and the attribute is the fallback;
    // other strings come from the attribute alone. With no source the member is unchanged.
    int readString(const PropertyDescriptor& d, bool present, const Json::Value& attribute)
    {
        const bool isId = isIdName(d.name);
        const Json::Value* jsonId = isId ? memberOf(json_, "id") : nullptr;
        const bool fromJsonId = jsonId != nullptr;
        if (!fromJsonId && !present) {
            return eOk;
        }
        const Json::Value& value = fromJsonId ? *jsonId : attribute;
        if (!isScalar(value)) {
            // An array or object as id gets the id's own code, so the caller can tell a bad id
            // from a bad text.
            return isId ? eErrorInvalidObjectId : eErrorSyntax;
        }
        // Any scalar is taken as text: the number 17 is stored as "17".
        const std::string text = value.asString();
        // The id names the object's files: only a valid id text is taken.
        if (isId && !isValidId(text, true, true)) {
            return eErrorInvalidObjectId;
        }
        propertyMember<std::string>(object_, d) = text;
        return eOk;
    }

    // Fills a member from two places, first the relationship and then the attribute. The attribute
    // is read even if the relationship failed. If both fail, the attribute's code is returned; if
    // one fails, that one's code is, so a later success does not hide an earlier failure.
    int readMember(const PropertyDescriptor& d, bool present, const Json::Value& attribute)
    {
        LumarekObject& member = propertyMember<LumarekObject>(object_, d);
        int result = eOk;
        const bool followed = followsRelationships_;
        if (followed) {
            const int code = member.readRelationship(context_, d, ownerId_, messages_, options_);
            if (code != eOk) {
                result = code;
            }
        }
        // A container whose own relationship loader ran keeps the state that loader set.
        const bool loadedByOwnLoader = followed && (member.isObjectsArray() || member.isPtr());
        // Read after the relationship, so where both sources set the same content the attribute
        // has the last word.
        if (present) {
            const int code = member.read(context_, LumarekJson::viewOf(attribute), messages_, options_);
            if (code != eOk) {
                result = code;
            }
        } else if ((d.kind == ePropertyObjectsArray || d.kind == ePropertyPtr) && result == eOk && !loadedByOwnLoader) {
            // Reached by a container or pointer with no attribute, no failure and no loader of its
            // own having run. Nothing else would set its state, so it follows the load mode. The
            // options must not be null here.
            member.setLoaded(options_->partialLoad != 0);
        }
        return result;
    }

    // An unknown enumeration text does not stop the load: it is reported and the result is still
    // eOk. Only an array or object, which has no text, gives eErrorSyntax.
    int readEnum(const PropertyDescriptor& d, const Json::Value& attribute)
    {
        if (!isScalar(attribute)) {
            return eErrorSyntax;
        }
        LumarekEnum& member = propertyMember<LumarekEnum>(object_, d);
        const std::string text = attribute.asString();
        // Tried strictly first, so that an unknown text can be reported. The second call, with
        // true, asks the enumeration to keep the text and may be refused.
        if (!member.fromString(text.c_str(), false)) {
            object_.reportMessage(messages_, eInfoUnknownData,
                                  MessageTexts::unknownEnumValue(d.name, text, ownerId_.toString()).c_str());
            if (!member.fromString(text.c_str(), true)) {
                object_.reportMessage(messages_, eInfoUnknownData,
                                      MessageTexts::unknownEnumValueNotKept(d.name, text, ownerId_.toString()).c_str());
            }
        }
        return eOk;
    }

    static int readId(LumarekUniqueId& member, const Json::Value& attribute)
    {
        // Stricter than the reading of "Id": a number is refused here. Null goes on as an empty
        // text, and assign decides whether that is acceptable.
        if (!attribute.isString() && !attribute.isNull()) {
            return eErrorInvalidObjectId;
        }
        return member.assign(attribute.asString()) ? eOk : eErrorInvalidObjectId;
    }

    static int readVersion(LumarekVersion& member, const Json::Value& attribute)
    {
        if (!isScalar(attribute)) {
            return eErrorSyntax;
        }
        const std::string text = attribute.asString();
        // The text is stored only once it has parsed. A text that does not parse is no error for
        // the level.
        if (parseVersion(member, text)) {
            member.text = text;
        }
        return eOk;
    }

    LumarekObject& object_;
    LoadContext& context_;
    // The whole JSON of the object. The top-level "id" and the LumarekJson members are looked up
    // here first.
    const Json::Value& json_;
    // Where attributes are looked up: the "attributes" object, or the same JSON as json_ when
    // readLevel found none to use.
    const Json::Value& source_;
    // The id the level works with. It stays the same while "Id" is being read, so messages and
    // relationship look-ups within a level agree.
    const LumarekUniqueId& ownerId_;
    MessageLog* messages_;
    const LoadOptions* options_;
    const bool followsRelationships_;
};

// Whether a level has members that are filled from relationships.
bool hasRelatedMembers(const PropertyTable& level)
{
    // Expects entries that are not null and end with ePropertyEnd; readLevel returns for a null
    // table before it asks.
    for (const PropertyDescriptor* d = level.entries; d->kind != ePropertyEnd; ++d) {
        if (d->kind == ePropertyObject || d->kind == ePropertyObjectsArray || d->kind == ePropertyPtr) {
            return true;
        }
    }
    return false;
}

// readLevel calls this before its own test for a missing table, so a null table has to be handled
// here.
bool readsId(const PropertyTable& level)
{
    if (level.entries == nullptr) {
        return false;
    }
    for (const PropertyDescriptor* d = level.entries; d->kind != ePropertyEnd; ++d) {
        if (isIdName(d->name)) {
            return true;
        }
    }
    return false;
}

// The keys a class knows, lower-cased: what LumarekObject::getPropertyNames gives for its table
// (the base levels without "Id"), and the file lists every class takes. Looking a key up costs one
// hash, not a walk over every level's names.
class KnownNames {
public:
    // When the class answers getPropertyNames in its own way, the table is not followed: the set
    // then holds just the fixed names, and checkForwardMembers searches the class's own list as
    // well.
    KnownNames(const PropertyTable& table, bool followsTable) : entries_(table.entries), followsTable_(followsTable)
    {
        for (const char* always : {"externalfiles", "files", "meshes"}) {
            texts_.emplace_back(always);
        }
        if (followsTable && table.entries != nullptr) {
            const auto addLevel = [&](const PropertyDescriptor* entries, bool skipId) {
                for (const PropertyDescriptor* d = entries; d->kind != ePropertyEnd; ++d) {
                    if (!(skipId && d->name != nullptr && std::strcmp(d->name, "Id") == 0)) {
                        texts_.push_back(toLowerCase(d->name));
                    }
                }
            };
            addLevel(table.entries, false);
            // The own table keeps its "Id" while base levels lose theirs. An own table with "Name"
            // above a base with "Id" and "Color" adds "name" and "color".
            forEachBaseLevel(table, [&](const PropertyTable& level) { addLevel(level.entries, true); });
        }
        // The set is filled after the list is complete, because its views point into the strings.
        // Adding a text later could move them and leave the views dangling.
        names_.reserve(texts_.size());
        for (const std::string& text : texts_) {
            names_.insert(text);
        }
    }

    const PropertyDescriptor* entries() const { return entries_; }
    bool followsTable() const { return followsTable_; }
    // Expects a lower-cased key: the stored names are lower-cased and nothing is converted here.
    bool has(std::string_view lower) const { return names_.count(lower) != 0; }

private:
    const PropertyDescriptor* entries_;
    bool followsTable_;
    // Owns the characters that names_ refers to. It must not change after construction, and a copy
    // of the whole object would keep views into the original's strings.
    std::vector<std::string> texts_;
    std::unordered_set<std::string_view> names_;
};

// The known names of the object's class, worked out once per class and thread. Whether the class
// answers getPropertyNames as LumarekObject does (most do; the data files do not) belongs to the
// class too; a table found at another address is taken again.
const KnownNames& knownNamesOf(const LumarekObject& object, const PropertyTable& table)
{
    // One map for each thread, so no lock is needed. The key is the most derived class, since
    // typeid looks at the object and not at the reference's type.
    thread_local std::unordered_map<const std::type_info*, std::unique_ptr<KnownNames>> known;
    std::unique_ptr<KnownNames>& names = known[&typeid(object)];
    // Replacing the entry destroys the old set, so a reference returned earlier for this class
    // ends here.
    if (names == nullptr || names->entries() != table.entries) {
        // Compares the virtual answer with the one of LumarekObject itself. The first object seen
        // decides for its class, so an override must give names that depend on the class and not
        // on the single object.
        const bool follows = object.getPropertyNames() == object.LumarekObject::getPropertyNames();
        names = std::make_unique<KnownNames>(table, follows);
    }
    return *names;
}

// The levels above the table, read from the root down; the last failing level's code.
template <typename ReadOne>
int readBaseLevels(PropertyTable (*getter)(), const ReadOne& readOne)
{
    // Recurses to the top before reading, so with levels Root, Middle and the object's own, Root
    // is read first, then Middle; the caller reads the own level last. A failing level does not
    // stop the ones below it. If Root and Middle both fail, Middle's code is returned.
    if (getter == nullptr) {
        return eOk;
    }
    const PropertyTable level = getter();
    // A level without entries ends the walk: neither it nor anything above it is read.
    if (level.entries == nullptr) {
        return eOk;
    }
    const int above = readBaseLevels(level.baseGetter, readOne);
    const int code = readOne(level);
    return code != eOk ? code : above;
}

} // namespace

// Moves to a larger stack if need be, keeps data the class does not know, then reads the base
// levels from the root down and the own level last. The order matters: reading "Id" in one level
// lets the later ones find their relationships. Both messages and options must be given, as they
// are used without a test.
int LumarekObject::read(LoadContext& context, const LumarekJson& json, MessageLog* messages, const LoadOptions* options)
{
    if (isStackShort()) {
        int code = eOk;
        // The call is qualified so that it repeats this function and not an override, whose work
        // around it is already under way. The lambda writes to a local through a reference, so it
        // must have finished when runOnLargeStack returns true.
        if (runOnLargeStack([&] { code = LumarekObject::read(context, json, messages, options); })) {
            return code;
        }
        const auto* unique = dynamic_cast<const LumarekUniqueObject*>(this);
        const std::string idText = unique != nullptr ? unique->getId().toString() : std::string();
        return reportMessage(messages, eErrorReadFailed, MessageTexts::noStackForDeepLevel(idText).c_str());
    }
    // Made after the change of stack: the repeated call makes its own guard, so one object is not
    // counted twice.
    const ReadNestingGuard nesting(context);
    const Json::Value& value = json.value();
    // An "id" without a text of its own is no valid id: the check is skipped and "Id" reports it.
    const Json::Value* jsonId = memberOf(value, "id");
    const bool idIsText = !(jsonId != nullptr && !isScalar(*jsonId));
    // An object that already carries a loadedTypeName skips the check for unknown members, as does
    // one without a valid id, since the check finds the JSON by that id.
    if (loadedTypeName.empty() && idIsText) {
        const std::string idText = memberText(value, "id");
        if (isValidId(idText, true, true)) {
            LumarekUniqueId id = LumarekUniqueId::Undefined();
            id.assign(idText);
            const int code = checkForwardMembers(context, id, messages);
            if (code != eOk) {
                // Added to the log directly with the id from the JSON, because the object's own
                // "Id" has not been read yet.
                return messages->addMessage(code, MessageTexts::forwardMembersCheckFailed(idText).c_str(),
                                            ObjectRef{idText, getTypeName()});
            }
        }
    }
    const PropertyTable table = getPropertyTable();
    // A class without a table counts as read, but its loaded state, folder and storage mode are
    // left as they are.
    if (table.entries == nullptr) {
        return eOk;
    }
    // Each level sees the id as it stands when the level starts: the "Id" level changes it.
    const auto* unique = dynamic_cast<const LumarekUniqueObject*>(this);
    const LumarekUniqueId& ownerId = unique != nullptr ? unique->getId() : LumarekUniqueId::Undefined();
    const int baseResult = readBaseLevels(table.baseGetter, [&](const PropertyTable& level) {
        return readLevel(context, value, level, messages, options, ownerId);
    });
    // The own level is read even when a base level failed, so its problems are reported in the
    // same run. Its code takes precedence over that of the base levels.
    const int ownResult = readLevel(context, value, table, messages, options, ownerId);
    const int result = ownResult != eOk ? ownResult : baseResult;
    // A failed read leaves these three as they were, although members read before the failure keep
    // their new values.
    if (result == eOk) {
        setLoaded(options->partialLoad == 1);
        folder = context.getFolder();
        storageMode = context.getStorageMode();
    }
    return result;
}

// Reads a single level, without base levels, the check for unknown members or a change of the
// loaded state. The id is copied, so it stays fixed throughout.
int LumarekObject::readProperties(LoadContext& context, const Json::Value& json, const PropertyTable& level,
                                  MessageLog* messages, const LoadOptions* options)
{
    const auto* unique = dynamic_cast<const LumarekUniqueObject*>(this);
    const LumarekUniqueId ownerId = unique != nullptr ? unique->getId() : LumarekUniqueId::Undefined();
    return readLevel(context, json, level, messages, options, ownerId);
}

// Reads one table level: chooses where the attributes are, guards against endless or too deep
// relationships, then reads entry by entry up to the first failure. Exceptions of the JSON library
// end here as eErrorSyntax.
int LumarekObject::readLevel(LoadContext& context, const Json::Value& json, const PropertyTable& level,
                             MessageLog* messages, const LoadOptions* options, const LumarekUniqueId& liveOwnerId)
{
    // A level that reads "Id" changes the id the reference names: it works with the id it started with.
    std::optional<LumarekUniqueId> startId;
    if (readsId(level)) {
        startId.emplace(liveOwnerId);
    }
    const LumarekUniqueId& ownerId = startId ? *startId : liveOwnerId;
    const std::string& idText = ownerId.toString();
    if (level.entries == nullptr) {
        return eOk;
    }
    try {
        // Null is accepted as an object without members, so each entry then counts as absent.
        if (!json.isObject() && !json.isNull()) {
            return reportMessage(messages, eErrorSyntax, MessageTexts::malformedJson(idText, "not an object").c_str());
        }
        // While the id is undefined the JSON itself is searched. A new object therefore takes "id"
        // from the top level in its "Id" level; the next level starts with that id and looks into
        // "attributes". An object without "attributes" is searched directly as well.
        const Json::Value* attributes = ownerId.isUndefined() ? nullptr : memberOf(json, "attributes");
        const Json::Value& source = attributes != nullptr ? *attributes : json;
        if (!source.isObject() && !source.isNull()) {
            return reportMessage(messages, eErrorSyntax,
                                 MessageTexts::malformedJson(idText, "\"attributes\" is not an object").c_str());
        }
        // Following this object's relationships again from inside them would never end.
        const bool followsRelationships = !ownerId.isUndefined() && hasRelatedMembers(level)
            && !context.getRelationships(ownerId).isNull();
        // If A relates to B and B back to A, A is still on the path while B is read. The second A
        // gets its id, reaches a level with relationships and is stopped here.
        if (followsRelationships && context.isOnLoadPath(idText)) {
            return reportMessage(messages, eErrorRelationshipCycle, MessageTexts::relationshipCycle(idText).c_str());
        }
        // Tested before the object joins the path. Levels that follow no relationships do not
        // count towards the depth.
        if (followsRelationships && context.isLoadPathFull()) {
            return reportMessage(messages, eErrorSyntax, MessageTexts::relationshipsTooDeep(idText).c_str());
        }
        // Optional, so that only a level that follows relationships puts the object on the path.
        // The guard ends with the level, also on an exception; otherwise the object's next level,
        // or a sibling naming the same object, would look like a cycle.
        std::optional<LoadPathGuard> onPath;
        if (followsRelationships) {
            onPath.emplace(context, idText);
        }

        PropertyReader reader(*this, context, json, source, ownerId, messages, options, followsRelationships);
        for (const PropertyDescriptor* d = level.entries; d->kind != ePropertyEnd; ++d) {
            const int code = reader.read(*d);
            if (code != eOk) {
                // The remaining entries of the level are not read. When a related object fails,
                // its owner's level fails too and adds a line, so the messages trace the way from
                // the inner property outwards.
                return reportMessage(messages, code, MessageTexts::propertyError(idText, d->name).c_str());
            }
        }
        return eOk;
    } catch (const Json::Exception& error) {
        return reportMessage(messages, eErrorSyntax, MessageTexts::malformedJson(idText, error.what()).c_str());
    }
}

// Fills this member from the owner's relationships: finds the entry, takes the id in its "data",
// fetches that object's JSON and reads it into this. A missing entry, or "data" without "id" or
// "type", is no error and leaves the member alone.
int LumarekObject::readRelationship(LoadContext& context, const PropertyDescriptor& property,
                                    const LumarekUniqueId& ownerId, MessageLog* messages, const LoadOptions* options)
{
    const Json::Value& relationships = context.getRelationships(ownerId);
    if (relationships.isNull()) {
        return eOk;
    }
    try {
        const std::string& key = descriptorFacts(property).lowerName;
        // Relationship keys are looked up in lower case, whatever the case in the table. The kind
        // is tested first because find throws for other values.
        const Json::Value* member =
            relationships.isObject() ? relationships.find(key.data(), key.data() + key.size()) : nullptr;
        if (member == nullptr) {
            return eOk;
        }
        const Json::Value* dataMember = memberOf(*member, "data");
        // An array names several objects and is passed over here. A null "data" gets past this
        // test and ends at the missing "id" below.
        if (dataMember == nullptr || dataMember->isArray()) {
            return eOk;
        }
        const Json::Value& data = *dataMember;
        const Json::Value* idMember = memberOf(data, "id");
        if (idMember == nullptr || memberOf(data, "type") == nullptr) {
            return eOk;
        }
        const Json::Value& idValue = *idMember;
        // An array or object has no asString, so it is written out as JSON just to be quoted in
        // the message; the next test then refuses it.
        const std::string idText = isScalar(idValue) ? idValue.asString() : idValue.toStyledString();
        if (!isScalar(idValue) || !isValidId(idText, true, true)) {
            return reportMessage(messages, eErrorInvalidObjectId, MessageTexts::invalidObjectId(idText).c_str());
        }
        // Counted before the look-up and once per mention, so an object named along two paths
        // counts twice. This bounds a small project whose objects refer to each other in many
        // combinations.
        if (!context.countMade()) {
            return reportMessage(messages, eErrorLoadTooLarge, MessageTexts::loadTooLarge(idText, context.madeBound()).c_str());
        }
        LumarekUniqueId relatedId = LumarekUniqueId::Undefined();
        relatedId.assign(idText);
        const Json::Value* related = nullptr;
        const int code = context.findObjectJson(relatedId, related);
        if (code != eOk) {
            return reportMessage(messages, code, MessageTexts::cannotGetObject(idText).c_str());
        }
        // A virtual call: for a LumarekUniqueObject it goes through that class's read, which can
        // lead back here for the related object's own relationships.
        return read(context, LumarekJson::viewOf(*related), messages, options);
    } catch (const Json::Exception& error) {
        return reportMessage(messages, eErrorSyntax, MessageTexts::malformedJson(ownerId.toString(), error.what()).c_str());
    }
}

// Compares the keys of the stored JSON with the names the class knows. Whatever is unknown is kept
// with the object and reported in one information message, and the load goes on. A failure is
// returned if the JSON cannot be found or collecting the related objects goes over the budget.
int LumarekObject::checkForwardMembers(LoadContext& context, const LumarekUniqueId& id, MessageLog* messages)
{
    const Json::Value* cached = nullptr;
    const int code = context.findObjectJson(id, cached);
    // The check runs before "Id" is read: its messages name the id being checked.
    const ObjectRef subject{id.toString(), getTypeName()};
    if (code != eOk) {
        return messages->addMessage(code, MessageTexts::cannotLoad(id.toString()).c_str(), subject);
    }
    const Json::Value& json = *cached;
    const Json::Value* attributesMember = memberOf(json, "attributes");
    // Without an "attributes" object the relationships are not examined either.
    if (attributesMember == nullptr || !attributesMember->isObject()) {
        return eOk;
    }
    const Json::Value& attributes = *attributesMember;
    // What getRelationships gives, taken from the JSON already at hand.
    static const Json::Value noRelationships;
    const Json::Value* relationshipsMember = memberOf(json, "relationships");
    const Json::Value& relationships = relationshipsMember != nullptr ? *relationshipsMember : noRelationships;
    // The class's names are looked up in its own set where they are what getPropertyNames gives.
    const KnownNames& classNames = knownNamesOf(*this, getPropertyTable());
    // Empty for most classes, where the set is enough. Otherwise these names are compared with
    // lower-cased keys, so the class has to give them in lower case.
    const std::vector<std::string> known = classNames.followsTable() ? std::vector<std::string>() : getPropertyNames();

    // The attributes' keys but "ExternalData", then the relationships' keys, walked in place. Most
    // keys are known: they are looked at without a text of their own, and lower-cased into one only
    // when they hold a capital. The kept attributes are not copied: the whole JSON is kept below.
    std::vector<std::string_view> keptAttributes;
    // Stays null until something is kept; the tests for null below rely on that.
    Json::Value keptRelationships;
    std::string lowered;
    std::string_view lower;
    // Besides answering, this sets lower to the lower-cased key, which the relationship loop uses
    // afterwards. The view points either into the JSON or into lowered, so it holds until the next
    // call. "MeshSize" has capitals and becomes "meshsize" in lowered; "mesh" is viewed in place.
    const auto isKnown = [&](const char* begin, const char* end) {
        const auto isCapital = [](char c) { return c >= 'A' && c <= 'Z'; };
        if (std::any_of(begin, end, isCapital)) {
            lowered.assign(begin, end);
            for (char& c : lowered) {
                if (isCapital(c)) {
                    c = static_cast<char>(c - 'A' + 'a');
                }
            }
            lower = lowered;
        } else {
            lower = std::string_view(begin, static_cast<std::size_t>(end - begin));
        }
        return classNames.has(lower) || std::find(known.begin(), known.end(), lower) != known.end();
    };
    // An array and not a pointer, because sizeof has to give its length: 13 with the closing NUL,
    // so 12 characters are compared.
    static const char externalData[] = "ExternalData";
    for (auto member = attributes.begin(), last = attributes.end(); member != last; ++member) {
        const char* end = nullptr;
        // The key is taken with its end and not as a C string, so a NUL inside a key does not
        // shorten it and no copy is made.
        const char* begin = member.memberName(&end);
        const std::size_t size = static_cast<std::size_t>(end - begin);
        // "ExternalData" is skipped in exactly this spelling;
        // LumarekUniqueObject::readExternalData reads it.
        if ((size == sizeof externalData - 1 && std::memcmp(begin, externalData, size) == 0) || isKnown(begin, end)) {
            continue;
        }
        // In key order, each once: the attributes' own order.
        keptAttributes.emplace_back(begin, size);
    }
    if (relationships.isObject() && !relationships.empty()) {
        for (auto member = relationships.begin(), last = relationships.end(); member != last; ++member) {
            const char* end = nullptr;
            const char* begin = member.memberName(&end);
            if (isKnown(begin, end)) {
                continue;
            }
            const std::string name(begin, end);
            // Copied because lower may point into lowered, a buffer that the next isKnown call
            // overwrites.
            const std::string lowerName(lower);
            if (attributes.isMember(name)) {
                // Only an "ExternalData" is not among them yet.
                const std::string_view kept(begin, static_cast<std::size_t>(end - begin));
                // The binary search works because the JSON library and string_view both order keys
                // by bytes. Inserting at the place found keeps the list sorted for the next
                // search.
                const auto place = std::lower_bound(keptAttributes.begin(), keptAttributes.end(), kept);
                if (place == keptAttributes.end() || *place != kept) {
                    keptAttributes.insert(place, kept);
                }
            } else if (relationships.isMember(lowerName)) {
                // The relationship is looked up and kept under its lower-cased name. Its type is
                // brought to the form of the list first: "SV.Bool" becomes "svbool" and is
                // dropped.
                if (!isIgnoredRelationshipType(toLowerCase(withoutDots(relatedType(relationships[lowerName]))))) {
                    keptRelationships[lowerName] = relationships[lowerName];
                }
            }
        }
    }
    // With nothing unknown the object gets no forward data and no message.
    if (keptAttributes.empty() && keptRelationships.isNull()) {
        return eOk;
    }
    setForwardData(context.keepJson(json, nullptr, this));
    setForwardRelationships(LumarekJson(keptRelationships));
    setForwardObjects(collectForwardRelatedObjects(*this, context, LumarekJson(keptRelationships)));
    // Asked after collecting, since the related objects are made in that call and it gives no code
    // here.
    if (context.isOverBudget()) {
        return messages->addMessage(eErrorLoadTooLarge,
                                    MessageTexts::loadTooLarge(id.toString(), context.madeBound()).c_str(), subject);
    }

    // The keys of the kept values, each once, in key order: the attributes, then the relationships.
    std::vector<std::string_view>& names = keptAttributes;
    // The views added to names point into these strings, so the list must live until the message
    // is built.
    const std::vector<std::string> keys =
        keptRelationships.isNull() ? std::vector<std::string>() : keptRelationships.getMemberNames();
    names.insert(names.end(), keys.begin(), keys.end());
    // Unknown "Foo" in the attributes and "bar" in the relationships are listed as "Foo, bar". The
    // code is informational, so the result stays eOk.
    messages->addMessage(eInfoUnknownData,
                         MessageTexts::unknownPropertiesNamed(memberText(json, "type"), names, id.toString()).c_str(),
                         subject);
    return eOk;
}

// Wraps the table-driven read so that standard exceptions become codes, then fills what the table
// does not cover. That second part runs only after success; a failed read leaves external data and
// flags as they were.
int LumarekUniqueObject::read(LoadContext& context, const LumarekJson& json, MessageLog* messages,
                              const LoadOptions* options)
{
    int code = eOk;
    try {
        code = LumarekObject::read(context, json, messages, options);
    } catch (const Json::Exception& error) {
        // Json::Exception is itself a std::exception, so its handler has to come first to keep the
        // syntax code.
        code = reportMessage(messages, eErrorSyntax, MessageTexts::malformedJson(id.toString(), error.what()).c_str());
    } catch (const std::exception& error) {
        // Takes the rest, such as memory running out. The id quoted is the one the object has at
        // this moment, which may be from before "Id" was read.
        code = reportMessage(messages, eErrorReadFailed, MessageTexts::readFailed(id.toString(), error.what()).c_str());
    }
    if (code != eOk) {
        return code;
    }
    readExternalData(json);
    hasExtraRelationshipFiles = false;
    // The flag belongs to the context and is copied, so the object still knows it after the load.
    convertedOnLoad = context.converted;
    return eOk;
}

// Replaces externalData with the groups under "attributes", "ExternalData": group name, then key,
// then text. Each path returns eOk; missing or unsuitable parts are passed over.
int LumarekUniqueObject::readExternalData(const LumarekJson& json)
{
    // Cleared before anything is tested, so reading again without "ExternalData" removes the old
    // groups.
    externalData.clear();
    const Json::Value& value = json.value();
    if (!value.isObject() || !value.isMember("attributes")) {
        return eOk;
    }
    const Json::Value& attributes = value["attributes"];
    if (!attributes.isObject() || !attributes.isMember("ExternalData") || !attributes["ExternalData"].isObject()) {
        return eOk;
    }
    const Json::Value& groups = attributes["ExternalData"];
    for (const std::string& group : groups.getMemberNames()) {
        const Json::Value& entries = groups[group];
        if (!entries.isObject()) {
            continue;
        }
        // Creates the group before its entries are looked at, so a group with no usable value
        // remains as an empty one.
        auto& texts = externalData[group];
        for (const std::string& key : entries.getMemberNames()) {
            // Only values with a text of their own; anything else would make the JSON library throw.
            if (isScalar(entries[key])) {
                texts[key] = entries[key].asString();
            }
        }
    }
    return eOk;
}

// Takes the persistence from "datafileattributes", then treats two cases apart: a data file (an
// ExternalBase) stops there, any other object goes on to the full read.
int LumarekUniqueFileObject::read(LoadContext& context, const LumarekJson& json, MessageLog* messages,
                                  const LoadOptions* options)
{
    const bool dataFile = dynamic_cast<const ExternalBase*>(this) != nullptr;
    const Json::Value* source = &json.value();
    // A data file uses the JSON stored under its own id and not the one passed in, so the id must
    // be set by now. If it is not found, source becomes null and the persistence stays as it was.
    if (dataFile && context.findObjectJson(id, source) != eOk) {
        source = nullptr;
    }
    if (source != nullptr && source->isObject() && source->isMember("datafileattributes")) {
        const std::string text = memberText((*source)["datafileattributes"], "Persistence");
        // Matched exactly; another text or none leaves the persistence unchanged.
        if (text == "Persistent") {
            persistence.value = PersistenceType::ePersistent;
        } else if (text == "Transient") {
            persistence.value = PersistenceType::eTransient;
        }
    }
    if (dataFile) {
        return eOk;
    }
    return LumarekUniqueObject::read(context, json, messages, options);
}

} // namespace LumarekDataModel
