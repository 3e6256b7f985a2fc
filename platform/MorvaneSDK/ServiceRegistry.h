#pragma once

#include <memory>
#include <string>

namespace Ks {
namespace MorvaneSDK {

class ServiceEndpoint;

// Process-wide map from host text to the service that answers for it. Clients look their
// host up for every request; a host with nothing bound answers every request with an error.
class ServiceRegistry {
public:
    // Where a client without a custom host sends its requests.
    static constexpr const char* kDefaultHost = "default";

    // Binds (or rebinds) a host; a null endpoint removes the binding.
    static void bind(const std::string& host, std::shared_ptr<ServiceEndpoint> endpoint);
    // Removes the binding of a host, but only while it still is `expected` (when given), so
    // a scope that bound a service cannot remove a later binding by someone else.
    static void unbind(const std::string& host, const ServiceEndpoint* expected = nullptr);
    static std::shared_ptr<ServiceEndpoint> find(const std::string& host);
};

} // namespace MorvaneSDK
} // namespace Ks
