#pragma once

#include "platform/MorvaneSDK/Client.h"

#include <optional>
#include <string>
#include <vector>

namespace Ks {
namespace MorvaneSDK {

// Client of the service's model registry.
class Models : public Client {
public:
    // Answer of createModels: the registered model's id; an error text is present on failure.
    struct CreateModelsResponse
    {
        std::string modelId;
        std::optional<std::string> error;
    };

    using Client::Client;

    // Registers the given files as one model of the given type (the add-in sends "ldm").
    CreateModelsResponse createModels(const std::string& modelType, const std::vector<std::wstring>& files) const;
};

} // namespace MorvaneSDK
} // namespace Ks
