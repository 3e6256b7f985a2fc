#pragma once

#include <string>

namespace Ks::XMLUtility {

// Whether the XML file is well formed and valid against the XML schema file. False when either file
// cannot be read or parsed.
bool schemaValidator(const std::wstring& xmlFile, const std::wstring& schemaFile);

} // namespace Ks::XMLUtility
