// The table-driven save: the write slots, the file decision and the property walk.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>
#include <type_traits>

#include "datamodel/core/BinarySerializer.h"
#include "datamodel/core/DescriptorFacts.h"
#include "datamodel/core/ExternalBase.h"
#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/LoadContext.h"
#include "datamodel/core/LumarekDateTime.h"
#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/LumarekObjectVisitor.h"
#include "datamodel/core/LumarekUniqueFileObject.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/LumarekVersion.h"
#include "datamodel/core/MessageTexts.h"
#include "datamodel/core/PropertyAccess.h"
#include "datamodel/core/PropertyKinds.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/SaveContext.h"
#include "datamodel/core/SaveMemo.h"
#include "datamodel/core/StackRoom.h"
#include "datamodel/core/ValueConversions.h"
#include "datamodel/enums/LumarekEnum.h"

namespace LumarekDataModel {

namespace {

bool isEmptyJson(const LumarekJson& json)
{
    const Json::Value& value = json.value();
    return value.isNull() || ((value.isArray() || value.isObject()) && value.empty());
}

template <typename T>
bool equalsIntegerDefault(const LumarekObject& object, const PropertyDescriptor& d, const DescriptorFacts& facts)
{
    return facts.defaultIsNumber && static_cast<std::int64_t>(propertyMember<T>(object, d)) == facts.signedDefault;
}

template <typename T>
bool equalsRealDefault(const LumarekObject& object, const PropertyDescriptor& d, const DescriptorFacts& facts)
{
    if (!facts.defaultIsNumber) {
        return false;
    }
    const double value = static_cast<double>(propertyMember<T>(object, d));
    const double fallback = facts.realDefault;
    return value == fallback || (std::isnan(value) && std::isnan(fallback));
}

bool equalsIdDefault(const LumarekObject& object, const PropertyDescriptor& d, const DescriptorFacts& facts)
{
    const std::string& text = facts.defaultText;
    const LumarekUniqueId& member = propertyMember<LumarekUniqueId>(object, d);
    if (text == "LumarekUniqueId::Undefined()") {
        return member == LumarekUniqueId::Undefined();
    }
    return isValidId(text, true, true) && member.toString() == text;
}

// Whether the member holds its descriptor's default, so that the entry is left out. Kinds without
// a default comparison never count as holding it; nor does a default text that is no number.
bool equalsDefault(const LumarekObject& object, const PropertyDescriptor& d, const DescriptorFacts& facts)
{
    const std::string& text = facts.defaultText;
    return visitKind(d.kind, [&](auto tag) -> bool {
        using T = typename decltype(tag)::type;
        constexpr EJsonFamily family = decltype(tag)::family;
        if constexpr (std::is_same<T, std::string>::value) {
            return propertyMember<std::string>(object, d) == text;
        } else if constexpr (std::is_same<T, LumarekEnum>::value) {
            return propertyMember<LumarekEnum>(object, d).toString(true) == text;
        } else if constexpr (family == EJsonFamily::eBool) {
            return propertyMember<bool>(object, d) == (text == "true");
        } else if constexpr (family == EJsonFamily::eUnsigned) {
            if constexpr (sizeof(T) == sizeof(std::uint64_t)) {
                return facts.defaultIsNumber && propertyMember<T>(object, d) == facts.unsignedDefault;
            } else {
                return equalsIntegerDefault<T>(object, d, facts);
            }
        } else if constexpr (family == EJsonFamily::eSigned) {
            return equalsIntegerDefault<T>(object, d, facts);
        } else if constexpr (family == EJsonFamily::eReal) {
            return equalsRealDefault<T>(object, d, facts);
        } else if constexpr (std::is_same<T, LumarekUniqueId>::value) {
            return equalsIdDefault(object, d, facts);
        } else {
            return false;
        }
    });
}

bool isNewer(const LumarekVersion& a, const LumarekVersion& b)
{
    if (a.major != b.major) {
        return a.major > b.major;
    }
    if (a.minor != b.minor) {
        return a.minor > b.minor;
    }
    return a.patch > b.patch;
}

std::string versionText(LumarekVersion& member)
{
    const LumarekVersion library;
    const std::string chosen = isNewer(member, library) ? member.text : library.text;
    if (parseVersion(member, chosen)) {
        member.text = chosen;
    }
    return chosen;
}

// Collects the objects an object's visitChildren reaches directly: embedded objects and containers,
// or a container's elements. Data-file members are not objects that nest.
class DirectChildren : public LumarekObjectVisitor {
public:
    std::vector<LumarekObject*> found;

