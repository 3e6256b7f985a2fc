#pragma once

#include <string>

namespace Ks {

// One entry of a zip package: its name inside the archive and the file it is read from
// when the package is saved.
class ZipPart {
public:
    ZipPart(std::wstring name, std::wstring sourcePath) : name_(std::move(name)), sourcePath_(std::move(sourcePath)) {}

    const std::wstring& name() const { return name_; }
    const std::wstring& sourcePath() const { return sourcePath_; }

private:
    std::wstring name_;
    std::wstring sourcePath_;
};

} // namespace Ks
