#pragma once

#include <optional>

#include "platform/client/ObjectPath.h"
#include "platform/geometry/ZrGePoint2d.h"

namespace Ka::Ldm {

// A reference from a study to a body of the written model, optionally at a point of one of its faces.
// A study takes only references marked up to date.
class ModelRef
{
public:
    explicit ModelRef(const Ks::ObjectPath& path, const std::optional<ZrGePoint2d>& point = std::nullopt);

    void upToDate(bool value);
    bool isUpToDate() const { return upToDate_; }
    const Ks::ObjectPath& path() const { return path_; }
    const std::optional<ZrGePoint2d>& point() const { return point_; }

private:
    Ks::ObjectPath path_;
    std::optional<ZrGePoint2d> point_;
    bool upToDate_ = false;
};

} // namespace Ka::Ldm