    void visitObject(LumarekObject& object, VisitPath&) override { found.push_back(&object); }
    void visitUniqueObject(LumarekUniqueObject&, VisitPath&) override {}
    void visitExternalSerializer(ExternalSerializer&, VisitPath&) override {}
    void visitBinarySerializer(BinarySerializer&, VisitPath&) override {}
    void visitExternalFile(ExternalFile&, VisitPath&) override {}
    bool isDone() override { return true; }
};

// How many unique objects nest in one another at most from root down, root included, counted up
// to one beyond limit. A stack of its own: the depth measured is the one a recursive walk would
// not survive. Objects that hold one another in memory nest without end and give limit + 1.
std::size_t uniqueNestingDepth(LumarekObject& root, std::size_t limit)
{
    struct Frame {
        bool unique;
        std::vector<LumarekObject*> children;
        std::size_t next;
    };
    DirectChildren collector;
    VisitPath path;
    std::vector<Frame> stack;
    std::size_t depth = 0;
    std::size_t deepest = 0;
    const auto enter = [&](LumarekObject& object) {
        const bool unique = dynamic_cast<LumarekUniqueObject*>(&object) != nullptr;
        depth += unique ? 1 : 0;
        deepest = std::max(deepest, depth);
        collector.found.clear();
        object.visitChildren(collector, path);
        stack.push_back(Frame{unique, collector.found, 0});
    };
    enter(root);
    while (!stack.empty() && deepest <= limit) {
        Frame& frame = stack.back();
        if (frame.next == frame.children.size()) {
            depth -= frame.unique ? 1 : 0;
            stack.pop_back();
            continue;
        }
        enter(*frame.children[frame.next++]);
    }
    return deepest;
}

// Keeps a unique object's write counted as nested for the lifetime of the guard.
class WriteNestingGuard {
public:
    explicit WriteNestingGuard(SaveContext& context) : context_(context) { ++context_.writeNesting; }
    ~WriteNestingGuard() { --context_.writeNesting; }
    WriteNestingGuard(const WriteNestingGuard&) = delete;
    WriteNestingGuard& operator=(const WriteNestingGuard&) = delete;

private:
    SaveContext& context_;
};

// The writer slot of one value; a kind of a value family without a slot here fails to compile.
template <class Tag, typename T = typename Tag::type>
void writeValue(Tag, SaveContext& context, const LumarekUniqueId& objectId, const std::string& name, T& member)
{
    constexpr EJsonFamily family = Tag::family;
    if constexpr (std::is_same<T, std::string>::value) {
        context.writeString(objectId, name, member);
    } else if constexpr (std::is_same<T, LumarekEnum>::value) {
        context.writeEnum(objectId, name, member);
    } else if constexpr (family == EJsonFamily::eBool) {
        context.writeBool(objectId, name, member);
    } else if constexpr (family == EJsonFamily::eSigned) {
        context.writeInteger(objectId, name, member);
    } else if constexpr (family == EJsonFamily::eUnsigned) {
        context.writeUnsigned(objectId, name, member);
    } else if constexpr (std::is_same<T, float>::value) {
        context.writeFloat(objectId, name, member);
    } else if constexpr (std::is_same<T, double>::value) {
        context.writeDouble(objectId, name, member);
    } else if constexpr (std::is_same<T, LumarekJson>::value) {
        context.writeJson(objectId, name, member);
    } else if constexpr (std::is_same<T, LumarekUniqueId>::value) {
        context.writeString(objectId, name, member.toString());
    } else if constexpr (std::is_same<T, LumarekVersion>::value) {
        context.writeString(objectId, name, versionText(member));
    } else if constexpr (std::is_same<T, LumarekDateTime>::value) {
        // A value read from a file with fields out of their ranges cannot be written back.
        if (!member.isSet() || !isFormattableDateTime(member)) {
            member = currentUtcDateTime();
        }
        context.writeString(objectId, name, formatDateTime(member));
    } else {
        static_assert(unhandledKind<Tag>, "no writer slot for this property kind");
    }
}

} // namespace

int LumarekObject::write(const PropertyDescriptor& /*descriptor*/, SaveContext& context, MessageLog* messages,
                         int /*indentLevel*/, std::uint32_t /*saveFlags*/, const LumarekUniqueId& /*ownerId*/,
                         const std::uint8_t* /*dataFileFlag*/)
{
    if (state == ePartiallyLoaded) {
        return reportMessage(messages, eErrorProjectNotFullyLoaded, MessageTexts::projectNotFullyLoaded().c_str());
    }
    context.savedStates.remember(*this, context.getFolder());
    setSaved();
    folder = context.getFolder();
    setStorageMode(context.getStorageMode());
    return eOk;
}

int LumarekObject::writeProperties(SaveContext& context, const PropertyTable& table, MessageLog* messages,
                                   const int* indentLevel, std::uint32_t saveFlags, const std::uint8_t* dataFileFlag)
{
    const auto* unique = dynamic_cast<const LumarekUniqueObject*>(this);
    const LumarekUniqueId& objectId = unique != nullptr ? unique->getId() : LumarekUniqueId::Undefined();
    if (isStackShort()) {
        int code = eOk;
        if (runOnLargeStack([&] { code = writeProperties(context, table, messages, indentLevel, saveFlags, dataFileFlag); })) {
            return code;
        }
        return reportMessage(messages, eErrorCannotSave, MessageTexts::noStackForDeepLevel(objectId.toString()).c_str());
    }
    const int level = indentLevel != nullptr ? *indentLevel : 0;
    return writeLevels(context, table, messages, level, saveFlags, dataFileFlag, objectId);
}

int LumarekObject::writeLevels(SaveContext& context, const PropertyTable& table, MessageLog* messages, int level,
                               std::uint32_t saveFlags, const std::uint8_t* dataFileFlag,
                               const LumarekUniqueId& objectId)
{
    if (table.baseGetter != nullptr) {
        const int code = writeLevels(context, table.baseGetter(), messages, level, saveFlags, dataFileFlag, objectId);
        if (code != eOk) {
            return code;
        }
    }
    if (table.entries == nullptr) {
        return eOk;
    }
    for (const PropertyDescriptor* d = table.entries; d->kind != ePropertyEnd; ++d) {
        const DescriptorFacts& facts = descriptorFacts(*d);
        if (facts.isId) {
            break;
        }
        const std::string& name = facts.name;
        // Left out only when it holds its default: a new object's value is written like any other.
        if (d->hasDefault && equalsDefault(*this, *d, facts)) {
            continue;
        }
        const int memberCode = visitKind(d->kind, [&](auto tag) -> int {
            using T = typename decltype(tag)::type;
            constexpr EJsonFamily family = decltype(tag)::family;
            if constexpr (family == EJsonFamily::eNone) {
                return eOk;
            } else if constexpr (family == EJsonFamily::eObject) {
                LumarekObject& member = propertyMember<LumarekObject>(*this, *d);
                member.writeMemberRelationshipKey(facts.lowerName, context, saveFlags, objectId, messages);
                return member.write(*d, context, messages, level, saveFlags, objectId, dataFileFlag);
            } else if constexpr (std::is_same<T, BinarySerializer>::value) {
                BinarySerializer& member = propertyMember<BinarySerializer>(*this, *d);
                const int code = member.writeDataFile(context, objectId.toString(), dataFileFlag, messages);
                context.writeString(objectId, name, member.dataFileName());
                return code;
            } else if constexpr (family == EJsonFamily::eRelated || family == EJsonFamily::eDataFile) {
                return propertyMember<LumarekObject>(*this, *d)
                    .write(*d, context, messages, level, saveFlags, objectId, dataFileFlag);
            } else {
                writeValue(tag, context, objectId, name, propertyMember<T>(*this, *d));
                return eOk;
            }
        });
        if (memberCode != eOk) {
            return reportMessage(messages, memberCode, MessageTexts::cannotSaveMember(objectId.toString()).c_str());
        }
    }
    return eOk;
}

int LumarekObject::writeMemberRelationship(const std::string& propertyName, SaveContext& context,
                                           std::uint32_t saveFlags, const LumarekUniqueId& ownerId,
                                           MessageLog* messages)
{
    return writeMemberRelationshipKey(toLowerCase(propertyName), context, saveFlags, ownerId, messages);
}

int LumarekObject::writeMemberRelationshipKey(const std::string& key, SaveContext& context, std::uint32_t saveFlags,
                                              const LumarekUniqueId& ownerId, MessageLog* messages)
{
    if (ownerId.isUndefined()) {
        return eOk;
    }
    auto* unique = dynamic_cast<LumarekUniqueObject*>(this);
    if (unique == nullptr) {
        return eOk;
    }
    if (!needsSave(saveFlags)) {
        context.relationshipLeftAsHeld(ownerId, key);
        return eOk;
    }
    const bool incrementalEntry = (saveFlags & eSaveIncremental) != 0 && isNew();
    const std::string typeName = storedTypeName();
    const int code = context.writeRelationship(ownerId, key, typeName, unique->getId(), false, messages, incrementalEntry);
    if (code != eOk || context.getStorageMode() != eFilePerObject) {
        return code;
    }
    // The member stays under its owner: the entry it handed over last, in a save that ended well,
    // is what the folder holds for the key while its id and type stay.
    EntriesFingerprint fingerprint;
    fingerprint.add(ownerId.toString(), key);
    fingerprint.add(unique->getId().toString(), typeName);
    SaveMemoSlot& slot = unique->saveMemo;
    if (slot.get() != nullptr && slot.get()->asMember.matches(fingerprint.value(), context.getFolder())) {
        context.relationshipAsStored(ownerId, key, 1);
    }
    slot.made().asMember.recordWritten(fingerprint.value(), context.getFolder(), context.saveOutcome());
    return eOk;
}

int LumarekUniqueObject::write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages,
                               int indentLevel, std::uint32_t saveFlags, const LumarekUniqueId& ownerId,
                               const std::uint8_t* dataFileFlag)
{
    // Whatever a save writes must load again: nesting the load refuses is refused here, before the
    // first file.
    if (context.writeNesting == 0 && uniqueNestingDepth(*this, LoadContext::kMaxLoadDepth) > LoadContext::kMaxLoadDepth) {
        return reportMessage(messages, eErrorCannotSave, MessageTexts::nestedTooDeeplyToSave(id.toString()).c_str());
    }
    const WriteNestingGuard nesting(context);
    const EStorageMode mode = context.getStorageMode();
    if (!isEmptyJson(forwardData) && mode == eFilePerObject) {
        context.registerForwardDataObject(id);
    }
    if (!isEmptyJson(forwardRelationships) && mode == eFilePerObject) {
        // Keys no member of this version stands for.
        context.relationshipLeftAsHeld(id, std::string());
    }
    if (needsSave(saveFlags) && mode == eSingleFile) {
        context.writtenIds.add(id.toString());
    }
    // A file someone took out of the folder is written again, changed or not: the owners name it.
    // Only a save that hands over every entry can lay it out whole.
    const bool mustWrite = mustWriteFile(saveFlags, context.getFolder(), mode, &context.folderMemo) ||
                           (mode == eFilePerObject && needsSave(saveFlags) && context.heldNoFileOf(id));
    context.beginObjectValues(id, mustWrite);
    const int code = writeProperties(context, getPropertyTable(), messages, &indentLevel, saveFlags, dataFileFlag);
    if (code != eOk) {
        return code;
    }
    if (mustWrite) {
        const int fileCode = context.writeObjectFile(*this, storedTypeName(), messages);
        if (fileCode != eOk) {
            return reportMessage(messages, fileCode, MessageTexts::cannotSerializeObject(id.toString()).c_str());
        }
    }
    return LumarekObject::write(descriptor, context, messages, indentLevel, saveFlags, ownerId, dataFileFlag);
}

