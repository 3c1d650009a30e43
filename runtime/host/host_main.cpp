#include "core/time/host_pause.h"
#include "host/netplay/netplay_session.h"
#include "host/regional/regional_prescan.h"
#include "host/host_main.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/report/fault.h"
#include "core/report/report_paths.h"
#include "devices/boot/preboot_host.h"
#include "host/files/host_paths.h"
#include "host/frame/host_frame.h"
#include "game/glue/player_folder.h"
#include "host/host_helpers.h"
#include "host/host_messages.h"
#include "host/host_teardown.h"
#include "host/menu/ingame_menu.h"
#include "host/standins.h"
#include "host/startup/command_line.h"
#include "host/startup/startup_state.h"
#include "mods/mod_audit.h"
#include "platform/atomic_file.h"
#include "platform/crash_handlers.h"
#include "platform/known_folders.h"
#include "renderer_gl/present/gl_swap.h"

namespace {

int run_mod_audit(int argc, const char* const* argv) {
    std::vector<std::string> folders;
    find_audit_request(argc, argv, &folders);
    const MorvelantV4::ModPluginAudit r = MorvelantV4::audit_mod_plugins(folders);
    std::printf("mod plugin audit: %zu manifest(s), %zu declared id(s), %zu registered id(s)\n", r.manifests,
                r.declared.size(), MorvelantV4::mod_registered_plugins().size());
    for (const std::string& e : r.errors) std::printf("  manifest error: %s\n", e.c_str());
    for (const std::string& id : r.undeclared) std::printf("  UNDECLARED (can never run): %s\n", id.c_str());
    const bool pass = !folders.empty() && r.errors.empty() && r.undeclared.empty();
    std::printf("mod plugin audit: %s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}

// A trial temporary beside the run report, removed at once: the folder takes new files.
void warn_if_unwritable(const fs::path& folder) {
    const std::string probe = (folder / "psx_last_run_report.json").string();
    if (platform_atomic_file* file = platform_atomic_begin(probe.c_str(), nullptr)) {
        platform_atomic_abandon(file);
        return;
    }
    std::fprintf(stderr,
                 "morvelant: WARNING: cannot write to the data folder %s; run reports and saves will not be kept\n",
                 folder.string().c_str());
}

// Up to the identity line: the streams, the data folder with its single-instance lock,
// the report folder.
int identify(startup_state& s) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    std::fputs("morvelant: main() entered\n", stderr);

    std::string message;
    const fs::path folder = vantorque_resolve_player_folder(host_exe_dir(s.argv0), &message);
    if (folder.empty()) {
        platform_release_stop_signals();  // the box may wait on the player
        host_warning_box("Cannot start", message);
        return 1;
    }
    const std::string text = folder.string();
    if (!report_set_data_dir(text.c_str())) {
        platform_release_stop_signals();
        host_warning_box("Cannot start", "The path of the folder for your saves and settings is too long: " + text);
        return 1;
    }
    s.data_dir = folder;
    host_set_data_dir(folder);
    warn_if_unwritable(folder);
    if (!host_utf8_code_page_active())
        std::fprintf(stderr,
                     "morvelant: UTF-8 code page not active (ANSI code page %u, Windows 10 1903+ needed); non-ASCII "
                     "file paths may fail\n",
                     platform_active_code_page());
    std::fprintf(stderr, "morvelant: execution=%s identity=%s\n", "ENHANCED", VT_BUILD_IDENTITY);
    // Where this run's saves, settings and reports go, said once.
    std::fprintf(stderr, "morvelant: data folder %s\n", text.c_str());
    std::fflush(stderr);
    return -1;
}

// The checks before boot speak through the host's boxes.
std::string expected_game_id(const std::string&, const std::string& default_id) { return default_id; }
const preboot_host_ops kPrebootOps = {host_report_error, host_warning_box, expected_game_id};

}  // namespace

extern "C" int host_main(int argc, char** argv) {
    // The slow-swap watch counts this run's swaps only.
    gl_swap_watch_reset();
    // Kept past the return: the run report written at exit reads the guest context in it.
    static startup_state s;
    s.argc = argc;
    s.argv = argv;
    s.argv0 = argc > 0 && argv[0] ? argv[0] : "";
    const char* const* args = argv;

    // A stop before the handlers exist would end the run without its report.
    platform_hold_stop_signals();
    const int prescan = prescan_regional_args(argc, args);
    if (prescan >= 0) return prescan;
    startup_options early;
    prescan_run_mode(argc, args, &early);
    host_set_run_mode(early.headless, early.hidden_window);
    if (const int rc = identify(s); rc >= 0) return rc;
    host_pause_set_veto(netplay_pause_veto);
    if (find_audit_request(argc, args, nullptr) >= 0) {
        platform_release_stop_signals();
        return run_mod_audit(argc, args);
    }
    host_shutdown_arm();
    host_keep_command_line(argc, argv);
    // A stop is served between start-up's phases and at each host frame, never inside the
    // handler: the run report written on the way out allocates, and a signal can land inside
    // the allocator.
    defer_stop_signals();
    preboot_set_host_ops(&kPrebootOps);
    int rc = -1;
    for (int (*phase)(startup_state&) : {startup_configure, startup_media, startup_devices, startup_run}) {
        if ((rc = phase(s)) >= 0) break;
        host_serve_stop_signal();
    }
    host_teardown();
    return rc >= 0 ? rc : 0;
}
