#pragma once

#include <string>
#include <vector>

#include "platform/base/Status.h"

namespace Ks::Test {

// What the framework hands a validator during one validation: where the baseline and the freshly
// generated result of this validator live.
struct TestContext
{
    std::wstring baselineFolder;
    std::wstring outputFolder;
};

// A data validator: it generates a result folder and compares it with a stored baseline folder.
// Folders are <root>/<type name>/<name> under the roots set with setRoots.
class TestValidator
{
public:
    TestValidator(std::wstring typeName, std::wstring name, std::wstring description);
    TestValidator(const TestValidator& other) = default;
    TestValidator& operator=(const TestValidator& other) = default;
    virtual ~TestValidator();

    virtual void onSortNodes(std::vector<std::wstring>& nodes) const;
    virtual bool compareAttriValue(const std::wstring& expected, const std::wstring& actual) const;
    virtual bool isIgnoredAttribute(const std::wstring& attribute) const;
    virtual bool baselineFileMustExist() const;

    // Generates the result into a fresh output folder, then compares it with the baseline; a
    // missing baseline is an error when baselineFileMustExist says so. Outcomes go into the status.
    void validate(Ks::Status& status) const;

    const std::wstring& typeName() const { return typeName_; }
    const std::wstring& name() const { return name_; }

    static void setRoots(const std::wstring& baselineRoot, const std::wstring& outputRoot);
    static TestContext contextFor(const std::wstring& typeName, const std::wstring& name);

private:
    virtual void onGenerateResult(TestContext* context, const std::wstring& outputFolder, Ks::Status& status) const = 0;
    virtual void onCompare(TestContext* context, const std::wstring& first, const std::wstring& second,
                           Ks::Status& status) const = 0;

    std::wstring typeName_;
    std::wstring name_;
    std::wstring description_;
};

} // namespace Ks::Test
