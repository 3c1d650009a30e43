// Discs, executables and hooks the pre-boot tests make for themselves.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "iso_image.h"
#include "temp_dir.h"

namespace preboot_test {

// A PS-X EXE: load address and text size in its header, text_bytes of recognisable text.
std::string psx_exe(uint32_t load, uint32_t header_text_size, size_t text_bytes);
// The byte at offset i of the text of psx_exe.
uint8_t text_byte(size_t i);

struct Disc {
    std::string iso;   // 2048-byte sectors
    std::string bin;   // the same wrapped in raw Mode 2 sectors
};
// A disc of the files, volume label "VANTORQUE".
Disc make_disc(const vt_test::TempDir& dir, const std::map<std::string, std::string>& files);
// The disc whose SYSTEM.CNF boots cdrom:\SLUS_099.21;1, with that executable on it.
Disc game_disc(const vt_test::TempDir& dir);

using vt_test::write_cue_bin;

// What the host's boxes were asked to show.
struct Box {
    std::string kind, title, text;
};
class BoxRecorder {
public:
    BoxRecorder();
    ~BoxRecorder();
    const std::vector<Box>& boxes() const;
};

}  // namespace preboot_test
