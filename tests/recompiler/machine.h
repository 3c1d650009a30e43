// A fresh headless machine for the recompiler tests and the benchmark: a guest ROM
// loaded, run from the reset vector through sched_run, either on the interpreted
// backend or on a backend of generated code; or the game cases EXE side-loaded on the
// boot ROM and run from its entry, through generated game tables or interpreted.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/bus/code_pages.h"
#include "core/cpu/cpu_state.h"
#include "core/dispatch/backend.h"
#include "core/dispatch/game_dispatch.h"
#include "core/time/irq_delivery.h"
#include "guest_exe.h"

namespace recomp_test {

// The backends compiled into the tests from our guest ROMs.
extern "C" const bios_backend vt_bootrom_backend;
extern "C" const bios_backend vt_cases_backend;
// The kernel cases: with their symbol list and options, and from the image alone.
extern "C" const bios_backend vt_kernel_backend;
extern "C" const bios_backend vt_kernel_bare_backend;
// The CD read fixture: with the routine named to the recompiler, and without.
extern "C" const bios_backend vt_cdread_backend;
extern "C" const bios_backend vt_cdread_plain_backend;
// The game modules compiled into the tests from the game cases EXE: with the mod entry
// hooks at `hooked` and the instruction hook at `hook_site`; and with the precise checks.
extern "C" const game_tables vt_gamecases_game_tables;
extern "C" const game_tables vt_gamecases_cps_game_tables;
// The vsync wait program, its query routine a function of its own.
extern "C" const game_tables vt_vsyncwait_game_tables;

struct GuestRun {
    cpu_state cpu;
    std::vector<uint8_t> ram;
    uint64_t cycles = 0;
    uint32_t state = 0;
    uint64_t interpreted = 0;  // instructions the interpreter ran
    uint64_t native_calls = 0; // generated functions the dispatcher ran
    uint64_t crossings = 0;    // rows entered at another segment than their code's
    mem_write_watch_record kernel{};  // the kernel check's counters
    irq_ring_record last_delivery{};  // the newest interrupt delivery (zeroes: none)
};

// The RAM word of a run at a guest address.
uint32_t ram_word(const GuestRun& r, uint32_t addr);
// The first difference of two runs, or "" when the whole guest state agrees.
std::string difference(const GuestRun& a, const GuestRun& b);
// The same but for the time: the cycle count, and with `stamps` false the CPU record's
// cycle stamps (the multiplier's and the GTE's ready cycles, the last access's cycles).
std::string state_difference(const GuestRun& a, const GuestRun& b, bool stamps);

// The whole text of a file (a generated C file read back).
std::string text_of(const char* path);
// The file of a built guest fixture.
std::string guest_file(const std::string& name);
// Address of a symbol of a fixture's symbol list (0 when missing).
uint32_t guest_symbol(const std::string& list, const std::string& name);

// The machine's CPU record, reset with `rom` on `native` (null: the interpreter).
cpu_state& reset_machine(const std::string& rom, const bios_backend* native);
// Devices of a test's own that each reset registers after the core's (null: none).
void machine_set_devices(void (*attach)());
// Such devices: a serial port whose update is armed and raises root counter 2's
// interrupt at every 37th I_STAT read (the test keeps io_quiet_state to put it back).
// A real port's update catches up to the time it is called at: the times of its calls
// since it was attached are kept folded into one word.
void attach_sio_raising_timer2();
uint64_t sio_update_times();
// Runs from the CPU record's pc to the end.
GuestRun run_to_end(cpu_state& cpu);
// A word of guest RAM written directly (as a loader or a test does).
void put_word(uint32_t addr, uint32_t value);
// Address of a text symbol of the cases image (0 when missing).
uint32_t case_symbol(const std::string& name);
// Boots `rom` from the reset vector on `native` (null: the interpreter) and runs it to
// the end. `select` is written to the cases' select word first when non-zero.
GuestRun boot(const std::string& rom, const bios_backend* native, uint32_t select = 0);
// The same on a whole console (every device, the CD-ROM drive on `disc`); console_run.cpp.
GuestRun boot_console(const std::string& rom, const bios_backend* native, const std::string& disc);

// Address of a text symbol of the game cases image (0 when missing).
uint32_t game_symbol(const std::string& name);
// The game cases EXE: its entry, its text and where the text lies (physical).
using GameExe = vt_test::GuestExe;
const GameExe& game_exe();
// The same tables without native code: only their instruction hooks stay.
game_tables hooks_only(const game_tables& tables);
// Calls of the tests' instruction hook since the last run started, by where it ran.
struct HookCalls {
    uint32_t native = 0, interpreted = 0;
};
HookCalls hook_calls();
// Side-loads the game cases EXE on the boot ROM (interpreted; its exception vector serves
// the cases), runs the case at `select` from the EXE's entry with ra = 0 through `tables`
// (native code runs where they have it) and returns at the end. `booted`: as a BIOS
// leaves a game it read by CPU stores, with the game's entry point armed (its text pages
// not marked as written).
GuestRun run_game(const game_tables& tables, uint32_t select, bool booted = false);
// The same with another EXE of ours.
GuestRun run_exe(const GameExe& exe, const game_tables& tables, uint32_t select, bool booted = false);
// Work run_exe does once the machine is reset and loaded, right before the run (null: none).
void game_set_before_run(void (*work)());

// The widescreen site cases (ws_cases_machine.cpp): their EXE; their sites and the GTE's
// vertex note handed to the GPU, with a 320-wide display at num:den in `mode`; and all of
// it taken back.
const GameExe& ws_exe();
void ws_cases_configure(int num, int den, int mode);
void ws_cases_forget();

}  // namespace recomp_test
