#include "platform/zip/ZipPackage.h"

#include "platform/os/FileSystem.h"
#include "platform/os/TextEncoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <vector>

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
    // As libzip does for the archives it writes: a file written over keeps its permissions.
    std::error_code ignored;
    const fs::file_status replaced = fs::status(target, ignored);
    if (fs::exists(replaced)) {
        fs::permissions(temporary, replaced.permissions(), ignored);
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

// The folder of the parts being described or read, held open while consecutive parts share it, so
// that each part's look-up starts from its folder instead of walking the whole path again.
class FolderHandle {
public:
    FolderHandle() = default;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    ~FolderHandle() { close(); }

    // The folder's descriptor for the path's folder part (path[0, nameStart)), or AT_FDCWD with the
    // whole path when the folder cannot be opened, so the look-up fails or succeeds as on the path.
    int resolve(const std::string& path, std::size_t nameStart, const char*& name)
    {
        name = path.c_str() + nameStart;
        if (nameStart == 0) {
            return AT_FDCWD;
        }
        const std::size_t length = nameStart == 1 ? 1 : nameStart - 1;
        if (fd_ < 0 || folder_.compare(0, std::string::npos, path, 0, length) != 0) {
            close();
            folder_.assign(path, 0, length);
            fd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        if (fd_ < 0) {
            name = path.c_str();
            return AT_FDCWD;
        }
        return fd_;
    }

private:
    void close()
    {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    std::string folder_;
    int fd_ = -1;
};

// libzip sets up a compressor of its own for every entry and frees it again, so that each entry's
// window and tables are given back to the system and faulted in anew: with thousands of small
// files that is most of an archive's time. The parts are deflated here instead, through one
// stream reset between entries, and handed to libzip as deflated data that it copies as it is.
// The level and parameters are libzip's own defaults, so the archive's bytes stay the same.
class ZipDeflater {
public:
    static constexpr int kLevel = Z_BEST_COMPRESSION;
    // Bits 1 and 2 of an entry's flags tell unzip the deflate level: "maximum" for level 9.
    static constexpr zip_uint16_t kLevelFlags = 1u << 1;
    static constexpr zip_uint16_t kLevelFlagsMask = 0x0006u;
    static constexpr zip_uint8_t kVersionNeeded = 20;

    ZipDeflater() = default;
    ZipDeflater(const ZipDeflater&) = delete;
    ZipDeflater& operator=(const ZipDeflater&) = delete;
    ~ZipDeflater()
    {
        if (started) {
            deflateEnd(&stream);
        }
    }

    // Ready for a new entry: false when zlib cannot set up its state.
    bool reset()
    {
        stream.next_in = nullptr;
        stream.avail_in = 0;
        if (!started) {
            stream.zalloc = Z_NULL;
            stream.zfree = Z_NULL;
            stream.opaque = Z_NULL;
            started = deflateInit2(&stream, kLevel, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) == Z_OK;
            return started;
        }
        return deflateReset(&stream) == Z_OK;
    }

    z_stream stream{};
    bool started = false;
    std::vector<unsigned char> input = std::vector<unsigned char>(1u << 16);
    FolderHandle folder;
};

namespace {

// One part's file, deflated as libzip reads it.
class DeflatedFile {
public:
    DeflatedFile(ZipDeflater& deflater, std::string path) : deflater_(deflater), path_(std::move(path))
    {
        const std::size_t slash = path_.rfind('/');
        nameStart_ = slash == std::string::npos ? 0 : slash + 1;
        zip_error_init(&error_);
    }
    // A file of a folder, reached beneath it with no link followed: path is the folder's path, a
    // slash and the relative path.
    DeflatedFile(ZipDeflater& deflater, std::string path, std::size_t relativeStart)
        : deflater_(deflater), path_(std::move(path)), nameStart_(relativeStart), beneath_(true)
    {
        zip_error_init(&error_);
    }
    ~DeflatedFile()
    {
        closeFile();
        zip_error_fini(&error_);
    }
    DeflatedFile(const DeflatedFile&) = delete;
    DeflatedFile& operator=(const DeflatedFile&) = delete;

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* file = static_cast<DeflatedFile*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN: return file->open();
        case ZIP_SOURCE_READ: return file->read(data, length);
        case ZIP_SOURCE_CLOSE: file->closeFile(); return 0;
        case ZIP_SOURCE_STAT: return file->stat(data, length);
        case ZIP_SOURCE_GET_FILE_ATTRIBUTES: return file->attributes(data, length);
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&file->error_, data, length);
        case ZIP_SOURCE_FREE: delete file; return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                  ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_GET_FILE_ATTRIBUTES, -1);
        default: zip_error_set(&file->error_, ZIP_ER_OPNOTSUPP, 0); return -1;
        }
    }

    // The file's size, time and mode, taken when the part is added, as libzip's own file source does:
    // false for anything but a regular file. An empty file is stored, as libzip stores it.
    bool describe()
    {
        const char* name = nullptr;
        const int folder = deflater_.folder.resolve(path_, nameStart_, name);
        if (beneath_) {
            if (folder == AT_FDCWD || !OS::statBeneath(folder, name, info_) || !S_ISREG(info_.st_mode)) {
                return false;
            }
        } else if (::fstatat(folder, name, &info_, 0) != 0 || !S_ISREG(info_.st_mode)) {
            return false;
        }
        stored_ = info_.st_size == 0;
        return true;
    }

private:
    zip_int64_t fail(int code, int systemError)
    {
        zip_error_set(&error_, code, systemError);
        return -1;
    }

    zip_int64_t open()
    {
        closeFile();
        const char* name = nullptr;
        const int folder = deflater_.folder.resolve(path_, nameStart_, name);
        if (beneath_) {
            std::uint64_t size = 0;
            fd_ = folder == AT_FDCWD ? -1 : OS::openRegularBeneath(folder, name, size);
            if (fd_ < 0) {
                return fail(ZIP_ER_OPEN, errno != 0 ? errno : EINVAL);
            }
        } else {
            fd_ = ::openat(folder, name, O_RDONLY | O_CLOEXEC);
        }
        if (fd_ < 0) {
            return fail(ZIP_ER_OPEN, errno);
        }
        if (!deflater_.reset()) {
            return fail(ZIP_ER_ZLIB, 0);
        }
        crc_ = crc32(0L, Z_NULL, 0);
        size_ = 0;
        compressedSize_ = 0;
        inputDone_ = false;
        finished_ = false;
        return 0;
    }

    zip_int64_t read(void* data, zip_uint64_t length)
    {
        z_stream& stream = deflater_.stream;
        stream.next_out = static_cast<Bytef*>(data);
        stream.avail_out = static_cast<uInt>(std::min<zip_uint64_t>(length, UINT_MAX));
        const uInt requested = stream.avail_out;
        if (stored_) {
            return readStored(data, requested);
        }
        while (stream.avail_out > 0 && !finished_) {
            if (stream.avail_in == 0 && !inputDone_) {
                const ssize_t count = ::read(fd_, deflater_.input.data(), deflater_.input.size());
                if (count < 0 && errno == EINTR) {
                    continue;
                }
                if (count < 0) {
                    return fail(ZIP_ER_READ, errno);
                }
                inputDone_ = count == 0;
                crc_ = crc32(crc_, deflater_.input.data(), static_cast<uInt>(count));
                size_ += static_cast<zip_uint64_t>(count);
                stream.next_in = deflater_.input.data();
                stream.avail_in = static_cast<uInt>(count);
            }
            const int code = deflate(&stream, inputDone_ ? Z_FINISH : Z_NO_FLUSH);
            if (code == Z_STREAM_END) {
                finished_ = true;
            } else if (code != Z_OK && code != Z_BUF_ERROR) {
                return fail(ZIP_ER_ZLIB, 0);
            }
        }
        const uInt produced = requested - stream.avail_out;
        compressedSize_ += produced;
        return produced;
    }

    zip_int64_t readStored(void* data, uInt length)
    {
        for (;;) {
            const ssize_t count = ::read(fd_, data, length);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                return fail(ZIP_ER_READ, errno);
            }
            finished_ = count == 0;
            crc_ = crc32(crc_, static_cast<const Bytef*>(data), static_cast<uInt>(count));
            size_ += static_cast<zip_uint64_t>(count);
            compressedSize_ += static_cast<zip_uint64_t>(count);
            return count;
        }
    }

    zip_int64_t stat(void* data, zip_uint64_t length)
    {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
        if (st == nullptr) {
            return -1;
        }
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        st->size = static_cast<zip_uint64_t>(info_.st_size);
        st->mtime = info_.st_mtime;
        st->comp_method = stored_ ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        st->encryption_method = ZIP_EM_NONE;
        if (finished_) {
            st->valid |= ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
            st->size = size_;
            st->crc = static_cast<zip_uint32_t>(crc_);
            st->comp_size = compressedSize_;
        }
        return sizeof(zip_stat_t);
    }

    zip_int64_t attributes(void* data, zip_uint64_t length)
    {
        auto* attributes = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &error_);
        if (attributes == nullptr) {
            return -1;
        }
        attributes->valid |= ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES;
        attributes->host_system = ZIP_OPSYS_UNIX;
        const auto mode = static_cast<zip_uint32_t>(info_.st_mode);
        attributes->external_file_attributes = (mode << 16) | ((mode & S_IWUSR) != 0 ? 0u : 1u);
        if (stored_) {
            return 0;
        }
        attributes->valid |= ZIP_FILE_ATTRIBUTES_VERSION_NEEDED | ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
        attributes->version_needed = ZipDeflater::kVersionNeeded;
        attributes->general_purpose_bit_flags = ZipDeflater::kLevelFlags;
        attributes->general_purpose_bit_mask = ZipDeflater::kLevelFlagsMask;
        return 0;
    }

    void closeFile()
    {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    ZipDeflater& deflater_;
    std::string path_;
    std::size_t nameStart_ = 0;
    bool beneath_ = false;
    zip_error_t error_;
    int fd_ = -1;
    struct stat info_ {};
    bool stored_ = false;
    uLong crc_ = 0;
    zip_uint64_t size_ = 0;
    zip_uint64_t compressedSize_ = 0;
    bool inputDone_ = false;
    bool finished_ = false;
};

