#include "Server/Morvane/Utils.h"

#include "datamodel/classes/ApplicationData.h"
#include "datamodel/core/MessageLog.h"
#include "platform/ldm/JsonProjectWriter.h"
#include "platform/os/TextEncoding.h"

namespace Ka::Morvane::Utils {

bool saveLumarekDataModel(const std::wstring& folder, const Ks::StrongRef<Ks::Comp::Component>& component,
                          const std::vector<Ks::ObjectPath>& bodies)
{
    (void)component;
    (void)bodies;
    // For now the project holds only its annotations record; the writer creates the folder.
    LumarekDataModel::ApplicationData annotations;
    annotations.setName("com.vantorel.brivon.design.annotations");
    annotations.setApplicationName("com.vantorel.brivon");
    annotations.setVersion("1");
    Ka::Ldm::JsonProjectWriter writer(Ks::OS::wideToUtf8(folder), LumarekDataModel::eFilePerObject, 0);
    LumarekDataModel::MessageLog messages;
    return writer.save(annotations, &messages) == 0;
}

} // namespace Ka::Morvane::Utils
