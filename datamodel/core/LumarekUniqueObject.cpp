/*
 * Gives objects their id, file name and one-entry property table, and manages the memo slot they
 * carry between saves. Construction takes its id from initialId, which uses up a PresetId guard's
 * id if one is set on this thread and otherwise makes a random one.
 */
#include "datamodel/core/LumarekUniqueObject.h"

#include "datamodel/core/SaveMemo.h"

namespace LumarekDataModel {

namespace {

// Listed as a string, the id takes part in isEqual, so objects with different ids are unequal.
LUMAREK_PROPERTY_TABLE_BEGIN
const PropertyDescriptor uniqueObjectProperties[] = {
    LUMAREK_PROPERTY("Id", LumarekUniqueObject, id, ePropertyString),
    LUMAREK_PROPERTY_TABLE_CLOSE,
};
LUMAREK_PROPERTY_TABLE_END

thread_local const LumarekUniqueId* presetId = nullptr;

// The preset id once, else a new one.
LumarekUniqueId initialId()
{
    if (presetId == nullptr) {
        return LumarekUniqueId();
    }
    LumarekUniqueId id = *presetId;
    // Cleared at once, so a second object made under the same guard gets its own id.
    presetId = nullptr;
    return id;
}

} // namespace

SaveMemoSlot::SaveMemoSlot() = default;

// The source is ignored on purpose; this also lets the owning object's copy constructor be
// defaulted despite the unique_ptr.
SaveMemoSlot::SaveMemoSlot(const SaveMemoSlot&) {}

SaveMemoSlot& SaveMemoSlot::operator=(const SaveMemoSlot&)
{
    memo_.reset();
    return *this;
}

// Defined here because SaveMemo is only forward-declared in the header, and unique_ptr needs the
// full type to delete it.
SaveMemoSlot::~SaveMemoSlot() = default;

SaveMemo& SaveMemoSlot::made()
{
    if (memo_ == nullptr) {
        memo_ = std::make_unique<SaveMemo>();
    }
    return *memo_;
}

// Keeps the address, not a copy, so the id must outlive its use.
LumarekUniqueObject::PresetId::PresetId(const LumarekUniqueId& id) { presetId = &id; }

LumarekUniqueObject::PresetId::~PresetId() { presetId = nullptr; }

LumarekUniqueObject::LumarekUniqueObject(const char* /*typeName*/) : LumarekObject(), id(initialId()), externalData() {}

LumarekUniqueObject::LumarekUniqueObject(const LumarekUniqueObject& other) = default;

LumarekUniqueObject& LumarekUniqueObject::operator=(const LumarekUniqueObject& other) = default;

LumarekUniqueObject::~LumarekUniqueObject() = default;

std::string LumarekUniqueObject::getFileName(int part) const
{
    if (storageMode == eSingleFile) {
        return "project.json";
    }
    return makeObjectFileName(id, part);
}

const char* LumarekUniqueObject::getTypeName() const
{
    return loadedTypeName.empty() ? "LumarekUniqueObject" : loadedTypeName.c_str();
}

std::shared_ptr<LumarekObject> LumarekUniqueObject::clone() const
{
    // The object and its count block are allocated apart, as for every class.
    return std::shared_ptr<LumarekObject>(new LumarekUniqueObject(*this));
}

PropertyTable LumarekUniqueObject::getPropertyTable() const { return getStaticPropertyTable(); }

PropertyTable LumarekUniqueObject::getStaticPropertyTable()
{
    return PropertyTable{uniqueObjectProperties, &LumarekObject::getStaticPropertyTable};
}

std::string makeObjectFileName(const LumarekUniqueId& id, int part)
{
    // Id "ab" gives "ab.relationships.json" for part 1 and "ab.json" for any other part.
    return id.toString() + (part == 1 ? ".relationships.json" : ".json");
}

} // namespace LumarekDataModel
