#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/client/Component.h"
#include "platform/client/ObjectPath.h"
#include "platform/client/StrongRef.h"

namespace MorvaneTesting {

// A small design for export tests and the demo: a component in a document with the given length
// unit symbol, and bodies added to it with their geometry.
class DesignBuilder
{
public:
    explicit DesignBuilder(std::wstring lengthUnitSymbol = L"mm", std::wstring componentName = L"Design");

    // Adds a body of the client type (8 solid, 64 mesh, anything else) and answers its path.
    Ks::ObjectPath addBody(const std::wstring& name, std::uint32_t clientType, std::string geometry,
                           std::string extension);

    Ks::StrongRef<Ks::Comp::Component> component() const { return Ks::StrongRef<Ks::Comp::Component>(component_); }
    const std::shared_ptr<Ks::Asset>& asset() const { return asset_; }

private:
    std::shared_ptr<Ks::Asset> asset_;
    std::shared_ptr<Ks::Comp::Component> component_;
};

} // namespace MorvaneTesting
