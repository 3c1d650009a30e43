// The hand-over to the guest scheduler and what follows it.
#include <cstdio>

#include "core/dispatch/site_tables.h"
#include "core/dispatch/run_loop.h"
#include "core/report/fault.h"
#include "core/time/slice.h"
#include "host/files/exit_trace.h"
#include "host/host_services.h"
#include "host/host_teardown.h"
#include "host/netplay/netplay_session.h"
#include "host/standins.h"
#include "mods/mod_boot.h"
#include "host/startup/command_line.h"
#include "host/startup/startup_state.h"

int startup_run(startup_state& s) {
    std::printf("morvelant runtime: executing from PC=0x%08X\n", s.cpu.pc);
    hle_scheduler_announce();
    std::fflush(stdout);

    // A session's first frame waits for the peer; its swap interval is held from then on.
    if (netplay_session_running()) {
        std::fputs("morvelant: netplay waiting for peer START + tick-0 admit…\n", stdout);
        netplay_frame_barrier(-1);
        netplay_swap_hold();
    }
    // A run that is to go back to the front end and already asked to stop never starts.
    if (!(sched_exit_requested() && netplay_front_end_return())) sched_run(&s.cpu);
    if (sched_exit_requested() && netplay_front_end_return()) {
        host_teardown();
        MorvelantV4::mod_runtime_end();
        return 0;
    }

    write_exit_trace(&s.cpu);
    uint32_t result = 0;
    if (fault_boot_failed(&result)) {
        const char* why = boot_failure_text(result);
        fatal_crashf("boot failed: the boot ROM could not start a program from the disc%s%s (result code %u)",
                     why ? ": " : "", why ? why : "", result);
    }
    if (host_env_switch("PSX_EXIT_HALT") == 1)
        fatal_halt("top-level dispatch returned PC=0 (abnormal boot exit — inspect live)");
    // An end asked for (quit) has its origin already; otherwise the guest came back to PC
    // 0: a BIOS that did so without ever entering the game (nor a state loaded past it)
    // did not run it.
    const bool returned = !sched_exit_requested();
    if (returned && s.game && s.game->entry_pc && !dispatch_game_entry_reached() && host_after_state_load_count() == 0) {
        fatal_set_exit_origin("bios_return");
        std::fprintf(stderr,
                     "morvelant: the BIOS returned (PC=0x%08X) before it started the game program at 0x%08X; it is "
                     "not a BIOS that can boot this disc\n",
                     s.cpu.pc, s.game->entry_pc);
        return 1;
    }
    if (returned) fatal_set_exit_origin(guest_exit_origin(s.cpu.r[2]));
    std::printf("morvelant runtime: execution completed, PC=0x%08X\n", s.cpu.pc);
    std::printf("morvelant runtime: [slice diag] slice_fired=%llu slice_irq_taken=%llu dirty_insns=%llu "
                "exit_pc=0x%08X reason=%u iter=%u dispatchable=%u dirty=%u in_text=%u want=%u\n",
                (unsigned long long)sched_slice_counter(), 0ull, 0ull, sched_last_pc(), sched_run_state(), 0u, 0u, 0u,
                0u, 0u);
    return 0;
}
