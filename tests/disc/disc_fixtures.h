// Disc fixtures the tests make for themselves: CD sectors around 2048-byte user data, ISO 9660
// volumes made with genisoimage, a small PS-X EXE, and files of recognisable sectors.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "temp_dir.h"

namespace disc_test {

// One 2352-byte sector around 2048 user bytes at disc LBA lba: sync, header, EDC and ECC;
// Mode 2 Form 1 has its subheader before the data.
std::string mode2_form1_sector(const std::string& user, uint32_t lba);
std::string mode1_sector(const std::string& user, uint32_t lba);

// Every 2048-byte sector of an ISO image wrapped, from LBA 0.
std::string wrap_mode2_form1(const std::string& iso);
std::string wrap_mode1(const std::string& iso);

// An ISO 9660 image of the given files (relative names, "/" for folders) by genisoimage.
std::string make_iso(const vt_test::TempDir& dir, const std::map<std::string, std::string>& files,
                     const std::string& volume_label);

// A PS-X EXE of a few words of code loaded at 0x80010000.
std::string psx_exe();
// A SYSTEM.CNF that boots MAIN.EXE.
std::string system_cnf();

// Recognisable sector contents: file tag and sector index decide every byte.
std::string pattern_sector(int tag, uint32_t index, size_t bytes);
// A file of count such sectors.
std::string pattern_file(int tag, uint32_t count, size_t sector_bytes);

// Makes a file of the given size without writing its bytes (a hole).
std::string sparse_file(const vt_test::TempDir& dir, const std::string& name, uint64_t size);

}  // namespace disc_test

namespace disc_test {

// The disc most tests read: SYSTEM.CNF, MAIN.EXE, DATA/FILE.BIN, DATA/SUB/FILE.BIN and enough
// files in DATA that its directory fills more than one sector; volume label "MY DISC".
std::string standard_iso(const vt_test::TempDir& dir);
extern const char* const kDataFileBin;  // contents of DATA/FILE.BIN

}  // namespace disc_test
