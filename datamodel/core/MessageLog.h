#pragma once

#include <functional>
#include <vector>

#include "datamodel/core/LumarekMessage.h"

namespace LumarekDataModel {

// The sink into which reading and writing report. Used by one thread at a time; takes no lock.
class MessageLog {
public:
    // Builds the message, shows it to the listener, then files it by the band of its code.
    // Returns the code unchanged. A listener that throws lets the exception out; nothing is filed.
    int addMessage(int code, const char* text, ObjectRef subject);

    std::vector<LumarekMessage> errors;
    std::vector<LumarekMessage> warnings;
    std::vector<LumarekMessage> infos;
    std::function<void(const LumarekMessage&)> listener;
};

} // namespace LumarekDataModel
