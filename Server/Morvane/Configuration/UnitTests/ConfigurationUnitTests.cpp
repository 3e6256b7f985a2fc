/*
 * Validates one XML manifest against one XSD schema by passing both paths to the platform's
 * validator and asserting its result. The constructor only hands the test's names and settings to
 * the base class; the work is in run().
 */
#include "Server/Morvane/Configuration/UnitTests/ConfigurationUnitTests.h"

#include "platform/base/XMLUtility.h"
#include "platform/hostplatform/PathInfo.h"

namespace Ka::Morvane {

TestmorvaneAddInConfigureUnitTests::TestmorvaneAddInConfigureUnitTests()
    : Ks::UnitTest(L"Simulation | Acceptance", "morvaneAddInConfigureUnitTests",
                   "Server/Morvane/Configuration/UnitTests/ConfigurationUnitTests", 0.0, "Windrow", {})
{
}

TestmorvaneAddInConfigureUnitTests::~TestmorvaneAddInConfigureUnitTests() = default;

void TestmorvaneAddInConfigureUnitTests::run()
{
    // The directory is joined without a separator: the host hands it out with its trailing "/".
    const std::wstring core = Ks::PathInfo::coreAddInDirectory(true).generic_wstring();
    // The manifest and the schema lie under different subfolders of the same core directory, so
    // one lookup serves both paths.
    const std::wstring addInSchema = core + L"Quorvex/Server/AddInMgr/Configuration/Schema/AddinSchema.xsd";
    const std::wstring addInConfigure = core + L"Brivon/Server/Morvane/Configuration/KaMorvane10.xml";
    Ks::UnitTest::Assert(Ks::XMLUtility::schemaValidator(addInConfigure, addInSchema),
                         "XMLUtility::schemaValidator(addInConfigure, addInSchema)", __FILE__, __LINE__);
}

} // namespace Ka::Morvane