// The archive as libzip writes it: into memory first, handed to libzip's own file output in large
// pieces. libzip writes each entry's header, its data, then seeks back to finish the header; through
// its file output that is seven system calls per entry, most of a small file's cost. The file
// itself (temporary name, mode, rename on commit) stays libzip's.
class BufferedOutput {
public:
    BufferedOutput(zip_source_t* file, std::string path) : file_(file), path_(std::move(path)) { zip_error_init(&error_); }
    ~BufferedOutput()
    {
        zip_source_free(file_);
        zip_error_fini(&error_);
    }
    BufferedOutput(const BufferedOutput&) = delete;
    BufferedOutput& operator=(const BufferedOutput&) = delete;

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* output = static_cast<BufferedOutput*>(state);
        switch (command) {
        case ZIP_SOURCE_BEGIN_WRITE: return output->beginWrite();
        case ZIP_SOURCE_WRITE: return output->write(static_cast<const unsigned char*>(data), length);
        case ZIP_SOURCE_SEEK_WRITE: return output->seekWrite(data, length);
        case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(output->position_);
        case ZIP_SOURCE_COMMIT_WRITE: return output->commitWrite();
        case ZIP_SOURCE_ROLLBACK_WRITE: output->rollbackWrite(); return 0;
        case ZIP_SOURCE_REMOVE: return output->remove();
        // Reading is the file's own: libzip only looks whether an archive is there already.
        case ZIP_SOURCE_OPEN: return output->checked(zip_source_open(output->file_));
        case ZIP_SOURCE_READ: return output->checked(zip_source_read(output->file_, data, length));
        case ZIP_SOURCE_CLOSE: return output->checked(zip_source_close(output->file_));
        case ZIP_SOURCE_SEEK: return output->seek(data, length);
        case ZIP_SOURCE_TELL: return output->checked(zip_source_tell(output->file_));
        case ZIP_SOURCE_STAT: return output->stat(data, length);
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&output->error_, data, length);
        case ZIP_SOURCE_FREE: delete output; return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_STAT,
                ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE,
                ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE,
                ZIP_SOURCE_REMOVE, -1);
        default: zip_error_set(&output->error_, ZIP_ER_OPNOTSUPP, 0); return -1;
        }
    }

