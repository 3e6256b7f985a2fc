#include "platform/zip/ZipPackage.h"

#include "platform/os/TextEncoding.h"

#include <zip.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace Ks {
namespace {

namespace fs = std::filesystem;

fs::path toSystemPath(const std::wstring& path) { return fs::u8path(OS::wideToUtf8(path)); }

std::string libzipMessage(zip_error_t* error) { return zip_error_strerror(error); }

bool isSafePartName(const std::wstring& name)
{
    if (name.empty() || name.front() == L'/' || name.find(L'\0') != std::wstring::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find(L'/', start);
        if (end == std::wstring::npos) {
            end = name.size();
        }
        const std::wstring component = name.substr(start, end - start);
        if (component.empty() || component == L"..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// libzip writes no file for an archive without entries; an empty zip is its end record alone.
bool writeEmptyArchive(const fs::path& target, Status& status)
{
    static const std::array<char, 22> kEndOfCentralDirectory = {'P', 'K', 5, 6};
    const fs::path temporary = target.string() + ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(kEndOfCentralDirectory.data(), kEndOfCentralDirectory.size());
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            status.addError("cannot write zip archive");
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) {
        fs::remove(temporary, error);
        status.addError("cannot write zip archive");
        return false;
    }
    return true;
}

} // namespace

ZipPart* ZipFolder::createPartFromFile(const std::wstring& filePath, const std::wstring& partName)
{
    zip* archive = package_.archive();
    if (archive == nullptr || !isSafePartName(partName)) {
        return nullptr;
    }
    std::error_code error;
    const fs::path source = toSystemPath(filePath);
    if (!fs::is_regular_file(source, error)) {
        return nullptr;
    }
    zip_source_t* data = zip_source_file(archive, source.c_str(), 0, -1);
    if (data == nullptr) {
        return nullptr;
    }
    const std::string name = OS::wideToUtf8(partName);
    if (zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(data);
        return nullptr;
    }
    parts_.push_back(std::make_unique<ZipPart>(partName, filePath));
    return parts_.back().get();
}

ZipPackage::ZipPackage(std::wstring path, zip* archive) : path_(std::move(path)), archive_(archive), root_(*this) {}

ZipPackage::~ZipPackage()
{
    if (archive_ != nullptr) {
        zip_discard(archive_);
    }
}

std::unique_ptr<ZipPackage> ZipPackage::create(const std::wstring& path, Status& status)
{
    const fs::path target = toSystemPath(path);
    std::error_code error;
    if (path.empty() || !fs::is_directory(target.parent_path().empty() ? fs::path(".") : target.parent_path(), error)) {
        status.addError("cannot create zip archive: its folder does not exist");
        return nullptr;
    }
    if (fs::is_directory(target, error)) {
        status.addError("cannot create zip archive: the path is a folder");
        return nullptr;
    }
    int code = 0;
    zip* archive = zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) {
        zip_error_t reason;
        zip_error_init_with_code(&reason, code);
        status.addError("cannot create zip archive: " + libzipMessage(&reason));
        zip_error_fini(&reason);
        return nullptr;
    }
    return std::unique_ptr<ZipPackage>(new ZipPackage(path, archive));
}

ZipFolder* ZipPackage::getRoot() { return &root_; }

bool ZipPackage::save(Status& status)
{
    if (archive_ == nullptr) {
        status.addError("zip archive was saved already");
        return false;
    }
    zip* archive = archive_;
    archive_ = nullptr;
    if (zip_get_num_entries(archive, 0) == 0) {
        zip_discard(archive);
        return writeEmptyArchive(toSystemPath(path_), status);
    }
    if (zip_close(archive) != 0) {
        status.addError("cannot write zip archive: " + libzipMessage(zip_get_error(archive)));
        zip_discard(archive);
        return false;
    }
    return true;
}

} // namespace Ks
