#pragma once

#include <string>
#include <vector>

#include "Server/Morvane/MorvaneExport.h"
#include "platform/design/Component.h"
#include "platform/design/ObjectPath.h"
#include "platform/design/StrongRef.h"

namespace Ka::Morvane::Utils {

// Writes the design (the component and the chosen bodies) as a data-model project into the folder;
// true when the project was saved.
MORVANE_EXPORT bool saveLumarekDataModel(const std::wstring& folder,
                                         const Ks::StrongRef<Ks::Comp::Component>& component,
                                         const std::vector<Ks::ObjectPath>& bodies);

} // namespace Ka::Morvane::Utils
