#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Ks {

// A document of the host: what a design lives in. It carries the unit system its designs are
// displayed in; the length unit is kept as the symbol the host prints ("mm", "in", ...).
class Asset
{
public:
    explicit Asset(std::wstring lengthUnitSymbol = L"mm") : lengthUnitSymbol_(std::move(lengthUnitSymbol)) {}

    const std::wstring& lengthUnitSymbol() const { return lengthUnitSymbol_; }
    void setLengthUnitSymbol(std::wstring symbol) { lengthUnitSymbol_ = std::move(symbol); }

private:
    std::wstring lengthUnitSymbol_;
};

// The client types of the entities an object path can end on.
enum EClientType : std::uint32_t
{
    eClientComponent = 1,
    eClientBRepBody = 8,
    eClientMeshBody = 64,
};

// Anything of the host's model that a reference or a path can name.
class Entity
{
public:
    Entity(std::wstring name, std::uint32_t clientType) : name_(std::move(name)), clientType_(clientType) {}
    virtual ~Entity() = default;

    const std::wstring& name() const { return name_; }
    std::uint32_t clientType() const { return clientType_; }
    // The document the entity belongs to; null while it belongs to none.
    Asset* asset() const { return asset_.get(); }
    void setAsset(std::shared_ptr<Asset> asset) { asset_ = std::move(asset); }

private:
    std::wstring name_;
    std::uint32_t clientType_;
    std::shared_ptr<Asset> asset_;
};

} // namespace Ks
