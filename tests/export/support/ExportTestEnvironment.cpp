#include "testing/ManagerEnvironment.h"

namespace {

// zipLDM takes its archive path from the manager's temporary files.
::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new MorvaneTesting::ManagerEnvironment(L"export-tests-user"));

} // namespace
