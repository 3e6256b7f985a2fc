// The table-driven save: the write slots, the file decision and the property walk.
#include "datamodel/core/FileUtilities.h"
#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/LumarekUniqueFileObject.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/ResultCodes.h"
#include "datamodel/core/ValueConversions.h"

namespace LumarekDataModel {

// Until the writing engine is in place every save refuses with eErrorCannotSave.

int LumarekObject::write(const PropertyDescriptor& /*descriptor*/, SaveContext& /*context*/, MessageLog* /*messages*/,
                         int /*indentLevel*/, std::uint32_t /*saveFlags*/, const LumarekUniqueId& /*ownerId*/,
                         const std::uint8_t* /*dataFileFlag*/)
{
    return eErrorCannotSave;
}

int LumarekObject::writeProperties(SaveContext& /*context*/, const PropertyTable& /*table*/, MessageLog* /*messages*/,
                                   const int* /*indentLevel*/, std::uint32_t /*saveFlags*/,
                                   const std::uint8_t* /*dataFileFlag*/)
{
    return eErrorCannotSave;
}

int LumarekObject::writeMemberRelationship(const std::string& /*propertyName*/, SaveContext& /*context*/,
                                           std::uint32_t /*saveFlags*/, const LumarekUniqueId& /*ownerId*/,
                                           MessageLog* /*messages*/)
{
    return eErrorCannotSave;
}

int LumarekUniqueObject::write(const PropertyDescriptor& /*descriptor*/, SaveContext& /*context*/,
                               MessageLog* /*messages*/, int /*indentLevel*/, std::uint32_t /*saveFlags*/,
                               const LumarekUniqueId& /*ownerId*/, const std::uint8_t* /*dataFileFlag*/)
{
    return eErrorCannotSave;
}

bool LumarekUniqueObject::mustWriteFile(std::uint32_t saveFlags, const std::string& targetFolder, EStorageMode mode)
{
    if (mode == eSingleFile || isModified() || isNew() || convertedOnLoad) {
        return true;
    }
    if ((saveFlags & eSaveCheckFolder) != 0) {
        ensureTrailingSeparator(folder, 0);
        if (!isSamePath(folder, targetFolder)) {
            return true;
        }
    }
    return storageMode == eSingleFile && mode == eFilePerObject;
}

int LumarekUniqueFileObject::write(const PropertyDescriptor& /*descriptor*/, SaveContext& /*context*/,
                                   MessageLog* /*messages*/, int /*indentLevel*/, std::uint32_t /*saveFlags*/,
                                   const LumarekUniqueId& /*ownerId*/, const std::uint8_t* /*dataFileFlag*/)
{
    return eErrorCannotSave;
}

} // namespace LumarekDataModel
