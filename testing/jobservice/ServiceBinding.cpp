/*
 * Registers a service under a host on construction and unregisters the same pair on destruction.
 */
#include "testing/jobservice/ServiceBinding.h"

#include "platform/MorvaneSDK/ServiceRegistry.h"

namespace MorvaneTesting {

ServiceBinding::ServiceBinding(std::string host, std::shared_ptr<Ks::MorvaneSDK::ServiceEndpoint> service)
    : host_(std::move(host)), service_(std::move(service))
{
    // The parameters are already moved from here, so the members are passed.
    Ks::MorvaneSDK::ServiceRegistry::bind(host_, service_);
}

ServiceBinding::~ServiceBinding() { Ks::MorvaneSDK::ServiceRegistry::unbind(host_, service_.get()); }

} // namespace MorvaneTesting
