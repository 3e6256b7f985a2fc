#pragma once

#include "platform/MorvaneSDK/ServiceEndpoint.h"

#include <memory>
#include <string>

namespace MorvaneTesting {

// Binds a service to a host in the registry for the life of the object.
class ServiceBinding {
public:
    ServiceBinding(std::string host, std::shared_ptr<Ks::MorvaneSDK::ServiceEndpoint> service);
    ~ServiceBinding();
    ServiceBinding(const ServiceBinding&) = delete;
    ServiceBinding& operator=(const ServiceBinding&) = delete;

    const std::string& host() const { return host_; }

private:
    std::string host_;
    std::shared_ptr<Ks::MorvaneSDK::ServiceEndpoint> service_;
};

} // namespace MorvaneTesting