private:
    // Pending bytes are handed on once this many have gathered.
    static constexpr std::size_t kFlushSize = std::size_t(1) << 20;

    // The file's result, its error taken over when it failed.
    zip_int64_t checked(zip_int64_t result)
    {
        if (result < 0) {
            takeFileError();
        }
        return result;
    }

    zip_int64_t takeFileError()
    {
        const zip_error_t* reason = zip_source_error(file_);
        zip_error_set(&error_, zip_error_code_zip(reason), zip_error_code_system(reason));
        return -1;
    }

    zip_int64_t beginWrite()
    {
        pending_.clear();
        flushed_ = 0;
        position_ = 0;
        return zip_source_begin_write(file_) < 0 ? takeFileError() : 0;
    }

    zip_uint64_t size() const { return flushed_ + pending_.size(); }

    zip_int64_t write(const unsigned char* bytes, zip_uint64_t length)
    {
        zip_uint64_t left = length;
        // Bytes handed on already are rewritten in place (an entry's header finished after its data).
        if (position_ < flushed_ && left > 0) {
            const zip_uint64_t count = std::min(left, flushed_ - position_);
            if (zip_source_seek_write(file_, static_cast<zip_int64_t>(position_), SEEK_SET) < 0
                || zip_source_write(file_, bytes, count) != static_cast<zip_int64_t>(count)
                || zip_source_seek_write(file_, static_cast<zip_int64_t>(flushed_), SEEK_SET) < 0) {
                return takeFileError();
            }
            position_ += count;
            bytes += count;
            left -= count;
        }
        if (left > 0) {
            const auto offset = static_cast<std::size_t>(position_ - flushed_);
            const std::size_t overwritten = std::min<std::size_t>(left, pending_.size() - offset);
            if (overwritten > 0) {
                std::memcpy(pending_.data() + offset, bytes, overwritten);
            }
            pending_.insert(pending_.end(), bytes + overwritten, bytes + left);
            position_ += left;
        }
        if (pending_.size() >= kFlushSize && position_ == size() && flush() < 0) {
            return -1;
        }
        return static_cast<zip_int64_t>(length);
    }

    zip_int64_t flush()
    {
        if (pending_.empty()) {
            return 0;
        }
        if (zip_source_write(file_, pending_.data(), pending_.size()) != static_cast<zip_int64_t>(pending_.size())) {
            return takeFileError();
        }
        flushed_ += pending_.size();
        pending_.clear();
        return 0;
    }

    zip_int64_t seekWrite(void* data, zip_uint64_t length)
    {
        const zip_int64_t offset = zip_source_seek_compute_offset(position_, size(), data, length, &error_);
        if (offset < 0) {
            return -1;
        }
        position_ = static_cast<zip_uint64_t>(offset);
        return 0;
    }

    zip_int64_t commitWrite()
    {
        if (flush() < 0) {
            return -1;
        }
        return zip_source_commit_write(file_) < 0 ? takeFileError() : 0;
    }

    void rollbackWrite()
    {
        pending_.clear();
        flushed_ = 0;
        position_ = 0;
        zip_source_rollback_write(file_);
    }

    zip_int64_t seek(void* data, zip_uint64_t length)
    {
        auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &error_);
        if (args == nullptr) {
            return -1;
        }
        return zip_source_seek(file_, args->offset, args->whence) < 0 ? takeFileError() : 0;
    }

    zip_int64_t stat(void* data, zip_uint64_t length)
    {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
        if (st == nullptr) {
            return -1;
        }
        return zip_source_stat(file_, st) < 0 ? takeFileError() : static_cast<zip_int64_t>(sizeof(zip_stat_t));
    }

    // As libzip's file output removes an archive left without entries.
    zip_int64_t remove()
    {
        if (std::remove(path_.c_str()) != 0) {
            zip_error_set(&error_, ZIP_ER_REMOVE, errno);
            return -1;
        }
        return 0;
    }

    zip_source_t* file_;
    std::string path_;
    zip_error_t error_;
    std::vector<unsigned char> pending_;
    zip_uint64_t flushed_ = 0;
    zip_uint64_t position_ = 0;
};

