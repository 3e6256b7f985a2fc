#pragma once

#include <string>
#include <vector>

namespace Ks {

// The host's add-in interface: every add-in object the host loads derives from it.
class IAddIn {
public:
    virtual ~IAddIn() = default;
    virtual std::string toString() const { return "IAddIn"; }
    // Hooks the host calls when it loads and unloads add-ins.
    virtual void onAddInLoaded() = 0;
    virtual void onAddInUnloading() = 0;
};

// Base of the server-side add-ins; adds the host's interface queries.
class IServerAddIn : public IAddIn {
public:
    virtual std::string getInterfaceId() const;
    virtual void* queryInterface(const std::string& interfaceId);
    virtual bool isSameOrDerivedFrom(const std::string& interfaceId) const;
    virtual std::vector<std::string> getInterfaces() const;
};

} // namespace Ks
