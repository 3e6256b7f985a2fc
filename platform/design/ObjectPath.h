#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Ks {

// The path from a design's root to one of its objects, with the client type of the object at its end
// (8 a solid body, 64 a mesh body, in the host's numbering).
class ObjectPath
{
public:
    ObjectPath() = default;
    ObjectPath(std::vector<std::string> segments, std::uint32_t leafClientType)
        : segments_(std::move(segments)), leafClientType_(leafClientType)
    {
    }

    std::uint32_t leafClientType() const { return leafClientType_; }
    const std::vector<std::string>& segments() const { return segments_; }

    bool operator==(const ObjectPath& other) const
    {
        return leafClientType_ == other.leafClientType_ && segments_ == other.segments_;
    }
    bool operator!=(const ObjectPath& other) const { return !(*this == other); }

private:
    std::vector<std::string> segments_;
    std::uint32_t leafClientType_ = 0;
};

} // namespace Ks
