/*
 * Joins entity names root first; leading entities with empty names leave no separator behind.
 */
#include "platform/client/ObjectPath.h"

namespace Ks {

std::wstring ObjectPath::toString() const
{
    std::wstring text;
    for (const auto& entity : entities_) {
        if (!text.empty()) {
            text += L'/';
        }
        text += entity->name();
    }
    return text;
}

} // namespace Ks