// libzip 1.7 works out on its first zip_open_from_source which commands a source needs for reading
// and which for writing, and keeps them in two statics it sets one after the other with no lock. A
// thread opening in between finds the write set unset, takes its source for read-only and refuses
// to create the archive ("Read-only archive"). One read-only open of an empty archive in memory sets
// both before any archive is written.
void setUpLibzipOpen()
{
    static std::once_flag once;
    std::call_once(once, [] {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* empty = zip_source_buffer_create(nullptr, 0, 0, &error);
        zip* archive = empty == nullptr ? nullptr : zip_open_from_source(empty, ZIP_RDONLY, &error);
        if (archive != nullptr) {
            zip_discard(archive);
        } else if (empty != nullptr) {
            zip_source_free(empty);
        }
        zip_error_fini(&error);
    });
}

// Done while the library loads, before any thread of the host can reach it.
[[maybe_unused]] const bool gLibzipOpenSetUp = (setUpLibzipOpen(), true);

// As zip_open creating (or truncating) the archive at `path`, its writes buffered; null, with libzip's
// error code in `code`, when it cannot.
zip* openBuffered(const std::string& path, int& code)
{
    // Again here for an archive created while the libraries are still loading.
    setUpLibzipOpen();
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* file = zip_source_file_create(path.c_str(), 0, -1, &error);
    zip_source_t* source = nullptr;
    if (file != nullptr) {
        auto* output = new BufferedOutput(file, path);
        source = zip_source_function_create(&BufferedOutput::callback, output, &error);
        if (source == nullptr) {
            delete output;
        }
    }
    zip* archive = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr && source != nullptr) {
        zip_source_free(source);
    }
    code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    return archive;
}

