#pragma once

#include <string>

#include <boost/filesystem/path.hpp>

namespace AddInTests {

// Before any test runs, the host's temporary directory is a fresh folder and the user folder id is
// kUserFolderId; the cache folder there already holds one young file (kSeededKey), so the manager
// that the first get() creates finds it.
constexpr const wchar_t* kUserFolderId = L"addin-tests-user";
constexpr const wchar_t* kSeededKey = L"seedJob+seedSolver+eThumbnail+3";
constexpr const char* kSeededBytes = "thumbnail bytes";

boost::filesystem::path environmentTemporaryDirectory();

} // namespace AddInTests
