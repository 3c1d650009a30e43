// The problem report's archive: the regular files directly in one folder, stored without
// compression under the folder's name, all stamped with one local time. No data
// descriptors, extra fields, comments or ZIP64 records: a report stays far below their
// limits.
#pragma once
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

namespace vantorque::launcher {

// Appends the value's low byte, then its high byte.
void put_u16_le(std::string& bytes, uint16_t value);

struct DosStamp {
    uint16_t time = 0;  // hour * 2048 + minute * 32 + second / 2
    uint16_t date = 0;  // (year - 1980) * 512 + month * 32 + day; years before 1980 as 1980
};
DosStamp dos_stamp(const std::tm& local);

// True when the archive was written whole; false, with nothing written, when the folder
// cannot be listed or a file in it cannot be read, and false when the write failed.
bool write_zip_archive(const std::filesystem::path& folder, const std::filesystem::path& archive);
// The same with the time stamp given.
bool write_zip_archive(const std::filesystem::path& folder, const std::filesystem::path& archive, DosStamp stamp);

}  // namespace vantorque::launcher
