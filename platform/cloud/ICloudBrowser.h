#pragma once

#include <mutex>
#include <string>

namespace Ks {

// The host's cloud-browser service. It supplies the setting text that every job-service
// client is built from (credentials among it), so the text is a secret: nothing here
// prints, logs or compares it in the open. The text starts empty; the host (or a test)
// installs it with setClientSettings.
class ICloudBrowser {
public:
    static ICloudBrowser& get();

    // A copy of the current setting text.
    std::string clientSettings() const;
    void setClientSettings(std::string settings);

    ICloudBrowser(const ICloudBrowser&) = delete;
    ICloudBrowser& operator=(const ICloudBrowser&) = delete;

private:
    ICloudBrowser() = default;

    mutable std::mutex mutex_;
    std::string settings_;
};

} // namespace Ks
