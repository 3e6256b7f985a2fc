/*
 * Turns a reported code and text into a message, shows it to the listener and files it by
 * severity.
 */
#include "datamodel/core/MessageLog.h"

#include <utility>

#include "datamodel/core/ResultCodes.h"

namespace LumarekDataModel {

int MessageLog::addMessage(int code, const char* text, ObjectRef subject)
{
    LumarekMessage message(code, text == nullptr ? std::string() : std::string(text),
                           std::move(subject.objectId), std::move(subject.typeName));
    // Must run before the moves below, which would leave the listener an emptied message.
    if (listener) {
        listener(message);
    }
    switch (getMessageSeverity(code)) {
    case eError: errors.push_back(std::move(message)); break;
    case eWarning: warnings.push_back(std::move(message)); break;
    case eInfo: infos.push_back(std::move(message)); break;
    }
    return code;
}

} // namespace LumarekDataModel