// Takes the file over: adds it to the archive under the name, or frees it. False when it cannot be
// added (not a regular file, a name taken).
bool addDeflatedFile(zip* archive, DeflatedFile* file, const std::wstring& partName)
{
    if (!file->describe()) {
        delete file;
        return false;
    }
    zip_source_t* data = zip_source_function(archive, &DeflatedFile::callback, file);
    if (data == nullptr) {
        delete file;
        return false;
    }
    const std::string name = OS::wideToUtf8(partName);
    if (zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(data);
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
    const fs::path source = toSystemPath(filePath);
    if (!addDeflatedFile(archive, new DeflatedFile(package_.deflater(), source.string()), partName)) {
        return nullptr;
    }
    parts_.push_back(std::make_unique<ZipPart>(partName, filePath));
    return parts_.back().get();
}

ZipPart* ZipFolder::createPartFromFolderFile(const std::wstring& folder, const std::wstring& relativePath,
                                             const std::wstring& partName)
{
    zip* archive = package_.archive();
    const std::string systemFolder = OS::toSystemPath(folder);
    const std::string relative = OS::toSystemPath(relativePath);
    if (archive == nullptr || !isSafePartName(partName) || systemFolder.empty() || !isSafePartName(relativePath)
        || relative.empty()) {
        return nullptr;
    }
    std::string path = systemFolder;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    path += '/';
    const std::size_t relativeStart = path.size();
    path += relative;
    std::wstring sourcePath = folder;
    if (!sourcePath.empty() && sourcePath.back() != L'/' && sourcePath.back() != L'\\') {
        sourcePath += L'/';
    }
    if (!addDeflatedFile(archive, new DeflatedFile(package_.deflater(), path, relativeStart), partName)) {
        return nullptr;
    }
    parts_.push_back(std::make_unique<ZipPart>(partName, sourcePath + relativePath));
    return parts_.back().get();
}

ZipPackage::ZipPackage(std::wstring path, zip* archive)
    : path_(std::move(path)), archive_(archive), root_(*this), deflater_(std::make_unique<ZipDeflater>())
{
}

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
    zip* archive = openBuffered(target.string(), code);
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
