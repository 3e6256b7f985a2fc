/*
 * Reports a reference's construction and each setting of its mark through notifyWriterCall, as
 * call-like text.
 */
#include "ldm/ModelRef.h"

#include "ldm/WriterObserver.h"
#include "platform/base/StringConversion.h"

namespace Ka::Ldm {

ModelRef::ModelRef(const Ks::ObjectPath& path, const std::optional<ZrGePoint2d>& point) : path_(path), point_(point)
{
    notifyWriterCall("ModelRef(" + Ks::ToHString(path.toString()) + (point ? ", point" : "") + ")");
}

void ModelRef::upToDate(bool value)
{
    // Sent before the mark changes, and even when the value stays the same.
    notifyWriterCall(std::string("upToDate(") + (value ? "true" : "false") + ")");
    upToDate_ = value;
}

} // namespace Ka::Ldm
