#include "datamodel/core/LumarekUniqueId.h"

#include <type_traits>

#include "datamodel/core/ValueConversions.h"
#include "platform/os/Uuid.h"

namespace LumarekDataModel {

// The generic property code reaches the id's text through the id's own address.
static_assert(std::is_standard_layout<LumarekUniqueId>::value, "an id must be laid out as its text");
static_assert(sizeof(LumarekUniqueId) == sizeof(std::string), "an id holds its text only");

LumarekUniqueId::LumarekUniqueId() : text_(makeRandomId()) {}

const LumarekUniqueId& LumarekUniqueId::Undefined()
{
    static const LumarekUniqueId undefined{UndefinedTag{}};
    return undefined;
}

bool LumarekUniqueId::assign(const std::string& text)
{
    if (!isValidId(text, true, true)) {
        return false;
    }
    text_ = text;
    return true;
}

std::string makeRandomId()
{
    return toLowerCase(Ks::OS::createRandomUuid());
}

} // namespace LumarekDataModel
