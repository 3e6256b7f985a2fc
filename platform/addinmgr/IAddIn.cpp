#include "platform/addinmgr/IAddIn.h"

namespace Ks {

namespace {
const char* const kServerAddInId = "Ks::IServerAddIn";
const char* const kAddInId = "Ks::IAddIn";
} // namespace

std::string IServerAddIn::getInterfaceId() const { return kServerAddInId; }

void* IServerAddIn::queryInterface(const std::string& interfaceId)
{
    return isSameOrDerivedFrom(interfaceId) ? this : nullptr;
}

bool IServerAddIn::isSameOrDerivedFrom(const std::string& interfaceId) const
{
    return interfaceId == kServerAddInId || interfaceId == kAddInId;
}

std::vector<std::string> IServerAddIn::getInterfaces() const { return {kServerAddInId, kAddInId}; }

} // namespace Ks
