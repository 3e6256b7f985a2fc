#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace LumarekDataModel {

// The subject of a message: the object's id (empty for objects without one) and its type name.
struct ObjectRef {
    std::string objectId;
    std::string typeName;
};

// One reported message.
class LumarekMessage {
public:
    LumarekMessage() = default;
    LumarekMessage(std::int32_t code, std::string text, std::string objectId, std::string typeName)
        : code(code), text(std::move(text)), objectId(std::move(objectId)), typeName(std::move(typeName))
    {
    }
    LumarekMessage(const LumarekMessage&) = default;
    LumarekMessage& operator=(const LumarekMessage&) = default;
    virtual ~LumarekMessage() = default;

    std::int32_t code = 0;
    std::string text;
    std::string objectId;
    std::string typeName;
};

} // namespace LumarekDataModel
