#include "platform/MorvaneSDK/Models.h"

#include "platform/MorvaneSDK/ServiceEndpoint.h"

namespace Ks {
namespace MorvaneSDK {

Models::CreateModelsResponse Models::createModels(const std::string& modelType,
                                                  const std::vector<std::wstring>& files) const
{
    return invoke<CreateModelsResponse>([&](ServiceEndpoint& service, const CallerInfo& caller) {
        return service.createModels(caller, modelType, files);
    });
}

} // namespace MorvaneSDK
} // namespace Ks
