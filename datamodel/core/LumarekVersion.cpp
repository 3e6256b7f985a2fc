/*
 * Builds the library's version; the text must repeat the three numbers.
 */
#include "datamodel/core/LumarekVersion.h"

namespace LumarekDataModel {

LumarekVersion::LumarekVersion() : major(14), minor(160), patch(5), text("14.160.5") {}

LumarekVersion getLibraryVersion()
{
    return LumarekVersion();
}

} // namespace LumarekDataModel
