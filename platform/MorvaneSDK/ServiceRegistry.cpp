#include "platform/MorvaneSDK/ServiceRegistry.h"

#include "platform/MorvaneSDK/ServiceEndpoint.h"

#include <map>
#include <mutex>

namespace Ks {
namespace MorvaneSDK {
namespace {

struct Bindings
{
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<ServiceEndpoint>> byHost;
};

Bindings& bindings()
{
    // Never destroyed: an add-in's shutdown among the exit handlers still asks for its service
    // when a poll comes back.
    static Bindings* const instance = new Bindings();
    return *instance;
}

} // namespace

void ServiceRegistry::bind(const std::string& host, std::shared_ptr<ServiceEndpoint> endpoint)
{
    // A replaced endpoint is released after the lock.
    std::shared_ptr<ServiceEndpoint> previous;
    Bindings& all = bindings();
    std::lock_guard<std::mutex> lock(all.mutex);
    auto found = all.byHost.find(host);
    if (found != all.byHost.end()) {
        previous = std::move(found->second);
        all.byHost.erase(found);
    }
    if (endpoint) {
        all.byHost.emplace(host, std::move(endpoint));
    }
}

void ServiceRegistry::unbind(const std::string& host, const ServiceEndpoint* expected)
{
    // The removed endpoint is released after the lock: its destructor may be heavy.
    std::shared_ptr<ServiceEndpoint> removed;
    {
        Bindings& all = bindings();
        std::lock_guard<std::mutex> lock(all.mutex);
        auto found = all.byHost.find(host);
        if (found == all.byHost.end() || (expected != nullptr && found->second.get() != expected)) {
            return;
        }
        removed = std::move(found->second);
        all.byHost.erase(found);
    }
}

std::shared_ptr<ServiceEndpoint> ServiceRegistry::find(const std::string& host)
{
    Bindings& all = bindings();
    std::lock_guard<std::mutex> lock(all.mutex);
    auto found = all.byHost.find(host);
    return found == all.byHost.end() ? nullptr : found->second;
}

} // namespace MorvaneSDK
} // namespace Ks
