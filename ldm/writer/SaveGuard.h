#pragma once

#include <exception>
#include <string>

#include "datamodel/core/MessageLog.h"
#include "datamodel/core/ResultCodes.h"

namespace Ka::Ldm::JsonWriting {

// Nothing the target folder or the objects hold may end the caller: what escapes becomes a code.
template <typename Step>
int guarded(LumarekDataModel::MessageLog* messages, Step step)
{
    try {
        return step();
    } catch (const std::exception& error) {
        return messages->addMessage(LumarekDataModel::eErrorCannotSave,
                                    (std::string("Cannot save project: ") + error.what()).c_str(),
                                    LumarekDataModel::ObjectRef{});
    }
}

} // namespace Ka::Ldm::JsonWriting