bool LumarekUniqueObject::mustWriteFile(std::uint32_t saveFlags, const std::string& targetFolder, EStorageMode mode,
                                        SamePathMemo* memo)
{
    if (mode == eSingleFile || isModified() || isNew() || convertedOnLoad) {
        return true;
    }
    if ((saveFlags & eSaveCheckFolder) != 0) {
        ensureTrailingSeparator(folder, 0);
        if (!isSameFolderText(folder, targetFolder) &&
            !(memo != nullptr ? memo->isSamePath(folder, targetFolder) : isSamePath(folder, targetFolder))) {
            return true;
        }
    }
    return storageMode == eSingleFile && mode == eFilePerObject;
}

int LumarekUniqueFileObject::write(const PropertyDescriptor& descriptor, SaveContext& context, MessageLog* messages,
                                   int indentLevel, std::uint32_t saveFlags, const LumarekUniqueId& ownerId,
                                   const std::uint8_t* dataFileFlag)
{
    std::string text;
    if (persistence.value == PersistenceType::ePersistent) {
        text = "Persistent";
    } else if (persistence.value == PersistenceType::eTransient) {
        text = "Transient";
    } else {
        text = persistence.getUnknownValueText("PersistenceType", persistence.value);
    }
    context.writeDataFileAttribute(id, "Persistence", text);
    if (dynamic_cast<const ExternalBase*>(this) != nullptr) {
        return eOk;
    }
    return LumarekUniqueObject::write(descriptor, context, messages, indentLevel, saveFlags, ownerId, dataFileFlag);
}

} // namespace LumarekDataModel
