#include "platform/cloud/ICloudBrowser.h"

#include <utility>

namespace Ks {

ICloudBrowser& ICloudBrowser::get()
{
    static ICloudBrowser browser;
    return browser;
}

std::string ICloudBrowser::clientSettings() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return settings_;
}

void ICloudBrowser::setClientSettings(std::string settings)
{
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = std::move(settings);
}

} // namespace Ks
