#pragma once

#include <string>
#include <vector>

#include "Server/Morvane/MorvaneExport.h"
#include "platform/client/Component.h"
#include "platform/client/ObjectPath.h"
#include "platform/client/StrongRef.h"

namespace Ka::Morvane::Utils {

// Writes the design into a project folder through the project writer: the component, its solid
// bodies (each once) and mesh bodies as study targets, and the annotations record. True when the
// project was saved; false when the folder could not be cleaned or created, or the save failed.
MORVANE_EXPORT bool saveLumarekDataModel(const std::wstring& folder,
                                         const Ks::StrongRef<Ks::Comp::Component>& component,
                                         const std::vector<Ks::ObjectPath>& bodies);

} // namespace Ka::Morvane::Utils
