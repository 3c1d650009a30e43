// Boots our boot ROM on a whole headless console with a disc in the drive (or none),
// from the reset vector through sched_run to the end, and keeps what the tests look at.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "devices/spu/spu_diag.h"
#include "temp_dir.h"

namespace boot_test {

struct Fill {
    uint32_t addr;    // guest RAM address
    uint32_t length;  // bytes
    uint8_t byte;
};

struct BootSetup {
    std::string disc{};           // empty: no disc
    uint16_t pad1 = 0xFFFF;       // pad 1's active-low buttons
    std::vector<Fill> fills{};    // RAM filled before the run
    bool no_drive = false;        // no CD-ROM controller on the bus
    std::string rom = "bootrom.rom";  // the boot ROM, in the guest fixtures
};

struct BootRun {
    std::vector<uint8_t> ram, scratchpad;
    std::vector<uint16_t> vram;
    uint64_t cycles = 0;
    uint64_t vblanks = 0;
    uint32_t state = 0, pc = 0;
    bool boot_failed = false;   // the ROM's failed-boot BREAK was met
    uint32_t boot_result = 0;   // its result code
    spu_voice_view voice0{};
    uint64_t non_silent_frames = 0;  // mixed while the run lasted

    uint32_t word(uint32_t addr) const;        // RAM or scratchpad
    // Offset of the first byte of RAM at addr that differs from `bytes`, -1 when none.
    long differs(uint32_t addr, const std::string& bytes) const;
    uint32_t boot(uint32_t off) const;         // a boot result word in the kernel area
    uint32_t boot_mirror(uint32_t off) const;  // its copy in the scratchpad
    uint16_t pixel(int x, int y) const { return vram[size_t(y) * 1024 + size_t(x)]; }
};

std::string guest_file(const std::string& name);
BootRun boot(const BootSetup& setup);

// A disc of the given files (an ISO 9660 volume of 2048-byte sectors) in dir.
std::string make_disc(const vt_test::TempDir& dir, const std::map<std::string, std::string>& files);

// Fields of a PS-X EXE header to change (0 keeps the field), and sectors of text added.
struct ExeEdit {
    uint32_t gp = 0, taddr = 0, tsize = 0, baddr = 0, bsize = 0;
    uint32_t saddr = 0, ssize = 0;  // always written
    uint32_t extra_sectors = 0;     // text sectors appended (a byte pattern), tsize grown to match
};
std::string edit_exe(std::string exe, const ExeEdit& edit);

uint32_t le32(const std::string& bytes, size_t at);
// Writes a little-endian word into bytes at `at`.
void set_le32(std::string& bytes, size_t at, uint32_t value);

}  // namespace boot_test
