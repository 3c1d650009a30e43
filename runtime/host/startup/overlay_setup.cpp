// The overlay set-up on a thread of its own that start-up waits for, and its hand-over:
// the capture's tick and the worker's poll into the host frame, the worker's degraded
// reason into the run report.
#include <cstdio>
#include <exception>
#include <string>

#include "config/game/overlay_fingerprint.h"
#include "core/cpu/cpu_state.h"
#include "core/report/report_sources.h"
#include "host/files/host_paths.h"
#include "host/frame/host_frame.h"
#include "host/startup/capture_wiring.h"
#include "host/startup/overlay_setup.h"
#include "mods/mod_counters.h"
#include "overlays/autocompile/autocompile.h"
#include "overlays/autocompile/autocompile_setup.h"
#include "overlays/overlay_loader.h"
#include "platform/thread.h"

namespace {

struct SetupRun {
    OverlaySetupInputs inputs;
    std::exception_ptr error;
};

void run_setup(void* arg) {
    SetupRun* run = static_cast<SetupRun*>(arg);
    ModPhase phase(MOD_PHASE_OVERLAY_WORKER);
    try {
        setup_overlay_autocompile(run->inputs);
        phase.succeeded();
    } catch (...) {
        run->error = std::current_exception();
    }
}

// The host frame times it as its span of kind 2 ("provider_poll").
void poll_autocompile() { overlay_autocompile_ops()->poll(); }

}  // namespace

OverlaySetupInputs overlay_setup_inputs(const startup_state& s) {
    const runtime_defaults& rt = s.game->runtime;
    OverlaySetupInputs in;
    in.program_dir = host_exe_dir(s.argv0).string();
    in.data_dir = s.data_dir.string();
    in.project_dir = s.game->project_dir.string();
    in.game_id = s.game->id;
    in.durable_history = rt.overlay_capture_history;
    in.history_dir = rt.overlay_capture_persist_dir;
    in.config_hash = overlay_config_fingerprint(*s.game);
    in.native_block = rt.overlay_native_block;
    in.backend = rt.overlay_backend;
    in.game_toml = s.game_toml.string();
    in.gcc_cmd_set = rt.has_overlay_autocompile_cmd;
    in.gcc_cmd = rt.overlay_autocompile_cmd;
    in.tcc_cmd_set = rt.has_overlay_autocompile_cmd_tcc;
    in.tcc_cmd = rt.overlay_autocompile_cmd_tcc;
    // Shards are compiled with the precise slice checks the built-in code carries.
    in.cps_build = dispatch_cycle_precise != 0;
    return in;
}

int start_overlay_setup(const startup_state& s) {
    overlay_loader_install();
    if (!s.game || !s.game->runtime.overlay_cache) return -1;
    SetupRun run;
    run.inputs = overlay_setup_inputs(s);
    link_overlay_capture();
    int error = 0;
    {
        ModPhase wait(MOD_PHASE_OVERLAY_JOIN);
        platform_thread* thread = platform_thread_start(run_setup, &run, &error);
        if (thread) {
            platform_thread_join(thread);
        } else {
            run_setup(&run);  // no thread to be had: the same work, here
        }
        if (!run.error) wait.succeeded();
    }
    if (run.error) {
        try {
            std::rethrow_exception(run.error);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "morvelant: overlay cache init failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "morvelant: overlay cache init failed: %s\n", "unknown error");
        }
        return 1;
    }
    start_overlay_capture(s);
    host_frame_neighbours n = host_frame_neighbours_in_use();
    n.overlay_autocompile_poll = poll_autocompile;
    n.overlay_compile_running = [] { return overlay_autocompile_ops()->busy() != 0; };
    host_set_frame_neighbours(&n);
    report_source.autocompile_degraded = overlay_autocompile_degraded;
    return -1;
}
