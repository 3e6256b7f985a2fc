/*
 * Implements the table-driven equality and name listing that data-model objects inherit, along
 * with their load and save state, kept JSON and message reporting. isEqual first requires both
 * objects to answer the same table; isEqualProperties then climbs to the root level and compares
 * downwards, handing each descriptor to isEqualProperty, which goes into embedded objects through
 * their own isEqual. getPropertyNames walks the same chain of tables. The state starts as eNew and
 * changes through setLoaded, setModified and setSaved, and needsSave consults it through isNew.
 */
#include "datamodel/core/LumarekObject.h"

#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "datamodel/core/LumarekDateTime.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/LumarekVersion.h"
#include "datamodel/core/MessageLog.h"
#include "datamodel/core/PropertyAccess.h"
#include "datamodel/core/PropertyKinds.h"
#include "datamodel/core/ValueConversions.h"
#include "datamodel/enums/LumarekEnum.h"

namespace LumarekDataModel {

namespace {

template <typename T>
bool sameValue(const LumarekObject& a, const LumarekObject& b, const PropertyDescriptor& d)
{
    return propertyMember<T>(a, d) == propertyMember<T>(b, d);
}

// With a plain == a NaN differs from itself, so an unchanged copy of an object holding one would
// compare unequal.
template <typename T>
bool sameNumber(const LumarekObject& a, const LumarekObject& b, const PropertyDescriptor& d)
{
    const T x = propertyMember<T>(a, d);
    const T y = propertyMember<T>(b, d);
    return x == y || (std::isnan(x) && std::isnan(y));
}

// A null pointer counts as empty text, which also keeps null away from strcmp.
bool sameText(const char* a, const char* b)
{
    return std::strcmp(a == nullptr ? "" : a, b == nullptr ? "" : b) == 0;
}

bool isEqualProperty(const LumarekObject& a, const LumarekObject& b, const PropertyDescriptor& d, bool ignoreVersions)
{
    // visitKind turns the run-time kind into a type tag, and the if constexpr chain compiles only
    // the comparison that fits it. The first match wins, so BinarySerializer stays ahead of the
    // family tests to keep its own arguments.
    return visitKind(d.kind, [&](auto tag) -> bool {
        using T = typename decltype(tag)::type;
        constexpr EJsonFamily family = decltype(tag)::family;
        if constexpr (std::is_same<T, std::string>::value) {
            // A string property called "Name" never makes two objects differ: "a" against "b"
            // still gives true.
            return sameValue<std::string>(a, b, d) || sameText(d.name, "Name");
        } else if constexpr (std::is_same<T, BinarySerializer>::value) {
            return propertyMember<LumarekObject>(a, d).isEqual(propertyMember<LumarekObject>(b, d), false, false);
        } else if constexpr (family == EJsonFamily::eObject || family == EJsonFamily::eRelated
                             || family == EJsonFamily::eDataFile) {
            return propertyMember<LumarekObject>(a, d).isEqual(propertyMember<LumarekObject>(b, d), ignoreVersions,
                                                               false);
        } else if constexpr (std::is_same<T, LumarekEnum>::value) {
            return sameText(propertyMember<LumarekEnum>(a, d).toString(true),
                            propertyMember<LumarekEnum>(b, d).toString(true));
        } else if constexpr (family == EJsonFamily::eReal) {
            return sameNumber<T>(a, b, d);
        } else if constexpr (family == EJsonFamily::eBool || family == EJsonFamily::eSigned
                             || family == EJsonFamily::eUnsigned || std::is_same<T, LumarekUniqueId>::value) {
            return sameValue<T>(a, b, d);
        } else if constexpr (std::is_same<T, LumarekJson>::value) {
            return propertyMember<LumarekJson>(a, d).value() == propertyMember<LumarekJson>(b, d).value();
        } else if constexpr (std::is_same<T, LumarekVersion>::value) {
            if (ignoreVersions) {
                return true;
            }
            const LumarekVersion& x = propertyMember<LumarekVersion>(a, d);
            const LumarekVersion& y = propertyMember<LumarekVersion>(b, d);
            // The version's text is left out; only the three numbers decide.
            return x.major == y.major && x.minor == y.minor && x.patch == y.patch;
        } else {
            // Date-times and unknown kinds never take part.
            return true;
        }
    });
}

void appendLowerCasedNames(std::vector<std::string>& names, const PropertyDescriptor* entries, bool skipId)
{
    // entries must not be null, since the first kind is read at once; the ePropertyEnd entry stops
    // the walk.
    for (const PropertyDescriptor* d = entries; d->kind != ePropertyEnd; ++d) {
        if (skipId && sameText(d->name, "Id")) {
            continue;
        }
        names.push_back(toLowerCase(d->name));
    }
}

} // namespace

LumarekObject::LumarekObject()
    : state(eNew), hasExtraRelationshipFiles(false), convertedOnLoad(false), storageMode(eFilePerObject)
{
}

// A copy takes over state, folder and the kept forward data as they are, so copying a loaded
// object does not give a new one.
LumarekObject::LumarekObject(const LumarekObject& other) = default;

LumarekObject& LumarekObject::operator=(const LumarekObject& other) = default;

// Pure virtual in the class, yet derived destructors call it, so it needs this body.
LumarekObject::~LumarekObject() = default;

bool LumarekObject::isEqual(const LumarekObject& other, bool ignoreVersions, bool /*compareFileContents*/) const
{
    const PropertyTable table = getPropertyTable();
    // Tables are told apart by the address of their entries, so a derived class that answers its
    // base's table can equal an object of that base.
    if (other.getPropertyTable().entries != table.entries) {
        return false;
    }
    return isEqualProperties(table, other, ignoreVersions);
}

std::string LumarekObject::getFileName(int /*part*/) const { return std::string(); }

const char* LumarekObject::getTypeName() const { return "LumarekObject"; }

bool LumarekObject::isNew() const { return state == eNew; }

bool LumarekObject::isModified() const { return state == eModified; }

bool LumarekObject::needsSave(std::uint32_t saveFlags) const
{
    // With eSaveIncremental alone the masked value equals it and only a new object answers true.
    // Adding eSaveCheckFolder, or passing neither flag, makes the values differ, so every object
    // answers true.
    return isNew() || (saveFlags & (eSaveIncremental | eSaveCheckFolder)) != eSaveIncremental;
}

// A class that does not override this yields null, so callers must be ready for it.
std::shared_ptr<LumarekObject> LumarekObject::clone() const { return nullptr; }

void* LumarekObject::getDataBase() { return this; }

bool LumarekObject::isObjectsArray() const { return false; }

bool LumarekObject::isPtr() const { return false; }

std::vector<std::string> LumarekObject::getPropertyNames() const
{
    std::vector<std::string> names;
    const PropertyTable table = getPropertyTable();
    if (table.entries == nullptr) {
        return names;
    }
    appendLowerCasedNames(names, table.entries, false);
    std::vector<PropertyTable> bases;
    forEachBaseLevel(table, [&bases](const PropertyTable& level) { bases.push_back(level); });
    // The levels are gathered first because they are needed in reverse. For C derived from B
    // derived from A, the names come out as those of C, then A, then B.
    for (auto level = bases.rbegin(); level != bases.rend(); ++level) {
        appendLowerCasedNames(names, level->entries, true);
    }
    return names;
}

PropertyTable LumarekObject::getPropertyTable() const { return getStaticPropertyTable(); }

PropertyTable LumarekObject::getStaticPropertyTable() { return PropertyTable{nullptr, nullptr}; }

bool LumarekObject::isEqualProperties(const PropertyTable& table, const LumarekObject& other, bool ignoreVersions) const
{
    // The recursion runs before this level's own entries and ends at the table without a getter.
    // For a LumarekUniqueObject the root level has no entries and gives true, then "Id" is
    // compared.
    if (table.baseGetter != nullptr && !isEqualProperties(table.baseGetter(), other, ignoreVersions)) {
        return false;
    }
    if (table.entries == nullptr) {
        return true;
    }
    for (const PropertyDescriptor* d = table.entries; d->kind != ePropertyEnd; ++d) {
        if (!isEqualProperty(*this, other, *d, ignoreVersions)) {
            return false;
        }
    }
    return true;
}

void LumarekObject::setLoaded(bool partially) { state = partially ? ePartiallyLoaded : eLoaded; }

void LumarekObject::setModified()
{
    // A new object must stay eNew: as eModified it would lose the answer true that needsSave gives
    // new objects in an incremental save.
    if (state != eNew && state != eModified) {
        state = eModified;
    }
}

void LumarekObject::setSaved() { state = eSaved; }

void LumarekObject::setStorageMode(const EStorageMode& mode)
{
    // Any other value is ignored and the earlier mode stays.
    if (mode == eFilePerObject || mode == eSingleFile) {
        storageMode = mode;
    }
}

void LumarekObject::setForwardData(LumarekJson json) { forwardData = std::move(json); }

void LumarekObject::setForwardRelationships(LumarekJson json) { forwardRelationships = std::move(json); }

void LumarekObject::setForwardObjects(std::vector<LumarekJson> objects) { forwardObjects = std::move(objects); }

int LumarekObject::reportMessage(MessageLog* messages, int code, const char* text, const std::string& typeName)
{
    ObjectRef subject{std::string(), typeName};
    // An object that is not unique has no id to give, so its message keeps an empty objectId and
    // the typeName as passed, even when that is empty.
    if (const auto* unique = dynamic_cast<const LumarekUniqueObject*>(this)) {
        subject.objectId = unique->getId().toString();
        if (typeName.empty()) {
            subject.typeName = getTypeName();
        }
    }
    return messages->addMessage(code, text, std::move(subject));
}

int LumarekObject::reportMessage(MessageLog* messages, int code, const char* text)
{
    return reportMessage(messages, code, text, std::string());
}

} // namespace LumarekDataModel
