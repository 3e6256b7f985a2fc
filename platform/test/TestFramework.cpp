/*
 * Runs data validators against stored baselines and keeps a registry of named validations. A
 * validator's run derives its two folders from the shared roots, generates into an emptied output
 * folder and then compares with the baseline, with the generating and comparing left to subclass
 * overrides. Separately, validation objects enter a map on construction and leave it on
 * destruction, and running one by name looks it up there. The roots and the map each have their
 * own mutex, and the roots must be set before a run for the folders to lie under them.
 */
#include <map>
#include <mutex>

#include "platform/os/FileSystem.h"
#include "platform/base/StringConversion.h"
#include "platform/test/TestValidator.h"
#include "platform/test/ValidationDef.h"

#include <boost/filesystem/operations.hpp>

namespace Ks::Test {

namespace {

std::mutex rootsMutex;
std::wstring baselineRoot;
std::wstring outputRoot;

// With root /base, type T and name n this gives /base/T/n.
std::wstring joined(const std::wstring& root, const std::wstring& typeName, const std::wstring& name)
{
    return (boost::filesystem::path(root) / typeName / name).wstring();
}

} // namespace

TestValidator::TestValidator(std::wstring typeName, std::wstring name, std::wstring description)
    : typeName_(std::move(typeName)), name_(std::move(name)), description_(std::move(description))
{
}

TestValidator::~TestValidator() = default;

void TestValidator::onSortNodes(std::vector<std::wstring>& nodes) const { (void)nodes; }

bool TestValidator::compareAttriValue(const std::wstring& expected, const std::wstring& actual) const
{
    return expected == actual;
}

bool TestValidator::isIgnoredAttribute(const std::wstring& attribute) const
{
    (void)attribute;
    return false;
}

bool TestValidator::baselineFileMustExist() const { return true; }

void TestValidator::setRoots(const std::wstring& baseline, const std::wstring& output)
{
    std::lock_guard<std::mutex> lock(rootsMutex);
    baselineRoot = baseline;
    outputRoot = output;
}

// Both roots are read under one lock, so a context never pairs an old baseline root with a new
// output root.
TestContext TestValidator::contextFor(const std::wstring& typeName, const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(rootsMutex);
    return TestContext{joined(baselineRoot, typeName, name), joined(outputRoot, typeName, name)};
}

void TestValidator::validate(Ks::Status& status) const
{
    TestContext context = contextFor(typeName_, name_);
    boost::system::error_code error;
    // Emptying the folder first keeps results of an earlier run out of the comparison.
    boost::filesystem::remove_all(context.outputFolder, error);
    boost::filesystem::create_directories(context.outputFolder, error);
    if (error) {
        status.addError("cannot create " + Ks::ToHString(context.outputFolder));
        return;
    }
    // Errors added while generating do not end the run; the comparison still follows when a
    // baseline exists.
    onGenerateResult(&context, context.outputFolder, status);
    if (!Ks::OS::isDirectory(context.baselineFolder)) {
        if (baselineFileMustExist()) {
            status.addError("no baseline at " + Ks::ToHString(context.baselineFolder));
        }
        // Without a baseline nothing is compared, but the generated output stays on disk.
        return;
    }
    onCompare(&context, context.baselineFolder, context.outputFolder, status);
}

} // namespace Ks::Test

namespace Ks::Test::Validation {

namespace {

std::mutex definitionsMutex;

// The map is a function-local static, so it is built on first use and is ready for definitions
// constructed as static objects in other translation units, whatever their initialization order.
std::map<std::wstring, const ValidationDef*>& definitions()
{
    static std::map<std::wstring, const ValidationDef*> registered;
    return registered;
}

} // namespace

ValidationDef::ValidationDef(const std::wstring& name, std::wstring category, std::wstring description,
                             Command command, std::vector<std::wstring> flags, std::vector<ParamDef> parameters,
                             ValidationFunc validationFunc)
    : name_(name), category_(std::move(category)), description_(std::move(description)), command_(std::move(command)),
      flags_(std::move(flags)), parameters_(std::move(parameters)), validationFunc_(std::move(validationFunc))
{
    std::lock_guard<std::mutex> lock(definitionsMutex);
    // A second definition of the same name replaces the first in the map.
    definitions()[name_] = this;
}

ValidationDef::~ValidationDef()
{
    std::lock_guard<std::mutex> lock(definitionsMutex);
    const auto found = definitions().find(name_);
    // The entry goes only if it is still this object's: if A and then B register as "x",
    // destroying A leaves B findable.
    if (found != definitions().end() && found->second == this) {
        definitions().erase(found);
    }
}

void ValidationDef::defaultValidationFunc(const ValidationDef& definition, const Ks::TextCommandParameters& parameters,
                                          Ks::Status& status)
{
    if (definition.command()) {
        definition.command()(parameters, status);
    }
}

// The map does not own the definition, so the pointer is valid only while that object lives.
const ValidationDef* ValidationDef::find(const std::wstring& name)
{
    std::lock_guard<std::mutex> lock(definitionsMutex);
    const auto found = definitions().find(name);
    return found == definitions().end() ? nullptr : found->second;
}

bool ValidationDef::run(const std::wstring& name, const Ks::TextCommandParameters& parameters, Ks::Status& status)
{
    const ValidationDef* definition = find(name);
    if (definition == nullptr) {
        return false;
    }
    // The lock was released when find returned, so a validation function may itself look up or run
    // others without deadlocking.
    definition->validationFunc_(*definition, parameters, status);
    return true;
}

} // namespace Ks::Test::Validation
