#include "platform/MorvaneSDK/Client.h"

#include "platform/MorvaneSDK/ServiceEndpoint.h"
#include "platform/MorvaneSDK/ServiceRegistry.h"
#include "platform/base/MD5.h"

#include <atomic>

namespace Ks {
namespace MorvaneSDK {
namespace {

std::uint64_t nextClientId()
{
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

void cutOut(std::string& text, const std::string& secret)
{
    if (secret.empty()) {
        return;
    }
    static const std::string kMask = "<redacted>";
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + kMask.size())) {
        text.replace(at, secret.size(), kMask);
    }
}

} // namespace

Client::Client(const std::string& clientSettings) : settings_(clientSettings), clientId_(nextClientId()) {}

Client::~Client() = default;

void Client::setCustomHost(const std::string& host) { customHost_ = host; }

std::string Client::host() const { return customHost_.empty() ? std::string(ServiceRegistry::kDefaultHost) : customHost_; }

std::shared_ptr<ServiceEndpoint> Client::resolve(std::string& failure) const
{
    const std::string target = host();
    std::shared_ptr<ServiceEndpoint> endpoint = ServiceRegistry::find(target);
    if (!endpoint) {
        failure = "job service not reachable: no service at host \"" + target + "\"";
    }
    return endpoint;
}

CallerInfo Client::caller() const
{
    CallerInfo info;
    info.clientId = clientId_;
    info.host = host();
    info.customHost = hasCustomHost();
    info.settingsDigest = MD5(settings_).hexdigest();
    return info;
}

void Client::scrubError(std::string& text) const { cutOut(text, settings_); }

void Client::scrubError(std::optional<std::string>& text) const
{
    if (text) {
        cutOut(*text, settings_);
    }
}

} // namespace MorvaneSDK
} // namespace Ks
