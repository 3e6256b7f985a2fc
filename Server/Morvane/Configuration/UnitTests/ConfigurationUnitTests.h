#pragma once

#include "platform/base/UnitTest.h"

namespace Ka::Morvane {

// Checks the add-in's manifest against the host's add-in schema, both found below the core add-in
// directory.
class TestmorvaneAddInConfigureUnitTests : public Ks::UnitTest
{
public:
    TestmorvaneAddInConfigureUnitTests();
    ~TestmorvaneAddInConfigureUnitTests() override;

    void run() override;
};

} // namespace Ka::Morvane
