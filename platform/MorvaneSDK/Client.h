#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "platform/MorvaneSDK/CallerInfo.h"

namespace Ks {
namespace MorvaneSDK {

class ServiceEndpoint;

// Base of the job-service clients. A client is built from the setting text that the
// host's cloud-browser service supplies (a secret: it is kept inside the client, only a
// digest of it travels with a request, and it is cut out of every error text). Requests
// go to the service bound to the client's host in the ServiceRegistry: the custom host
// when one is set, else ServiceRegistry::kDefaultHost.
class Client {
public:
    explicit Client(const std::string& clientSettings);
    virtual ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // An empty text switches back to the default host.
    void setCustomHost(const std::string& host);
    bool hasCustomHost() const { return !customHost_.empty(); }
    // The registry key this client's requests are routed by.
    std::string host() const;
    // Unique per client object in this process; the service sees it with every request.
    std::uint64_t clientId() const { return clientId_; }

protected:
    // Runs one request against the bound service. An unbound host or an exception out of
    // the service becomes the answer's error text; the setting text never appears in it.
    template <typename Answer, typename Request>
    Answer invoke(Request&& request) const
    {
        Answer answer{};
        std::string failure;
        if (std::shared_ptr<ServiceEndpoint> endpoint = resolve(failure)) {
            try {
                answer = request(*endpoint, caller());
            } catch (const std::exception& e) {
                answer = Answer{};
                failure = std::string("job service call failed: ") + e.what();
            } catch (...) {
                answer = Answer{};
                failure = "job service call failed";
            }
        }
        if (!failure.empty()) {
            assignError(answer.error, failure);
        }
        scrubError(answer.error);
        return answer;
    }

private:
    std::shared_ptr<ServiceEndpoint> resolve(std::string& failure) const;
    CallerInfo caller() const;
    static void assignError(std::string& field, const std::string& text) { field = text; }
    static void assignError(std::optional<std::string>& field, const std::string& text) { field = text; }
    void scrubError(std::string& text) const;
    void scrubError(std::optional<std::string>& text) const;

    std::string settings_;
    std::string customHost_;
    std::uint64_t clientId_;
};

} // namespace MorvaneSDK
} // namespace Ks
