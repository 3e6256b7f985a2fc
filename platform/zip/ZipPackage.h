#pragma once

#include "platform/base/Status.h"
#include "platform/zip/ZipFolder.h"

#include <memory>
#include <string>

struct zip;

namespace Ks {

class ZipDeflater;

// A zip archive being written. Parts are added through the root folder and the archive is
// written by save; a package destroyed unsaved leaves nothing on disk. An archive without
// parts is still written: the 22-byte end record of an empty zip.
class ZipPackage {
public:
    // Null, with an error in `status`, when the archive cannot be created at `path` (for
    // example because its folder does not exist). An existing file at `path` is replaced on save.
    static std::unique_ptr<ZipPackage> create(const std::wstring& path, Status& status);

    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    ZipFolder* getRoot();
    // Writes the archive; false, with an error in `status`, when it cannot be written or was saved already.
    bool save(Status& status);

    const std::wstring& path() const { return path_; }

private:
    friend class ZipFolder;
    ZipPackage(std::wstring path, zip* archive);

    // The archive's handle for adding a part; null once saved.
    zip* archive() const { return archive_; }
    // The one compressor every part of the archive goes through.
    ZipDeflater& deflater() { return *deflater_; }

    std::wstring path_;
    zip* archive_;
    ZipFolder root_;
    std::unique_ptr<ZipDeflater> deflater_;
};

} // namespace Ks
