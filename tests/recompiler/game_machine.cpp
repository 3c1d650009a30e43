// The game cases EXE on the recompiler tests' machine: side-loaded as a loader leaves it,
// with the boot ROM for the exception vector, and the tests' instruction hook.
#include <cstring>

#include "../guest/game_cases/game_cases.h"
#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "core/dispatch/site_tables.h"
#include "machine.h"

namespace recomp_test {

namespace {

HookCalls hooks_seen;
void (*before_run)() = nullptr;

}  // namespace

uint32_t game_symbol(const std::string& name) { return guest_symbol("game_cases.sym", name); }

const GameExe& game_exe() {
    static const GameExe exe = vt_test::read_guest_exe(guest_file("game_cases.exe"));
    return exe;
}

game_tables hooks_only(const game_tables& tables) {
    game_tables t{};
    t.ranges = tables.ranges;  // none counted: no compiled extent
    t.hooks = tables.hooks;
    t.hook_count = tables.hook_count;
    return t;
}

HookCalls hook_calls() { return hooks_seen; }

GuestRun run_game(const game_tables& tables, uint32_t select, bool booted) {
    return run_exe(game_exe(), tables, select, booted);
}

GuestRun run_exe(const GameExe& exe, const game_tables& tables, uint32_t select, bool booted) {
    cpu_state& cpu = reset_machine(guest_file("bootrom.rom"), nullptr);
    game_dispatch_use(&tables);
    hooks_seen = {};
    std::memcpy(mem_ram() + exe.load, exe.text.data(), exe.text.size());
    // Native code runs while RAM holds the compiled text. Text without native code is
    // interpreted, as a loader's DMA leaves it: written.
    mem_set_reference_image(exe.load, exe.text.data(), uint32_t(exe.text.size()));
    if (booted) game_entry_set_target(exe.entry);
    else if (!tables.row_count) mem_mark_pages_dirty(exe.load, uint32_t(exe.text.size()));
    put_word(GAME_SELECT, select);
    cpu_state_enter_reset(&cpu);
    cpu.pc = exe.entry;
    cpu.r[29] = exe.stack;
    cpu.r[31] = 0;
    if (before_run) before_run();
    return run_to_end(cpu);
}

void game_set_before_run(void (*work)()) { before_run = work; }

}  // namespace recomp_test

// The tests' instruction hook: counts its calls in guest RAM, so the runs compare them too.
extern "C" void game_cases_hook(cpu_state*, uint32_t, uint32_t, int32_t from_interp) {
    uint32_t n;
    std::memcpy(&n, mem_ram() + (GAME_HOOKS & 0x1FFFFF), 4);
    recomp_test::put_word(GAME_HOOKS, n + 1);
    ++(from_interp ? recomp_test::hooks_seen.interpreted : recomp_test::hooks_seen.native);
}
