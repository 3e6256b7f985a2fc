#include "Server/Morvane/MorvaneAddIn.h"

#include "Server/Morvane/Configuration/UnitTests/ConfigurationUnitTests.h"
#include "Server/Morvane/MorvaneLumarekValidator.h"
#include "Server/Morvane/MorvaneManager.h"
#include "platform/base/Initializer.h"

namespace {

// Built at load in this order: the add-in object, the initializer that lets the host create the
// manager when it chooses, then what the add-in offers the host's test framework.
Ka::Morvane::MorvaneAddIn theAddIn;
Ks::Initializer managerInitializer(&Ka::Morvane::MorvaneManager::get, "MVMgrInitializer", false);
const Ks::Test::Validation::ParamDef validatorNameParam = Ka::MorvaneValidation::makeValidatorParamDef();
const Ks::Test::Validation::ValidationDef lumarekValidation(
    Ka::MorvaneValidation::kMorvaneLumarekValidatorName, L"Morvane", L"Lumarek data validation",
    Ks::Test::Validation::ValidationDef::Command(&Ka::MorvaneValidation::validationCommand), {},
    {validatorNameParam}, &Ks::Test::Validation::ValidationDef::defaultValidationFunc);
Ka::Morvane::TestmorvaneAddInConfigureUnitTests configurationUnitTest;

} // namespace

namespace Ka::Morvane {

std::string MorvaneAddInIdentifier() { return "Morvane"; }

} // namespace Ka::Morvane

extern "C" MORVANE_EXPORT Ks::IServerAddIn* GetIAddIn()
{
    return &theAddIn;
}
