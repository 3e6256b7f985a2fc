#include "Server/Morvane/MorvaneLumarekValidator.h"

#include <boost/format.hpp>

#include "ldm/LumarekDataUtils.h"
#include "platform/base/AppLogMgr.h"
#include "platform/base/StringConversion.h"

namespace Ka::MorvaneValidation {

MorvaneLumarekValidator::MorvaneLumarekValidator(const std::wstring& name)
    : Ks::Test::TestValidator(kMorvaneLumarekValidatorName, name, std::wstring())
{
}

MorvaneLumarekValidator::~MorvaneLumarekValidator() = default;

void MorvaneLumarekValidator::onGenerateResult(Ks::Test::TestContext* context, const std::wstring& outputFolder,
                                               Ks::Status& status) const
{
    (void)context;
    (void)status;
    // The folder travels inside double quotes: a quote of its own would end it early and let the rest
    // of the text become further parameters.
    if (outputFolder.find(L'"') != std::wstring::npos) {
        Ks::AppLogMgr::get().appLog(Ks::eAppLogError, "MorvaneLumarekValidator: refusing output folder with a quote: " +
                                                          Ks::ToHString(outputFolder));
        return;
    }
    const std::wstring command = (boost::wformat(L"Morvane.SaveLumarekData \"%1%\"") % outputFolder).str();
    Ks::TextCommandMgr::get().executeCommand(command, false);
}

void MorvaneLumarekValidator::onCompare(Ks::Test::TestContext* context, const std::wstring& first,
                                        const std::wstring& second, Ks::Status& status) const
{
    const Ka::Ldm::LumarekDataUtils::IgnorePaths ignore =
        Ka::Ldm::LumarekDataUtils::standardLumarekCompareJsonIgnorePaths({});
    Ka::Ldm::LumarekDataUtils::compareLumarekFolders(context, first, second, ignore, status);
}

void validationCommand(const Ks::TextCommandParameters& parameters, Ks::Status& status)
{
    const std::wstring name = parameters.parameters().empty() ? std::wstring() : parameters.parameters()[0];
    const MorvaneLumarekValidator validator(name);
    validator.validate(status);
}

Ks::Test::Validation::ParamDef makeValidatorParamDef()
{
    return Ks::Test::Validation::ParamDef(L"Name", L"Name is used to distinguish between the different instances of validator",
                                          "v0", false);
}

} // namespace Ka::MorvaneValidation
