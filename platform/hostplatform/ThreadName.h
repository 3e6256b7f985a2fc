#pragma once

#include <string>

namespace Ks::OS {

// Names the calling thread. Linux keeps at most 15 bytes of a thread name, so the system gets the
// name cut at a character boundary within that limit while the full name stays readable here.
void platformThreadSetName(const std::string& name);
// The full name last set on the calling thread, or the system's name when none was set.
std::string platformThreadGetName();
// The name cut as the system is given it.
std::string platformThreadSystemName(const std::string& name);

} // namespace Ks::OS
