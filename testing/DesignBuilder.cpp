#include "testing/DesignBuilder.h"

namespace MorvaneTesting {

DesignBuilder::DesignBuilder(std::wstring lengthUnitSymbol, std::wstring componentName)
    : asset_(std::make_shared<Ks::Asset>(std::move(lengthUnitSymbol))),
      component_(std::make_shared<Ks::Comp::Component>(std::move(componentName)))
{
    component_->setAsset(asset_);
}

Ks::ObjectPath DesignBuilder::addBody(const std::wstring& name, std::uint32_t clientType, std::string geometry,
                                      std::string extension)
{
    auto body = std::make_shared<Ks::Comp::Body>(name, clientType, std::move(geometry), std::move(extension));
    body->setAsset(asset_);
    component_->addBody(body);
    return Ks::ObjectPath({component_, body});
}

} // namespace MorvaneTesting
