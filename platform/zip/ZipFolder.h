#pragma once

#include "platform/zip/ZipPart.h"

#include <memory>
#include <string>
#include <vector>

namespace Ks {

class ZipPackage;

// A folder inside a zip package (the package's root). Owned by its package.
class ZipFolder {
public:
    ZipFolder(const ZipFolder&) = delete;
    ZipFolder& operator=(const ZipFolder&) = delete;

    // Adds the file at `filePath` as a part named `partName` (forward slashes). Null when
    // the file is not a regular file, the name is empty, absolute, climbs with "..", or is
    // taken already, or the package was saved. The file's bytes are read when the package is saved.
    ZipPart* createPartFromFile(const std::wstring& filePath, const std::wstring& partName);
    // As createPartFromFile for a file of a folder others may write: the file at `relativePath`
    // (names joined with '/', none of them "..") must be a regular file of the folder reached
    // without following a link, both now and when the package is saved, where the open file is
    // checked again; a link or another kind of entry put there meanwhile fails the save instead
    // of being read through.
    ZipPart* createPartFromFolderFile(const std::wstring& folder, const std::wstring& relativePath,
                                      const std::wstring& partName);

    const std::vector<std::unique_ptr<ZipPart>>& parts() const { return parts_; }

private:
    friend class ZipPackage;
    explicit ZipFolder(ZipPackage& package) : package_(package) {}

    ZipPackage& package_;
    std::vector<std::unique_ptr<ZipPart>> parts_;
};

} // namespace Ks
