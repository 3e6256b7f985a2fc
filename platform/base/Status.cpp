/*
 * Flattens a status's errors into one string, oldest first.
 */
#include "platform/base/Status.h"

namespace Ks {

std::string Status::message() const
{
    std::string text;
    for (const std::string& error : errors_) {
        if (!text.empty()) {
            text += "; ";
        }
        text += error;
    }
    return text;
}

} // namespace Ks
