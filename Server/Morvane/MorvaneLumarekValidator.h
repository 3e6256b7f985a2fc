#pragma once

#include <string>

#include "Server/Morvane/MorvaneExport.h"
#include "platform/base/Status.h"
#include "platform/base/TextCommandMgr.h"
#include "platform/test/TestValidator.h"
#include "platform/test/ValidationDef.h"

namespace Ka::MorvaneValidation {

// The validator's type name, also the validation's name. A constant, so that static objects of any
// translation unit may use it while the library loads.
inline constexpr const wchar_t* kMorvaneLumarekValidatorName = L"MorvaneLumarekValidator";

// Generates a project folder with the host's text command "Morvane.SaveLumarekData" and compares
// two project folders with the writer library's folder comparison.
class MORVANE_EXPORT MorvaneLumarekValidator : public Ks::Test::TestValidator
{
public:
    explicit MorvaneLumarekValidator(const std::wstring& name);
    MorvaneLumarekValidator(const MorvaneLumarekValidator& other) = default;
    MorvaneLumarekValidator& operator=(const MorvaneLumarekValidator& other) = default;
    ~MorvaneLumarekValidator() override;

private:
    void onGenerateResult(Ks::Test::TestContext* context, const std::wstring& outputFolder,
                          Ks::Status& status) const override;
    void onCompare(Ks::Test::TestContext* context, const std::wstring& first, const std::wstring& second,
                   Ks::Status& status) const override;
};

// The validation's command: validates with a validator named by the first parameter (empty without one).
MORVANE_EXPORT void validationCommand(const Ks::TextCommandParameters& parameters, Ks::Status& status);

// The validation's one parameter and the validation itself, as built at load.
Ks::Test::Validation::ParamDef makeValidatorParamDef();

} // namespace Ka::MorvaneValidation
