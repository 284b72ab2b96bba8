/*
 * Turns a list of entry specs into an archive on disk through minizip. ZipFile, ZipFolder and
 * ZipLink fill in specs, and WriteZip passes them in order to AddEntry, which opens, writes and
 * closes one entry at a time. Entries with a false CRC or a declared size go through minizip's raw
 * mode, where the caller supplies both figures at closing.
 */
#include "support/ZipBuilder.h"

#include <minizip/zip.h>
#include <sys/stat.h>
#include <zlib.h>

namespace {

constexpr unsigned long kMadeByUnix = (3UL << 8) | 20;

zip_fileinfo InfoOf(const ZipEntrySpec& entry) {
    zip_fileinfo info{};
    info.tmz_date.tm_year = static_cast<uInt>(entry.year);
    // minizip counts months from 0, so March, given as 3, is passed as 2.
    info.tmz_date.tm_mon = static_cast<uInt>(entry.month - 1);
    info.tmz_date.tm_mday = static_cast<uInt>(entry.day);
    info.tmz_date.tm_hour = static_cast<uInt>(entry.hour);
    info.tmz_date.tm_min = static_cast<uInt>(entry.minute);
    info.tmz_date.tm_sec = static_cast<uInt>(entry.second);
    mode_t mode = entry.folder ? (S_IFDIR | 0755) : (S_IFREG | 0644);
    if (entry.symlink)
        mode = S_IFLNK | 0777;
    // The Unix mode sits in the upper 16 bits of the external attributes; the host byte in
    // kMadeByUnix tells readers to look for it there.
    info.external_fa = static_cast<uLong>(mode) << 16;
    return info;
}

bool AddEntry(zipFile archive, const ZipEntrySpec& entry) {
    const zip_fileinfo info = InfoOf(entry);
    // Raw mode writes the bytes as given, so the method must be 0 (stored): deflated data would
    // have to be compressed here first.
    const bool raw = entry.badCrc || entry.declaredSize.has_value();
    const int method = entry.stored || raw ? 0 : Z_DEFLATED;
    if (zipOpenNewFileInZip4_64(archive, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                method, Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS, 8,
                                Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByUnix, 0, 0) != ZIP_OK)
        return false;
    if (!entry.content.empty() &&
        zipWriteInFileInZip(archive, entry.content.data(),
                            static_cast<unsigned>(entry.content.size())) != ZIP_OK)
        return false;
    if (!raw)
        return zipCloseFileInZip(archive) == ZIP_OK;
    const uLong right = crc32(0, reinterpret_cast<const Bytef*>(entry.content.data()),
                              static_cast<uInt>(entry.content.size()));
    // XOR with a nonzero constant changes the CRC whatever the content.
    return zipCloseFileInZipRaw64(archive, entry.declaredSize.value_or(entry.content.size()),
                                  entry.badCrc ? right ^ 0x5A5A5A5AUL : right) == ZIP_OK;
}

} // namespace

ZipEntrySpec ZipFile(std::string name, std::string content) {
    ZipEntrySpec entry;
    entry.name = std::move(name);
    entry.content = std::move(content);
    return entry;
}

ZipEntrySpec ZipFolder(std::string name) {
    ZipEntrySpec entry = ZipFile(std::move(name));
    entry.folder = true;
    return entry;
}

ZipEntrySpec ZipLink(std::string name, std::string target) {
    ZipEntrySpec entry = ZipFile(std::move(name), std::move(target));
    entry.symlink = true;
    return entry;
}

bool WriteZip(const std::string& path, const std::vector<ZipEntrySpec>& entries) {
    zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!archive)
        return false;
    bool written = true;
    // After the first failure no further entry is tried, but control still reaches zipClose, which
    // releases the archive.
    for (const ZipEntrySpec& entry : entries)
        written = written && AddEntry(archive, entry);
    return zipClose(archive, nullptr) == ZIP_OK && written;
}
