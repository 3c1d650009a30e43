// Disc fixtures the tests make for themselves: CD sectors around 2048-byte user data, ISO 9660
// volumes made with genisoimage, a small PS-X EXE, and files of recognisable sectors.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "cd_sector.h"
#include "iso_image.h"
#include "temp_dir.h"

namespace disc_test {

using vt_test::mode1_sector;
using vt_test::mode2_form1_sector;
using vt_test::wrap_mode1;
using vt_test::wrap_mode2_form1;

using vt_test::make_iso;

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
