/*
 * Reads a whole zip archive into memory and gives up with no result at the first entry that cannot
 * be opened or read in full.
 */
#include "testing/jobservice/ZipInspect.h"

#include "platform/os/TextEncoding.h"

#include <zip.h>

namespace MorvaneTesting {

std::optional<std::vector<ZipEntry>> readZipEntries(const std::wstring& path)
{
    int code = 0;
    // ZIP_CHECKCONS makes the open fail on an inconsistent archive as well.
    zip_t* archive = zip_open(Ks::OS::wideToUtf8(path).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr) {
        return std::nullopt;
    }
    std::vector<ZipEntry> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_file_t* file = zip_stat_index(archive, i, 0, &stat) == 0 ? zip_fopen_index(archive, i, 0) : nullptr;
        if (file == nullptr) {
            zip_discard(archive);
            return std::nullopt;
        }
        ZipEntry entry;
        entry.name = stat.name;
        entry.bytes.resize(stat.size);
        // An empty entry counts as 0 bytes read without a call to zip_fread, so it passes the
        // length check below.
        const zip_int64_t read = stat.size == 0 ? 0 : zip_fread(file, entry.bytes.data(), stat.size);
        zip_fclose(file);
        if (read != static_cast<zip_int64_t>(stat.size)) {
            zip_discard(archive);
            return std::nullopt;
        }
        entries.push_back(std::move(entry));
    }
    // Discarding closes the archive without writing anything back.
    zip_discard(archive);
    return entries;
}

} // namespace MorvaneTesting
