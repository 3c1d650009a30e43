/*
 * Runs one boot on the process-wide console and copies out what the tests compare. boot() resets
 * the machine, applies the setup, runs the scheduler until it stops, and only then fills a BootRun
 * from the global memories and counters. The lookups in BootRun work on those copies, so a result
 * stays valid after later boots. The remaining helpers build discs and change executable headers
 * for the runs.
 */
#include "boot_run.h"

#include <cstring>
#include <fstream>

#include "../guest/bootrom/bootrom.h"
#include "cd_sector.h"
#include "console_machine.h"
#include "core/bus/io.h"
#include "core/report/fault.h"
#include "core/time/sched.h"
#include "devices/sio/pad.h"
#include "devices/spu/spu.h"
#include "iso_image.h"

namespace boot_test {

namespace {

// Shared by all runs, so two boots cannot overlap; reset_console is given it at the start of each.
cpu_state boot_cpu;

// A running total, so boot() takes it before and after the run and keeps the difference.
uint64_t mixed_non_silent() {
    spu_mix_info m{};
    spu_mix_stats(&m);
    return m.non_silent_frames;
}

}  // namespace

uint32_t BootRun::word(uint32_t addr) const {
    uint32_t v = 0;
    // The mask drops the segment bits and the offset within 1 KB: 0x1F800010 becomes 0x1F800000
    // and is read at scratchpad offset 0x10. Other addresses are folded into 2 MB of RAM, so
    // 0x80010000 reads offset 0x10000.
    if ((addr & 0x1FFFFC00) == 0x1F800000) std::memcpy(&v, scratchpad.data() + (addr & 0x3FF), 4);
    else std::memcpy(&v, ram.data() + (addr & 0x1FFFFF), 4);
    return v;
}

// Reaching the end of RAM counts as a difference at that offset, and empty bytes give -1.
long BootRun::differs(uint32_t addr, const std::string& bytes) const {
    const size_t at = addr & 0x1FFFFF;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (at + i >= ram.size() || ram[at + i] != uint8_t(bytes[i])) return long(i);
    return -1;
}

uint32_t BootRun::boot(uint32_t off) const { return word(BOOT_RESULTS + off); }
uint32_t BootRun::boot_mirror(uint32_t off) const { return word(BOOT_SCRATCH + off); }

std::string guest_file(const std::string& name) { return std::string(VT_GUEST_DIR) + "/" + name; }

BootRun boot(const BootSetup& setup) {
    cpu_state& cpu = boot_cpu;
    vt_test::reset_console(cpu, guest_file(setup.rom), setup.disc);
    // This, the pad and the fills come after reset_console, so the reset cannot undo them.
    if (setup.no_drive) io_register_device(IO_DEV_CDROM, nullptr);
    sio_set_pad_buttons(0, setup.pad1);
    for (const Fill& f : setup.fills) std::memset(mem_ram() + (f.addr & 0x1FFFFF), f.byte, f.length);
    const uint64_t quiet_before = mixed_non_silent();
    cpu_state_enter_reset(&cpu);
    sched_run(&cpu);
    spu_sync();

    BootRun r;
    r.ram.assign(mem_ram(), mem_ram() + mem_ram_size());
    r.scratchpad.assign(mem_scratchpad(), mem_scratchpad() + 1024);
    r.vram.assign(gpu_vram(), gpu_vram() + 1024 * 512);
    r.cycles = sched_now();
    r.vblanks = vblank_count();
    r.state = sched_run_state();
    r.pc = cpu.pc;
    r.boot_failed = fault_boot_failed(&r.boot_result) != 0;
    spu_voice_info(0, &r.voice0);
    r.non_silent_frames = mixed_non_silent() - quiet_before;
    return r;
}

std::string make_disc(const vt_test::TempDir& dir, const std::map<std::string, std::string>& files) {
    return dir.write("disc.iso", vt_test::make_iso(dir, files, "VTBOOT"));
}

std::string edit_exe(std::string exe, const ExeEdit& e) {
    // The 13 added for each sector makes neighbours differ (they start with 1, 14, 27), so a
    // sector loaded twice or out of order shows up.
    for (uint32_t k = 0; k < e.extra_sectors; ++k)
        for (uint32_t i = 0; i < 2048; ++i) exe.push_back(char(i * 7 + k * 13 + 1));
    if (e.extra_sectors) set_le32(exe, 0x1C, le32(exe, 0x1C) + e.extra_sectors * 2048);
    const std::pair<size_t, uint32_t> fields[] = {{0x14, e.gp}, {0x18, e.taddr}, {0x1C, e.tsize},
                                                  {0x28, e.baddr}, {0x2C, e.bsize}};
    // Runs after the size was grown, so an explicit tsize replaces the grown one.
    for (const auto& [at, value] : fields)
        if (value) set_le32(exe, at, value);
    // Zero is written too, so a default ExeEdit clears the stack fields the file came with.
    set_le32(exe, 0x30, e.saddr);
    set_le32(exe, 0x34, e.ssize);
    return exe;
}

uint32_t le32(const std::string& b, size_t at) {
    uint32_t v = 0;
    // Without the uint8_t cast a byte such as 0x80 could be sign-extended and set all the bits
    // above it. The bytes 00 00 01 80 give 0x80010000.
    for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
    return v;
}

void set_le32(std::string& b, size_t at, uint32_t value) {
    vt_test::put_le32(reinterpret_cast<uint8_t*>(&b[at]), value);
}

}  // namespace boot_test
