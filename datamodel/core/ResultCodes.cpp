#include "datamodel/core/ResultCodes.h"

namespace LumarekDataModel {

EMessageSeverity getMessageSeverity(int code)
{
    // Unsigned arithmetic turns each band test into one comparison.
    const auto value = static_cast<std::uint32_t>(code);
    if (value <= 3u) {
        return eInfo;
    }
    if (value - 1000u <= 2u) {
        return eWarning;
    }
    if (value + 10000u <= 33u) {
        return eError;
    }
    return eInfo;
}

} // namespace LumarekDataModel
