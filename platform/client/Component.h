#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/client/Entity.h"
#include "platform/client/ObjectPath.h"

namespace Ks::Comp {

// A body of a design: a solid (boundary representation) or a mesh. Its geometry is what the host's
// exporter gives for it: the bytes of one file and that file's extension.
class Body : public Ks::Entity
{
public:
    Body(std::wstring name, std::uint32_t clientType, std::string geometry, std::string extension)
        : Entity(std::move(name), clientType), geometry_(std::move(geometry)), extension_(std::move(extension))
    {
    }

    const std::string& geometry() const { return geometry_; }
    // Without the dot ("brep", "obj").
    const std::string& geometryExtension() const { return extension_; }

private:
    std::string geometry_;
    std::string extension_;
};

// A design component: an entity that owns bodies.
class Component : public Ks::Entity
{
public:
    explicit Component(std::wstring name) : Entity(std::move(name), Ks::eClientComponent) {}

    const std::vector<std::shared_ptr<Body>>& bodies() const { return bodies_; }
    std::shared_ptr<Body> addBody(std::shared_ptr<Body> body)
    {
        bodies_.push_back(body);
        return body;
    }

private:
    std::vector<std::shared_ptr<Body>> bodies_;
};

} // namespace Ks::Comp
