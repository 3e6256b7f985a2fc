// The table-driven load: the read slots, the forward-compatibility check and the per-level reader.
#include "datamodel/core/LumarekObject.h"
#include "datamodel/core/LumarekUniqueFileObject.h"
#include "datamodel/core/LumarekUniqueObject.h"
#include "datamodel/core/ResultCodes.h"

namespace LumarekDataModel {

// Until the reading engine is in place every load refuses with eErrorCannotLoad.

int LumarekObject::read(LoadContext& /*context*/, const LumarekJson& /*json*/, MessageLog* /*messages*/,
                        const LoadOptions* /*options*/)
{
    return eErrorCannotLoad;
}

int LumarekObject::readRelationship(LoadContext& /*context*/, const PropertyDescriptor& /*property*/,
                                    const LumarekUniqueId& /*ownerId*/, MessageLog* /*messages*/,
                                    const LoadOptions* /*options*/)
{
    return eErrorCannotLoad;
}

int LumarekObject::checkForwardMembers(LoadContext& /*context*/, const LumarekUniqueId& /*id*/, MessageLog* /*messages*/)
{
    return eErrorCannotLoad;
}

int LumarekObject::readProperties(LoadContext& /*context*/, const Json::Value& /*json*/, const PropertyTable& /*level*/,
                                  MessageLog* /*messages*/, const LoadOptions* /*options*/)
{
    return eErrorCannotLoad;
}

int LumarekUniqueObject::read(LoadContext& /*context*/, const LumarekJson& /*json*/, MessageLog* /*messages*/,
                              const LoadOptions* /*options*/)
{
    return eErrorCannotLoad;
}

int LumarekUniqueObject::readExternalData(const LumarekJson& json)
{
    externalData.clear();
    const Json::Value& value = *json.getValue();
    if (!value.isObject() || !value.isMember("attributes")) {
        return eOk;
    }
    const Json::Value& attributes = value["attributes"];
    if (!attributes.isObject() || !attributes.isMember("ExternalData")) {
        return eOk;
    }
    const Json::Value& groups = attributes["ExternalData"];
    for (const std::string& group : groups.getMemberNames()) {
        auto& entries = externalData[group];
        for (const std::string& key : groups[group].getMemberNames()) {
            entries[key] = groups[group][key].asString();
        }
    }
    return eOk;
}

int LumarekUniqueFileObject::read(LoadContext& /*context*/, const LumarekJson& /*json*/, MessageLog* /*messages*/,
                                  const LoadOptions* /*options*/)
{
    return eErrorCannotLoad;
}

} // namespace LumarekDataModel
