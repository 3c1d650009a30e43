/*
 * Writes a ZIP archive of stored files, built whole in memory. write_zip_archive lists and sorts
 * the folder's files, reads each one and grows two strings side by side: the local headers with
 * their data, and the central directory that points back into them. The end record is made last,
 * from the sizes of both. The output is opened only after every file was read, so a failed read
 * leaves an existing archive untouched.
 */
#include "launcher/report/zip_archive.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/hash/checksum.h"
#include "launcher/shared/data_folder.h"

namespace fs = std::filesystem;

namespace vantorque::launcher {

namespace {

constexpr uint16_t kVersionNeeded = 20;
constexpr uint16_t kUtf8Names = 0x0800;

void put_u32_le(std::string& bytes, uint32_t value) {
    put_u16_le(bytes, uint16_t(value & 0xFFFF));
    put_u16_le(bytes, uint16_t(value >> 16));
}

void put_signature(std::string& bytes, char third, char fourth) {
    bytes += "PK";
    bytes += third;
    bytes += fourth;
}

bool read_whole(const fs::path& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), {});
    // Reaching the end of the file is no failure; only a stream gone bad is.
    return !in.bad();
}

// The regular files (links followed) directly in the folder, in path order.
bool regular_files(const fs::path& folder, std::vector<fs::path>* files) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return false;
        std::error_code type_ec;
        if (it->is_regular_file(type_ec)) files->push_back(it->path());
    }
    // A failed increment can leave the iterator at the end, which closes the loop before its own
    // check sees the error.
    if (ec) return false;
    // Listing order depends on the file system; sorting gives the same entry order for the same
    // files.
    std::sort(files->begin(), files->end());
    return true;
}

}  // namespace

void put_u16_le(std::string& bytes, uint16_t value) {
    bytes += char(value & 0xFF);
    bytes += char(value >> 8);
}

DosStamp dos_stamp(const std::tm& local) {
    // The date keeps seven bits for the years since 1980, so an earlier year would wrap.
    // 2024-03-09 gives 44 * 512 + 3 * 32 + 9 = 22633.
    const int year = std::max(local.tm_year + 1900, 1980);
    DosStamp stamp;
    // Seconds are kept in steps of two: 13:45:30 and 13:45:31 both give 28079.
    stamp.time = uint16_t(local.tm_hour * 2048 + local.tm_min * 32 + local.tm_sec / 2);
    stamp.date = uint16_t((year - 1980) * 512 + (local.tm_mon + 1) * 32 + local.tm_mday);
    return stamp;
}

bool write_zip_archive(const fs::path& folder, const fs::path& archive) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return write_zip_archive(folder, archive, dos_stamp(local));
}

bool write_zip_archive(const fs::path& folder, const fs::path& archive, DosStamp stamp) {
    std::vector<fs::path> files;
    if (!regular_files(folder, &files)) return false;
    const std::string prefix = path_utf8(folder_path(folder).filename()) + "/";
    std::string local_part, central_part;
    for (const fs::path& file : files) {
        std::string data;
        if (!read_whole(file, &data)) return false;
        const std::string name = prefix + path_utf8(file.filename());
        // Taken before this file's header is added, so it is where that header starts. A first
        // file with a 10-byte name and 5 bytes of data takes 30 + 10 + 5, and the second starts at
        // 45.
        const uint32_t offset = uint32_t(local_part.size());

        std::string fields;  // offsets 4 to 29 of the local header, repeated in the central one
        put_u16_le(fields, kVersionNeeded);
        put_u16_le(fields, kUtf8Names);
        put_u16_le(fields, 0);  // stored
        put_u16_le(fields, stamp.time);
        put_u16_le(fields, stamp.date);
        put_u32_le(fields, crc32(data.data(), data.size()));
        // Compressed and plain size, equal because the data is stored as it is.
        put_u32_le(fields, uint32_t(data.size()));
        put_u32_le(fields, uint32_t(data.size()));
        put_u16_le(fields, uint16_t(name.size()));
        put_u16_le(fields, 0);  // no extra field

        put_signature(local_part, 3, 4);
        local_part += fields + name + data;

        put_signature(central_part, 1, 2);
        put_u16_le(central_part, kVersionNeeded);  // made by
        central_part += fields;
        put_u16_le(central_part, 0);  // comment length
        put_u16_le(central_part, 0);  // disk number
        put_u16_le(central_part, 0);  // internal attributes
        put_u32_le(central_part, 0);  // external attributes
        put_u32_le(central_part, offset);
        central_part += name;
    }
    std::string end;
    put_signature(end, 5, 6);
    put_u16_le(end, 0);
    put_u16_le(end, 0);
    put_u16_le(end, uint16_t(files.size()));
    put_u16_le(end, uint16_t(files.size()));
    put_u32_le(end, uint32_t(central_part.size()));
    // The central directory follows the local part directly, so the local part's size is its
    // offset; the write order below must match.
    put_u32_le(end, uint32_t(local_part.size()));
    put_u16_le(end, 0);

    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out << local_part << central_part << end;
    out.close();
    return !out.fail();
}

}  // namespace vantorque::launcher
