#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/base/Status.h"
#include "platform/base/TextCommandMgr.h"

namespace Ks::Test::Validation {

// One parameter a validation takes, as the framework shows it.
struct ParamDef
{
    ParamDef(std::wstring displayName, std::wstring hint, std::string defaultValue, bool flag)
        : displayName(std::move(displayName)), hint(std::move(hint)), defaultValue(std::move(defaultValue)), flag(flag)
    {
    }

    std::wstring displayName;
    std::wstring hint;
    std::string defaultValue;
    bool flag;
};

// A validation a module offers the framework: built as a static object, registered by name for its
// lifetime. Running it calls its validation function, which by default runs its command.
class ValidationDef
{
public:
    using Command = std::function<void(const Ks::TextCommandParameters&, Ks::Status&)>;
    using ValidationFunc = std::function<void(const ValidationDef&, const Ks::TextCommandParameters&, Ks::Status&)>;

    ValidationDef(const std::wstring& name, std::wstring category, std::wstring description, Command command,
                  std::vector<std::wstring> flags, std::vector<ParamDef> parameters,
                  ValidationFunc validationFunc = defaultValidationFunc);
    ValidationDef(const ValidationDef&) = delete;
    ValidationDef& operator=(const ValidationDef&) = delete;
    ~ValidationDef();

    static void defaultValidationFunc(const ValidationDef& definition, const Ks::TextCommandParameters& parameters,
                                      Ks::Status& status);

    // Runs the registered validation of that name; false when there is none.
    static bool run(const std::wstring& name, const Ks::TextCommandParameters& parameters, Ks::Status& status);
    static const ValidationDef* find(const std::wstring& name);

    const std::wstring& name() const { return name_; }
    const std::wstring& category() const { return category_; }
    const std::wstring& description() const { return description_; }
    const Command& command() const { return command_; }
    const std::vector<std::wstring>& flags() const { return flags_; }
    const std::vector<ParamDef>& parameters() const { return parameters_; }

private:
    std::wstring name_;
    std::wstring category_;
    std::wstring description_;
    Command command_;
    std::vector<std::wstring> flags_;
    std::vector<ParamDef> parameters_;
    ValidationFunc validationFunc_;
};

} // namespace Ks::Test::Validation
