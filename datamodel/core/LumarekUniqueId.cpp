#include "datamodel/core/LumarekUniqueId.h"

#include <mutex>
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

LazyUniqueId& LazyUniqueId::operator=(const LazyUniqueId& other)
{
    if (this != &other) {
        *this = other.get();
    }
    return *this;
}

LazyUniqueId& LazyUniqueId::operator=(const LumarekUniqueId& id)
{
    id_ = id;
    made_.store(true, std::memory_order_release);
    return *this;
}

const LumarekUniqueId& LazyUniqueId::make() const
{
    // One lock for every holder: an id is made once per holder, and only when it is looked at.
    static std::mutex making;
    const std::lock_guard<std::mutex> lock(making);
    if (!made_.load(std::memory_order_relaxed)) {
        id_ = LumarekUniqueId();
        made_.store(true, std::memory_order_release);
    }
    return id_;
}

std::string makeRandomId()
{
    return toLowerCase(Ks::OS::createRandomUuid());
}

} // namespace LumarekDataModel
