#include "platform/cloud/ICloudBrowser.h"

#include <utility>

namespace Ks {

ICloudBrowser& ICloudBrowser::get()
{
    // Never destroyed: an add-in's shutdown among the exit handlers still builds service clients
    // from the settings.
    static ICloudBrowser* const browser = new ICloudBrowser();
    return *browser;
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
