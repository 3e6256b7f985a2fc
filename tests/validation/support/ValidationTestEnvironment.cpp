#include "testing/ManagerEnvironment.h"

namespace {

::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new MorvaneTesting::ManagerEnvironment(L"validation-tests-user"));

} // namespace
