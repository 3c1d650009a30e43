// Start-up, device phase: the renderer, the devices, the memory cards, the watchdog, the
// front end and the guest CPU context.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "config/settings/game_options.h"
#include "core/accel/idle_skip.h"
#include "core/accel/wait_skip.h"
#include "core/bus/code_pages.h"
#include "core/bus/memlog.h"
#include "core/bus/mem.h"
#include "core/dispatch/backend.h"
#include "core/dispatch/bios_dispatch.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/dispatch/game_dispatch.h"
#include "core/dispatch/parity_trace.h"
#include "core/dispatch/run_loop.h"
#include "core/dispatch/site_tables.h"
#include "core/interp/interp.h"
#include "core/report/freeze_watchdog.h"
#include "core/report/report_sources.h"
#include "core/time/precise.h"
#include "core/time/sched.h"
#include "core/time/slice.h"
#include "core/time/vblank.h"
#include "debug/server/debug_server.h"
#include "devices/boot/preboot_survey.h"
#include "devices/boot/text_guard.h"
#include "devices/cdrom/cdaudio.h"
#include "devices/cdrom/cdrom.h"
#include "devices/cdrom/cdrom_accel.h"
#include "devices/disc/disc_mount.h"
#include "devices/dma/dma.h"
#include "devices/gte/gte_project.h"
#include "devices/mdec/mdec.h"
#include "devices/sio/memcard.h"
#include "overlays/overlay_loader.h"
#include "devices/sio/sio.h"
#include "devices/sio/sio_diag.h"
#include "devices/gte/pgxp/pgxp_options.h"
#include "host/startup/mod_arming.h"
#include "host/startup/overlay_setup.h"
#include "mods/mod_patches.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "gpu/transfer/gpu_transfer_log.h"
#include "gpu/wide/gpu_enhance.h"
#include "host/netplay/netplay_startup.h"
#include "host/session/load_receipt.h"
#include "host/frame/front_end.h"
#include "host/frame/front_end_state.h"
#include "host/picture/picture_wiring.h"
#include "host/picture/window_icon.h"
#include "host/queries/host_fragments.h"
#include "host/queries/host_rings.h"
#include "host/frame/host_frame.h"
#include "host/startup/gl_wiring.h"
#include "devices/spu/spu.h"
#include "host/audio/audio_output.h"
#include "host/startup/startup_input.h"
#include "host/startup/startup_roster.h"
#include "host/startup/startup_selfcheck.h"
#include "host/display_settings.h"
#include "host/display_values.h"
#include "host/host_messages.h"
#include "host/host_services.h"
#include "host/host_teardown.h"
#include "host/menu/menu_wiring.h"
#include "host/mod_enhancements.h"
#include "state/rewind/rewind.h"
#include "state/selfcheck/selfcheck.h"
#include "game/glue/entries.h"
#include "game/glue/hide_display.h"
#include "game/hd/hd_picture.h"
#include "game/glue/start_settings.h"
#include "host/standins.h"
#include "host/startup/device_reset.h"
#include "host/startup/disc_speed.h"
#include "host/startup/startup_state.h"
#include "platform/thread.h"
#include "state/savestate.h"

namespace {

// Any number other than 1 or 2 reads as software, 0 included.
const char* renderer_word(int kind) { return kind == 2 ? "vulkan" : kind == 1 ? "opengl" : "software"; }

// Both peers compare the software raster at 1x; OpenGL, where it can draw, only shows it.
int choose_netplay_renderer(bool opengl) {
    // The return value is the kind actually selected, 1 or 0, which startup_devices passes on to
    // the video set-up.
    gpu_select_renderer(opengl ? RENDERER_KIND_OPENGL : RENDERER_KIND_SOFTWARE);
    if (opengl)
        std::printf("morvelant: netplay — dual-raster (SW@1x CPU-auth + OpenGL present quality; no FBO readback)\n"
                    "morvelant: renderer backend requested: opengl (netplay dual-raster)\n");
    else
        std::printf("morvelant: renderer backend requested: software (netplay sim)\n");
    return opengl ? 1 : 0;
}

// The command line comes first, then settings.toml, then OpenGL as the default; a mod may change
// that result, and a hidden OpenGL context overrides them all. Example: no switch and renderer 2
// in the settings gives 2, which falls back to 1 and selects OpenGL; with plain headless the same
// settings select 0 and the line ends in "(headless)".
int choose_renderer(startup_state& s) {
    int kind = s.opt.renderer_kind;
    if (kind < 0 && s.settings.has_renderer) kind = s.settings.renderer;
    if (kind < 0) kind = 1;
    kind = host_mod_renderer_kind(kind);
    if (s.opt.headless_opengl) kind = 1;
    if (kind == 2) {
        std::printf("morvelant: Vulkan renderer is not available in this build (PSX_ENABLE_VULKAN=OFF); using "
                    "OpenGL instead.\n");
        kind = 1;
    }
    const bool plain_headless = s.opt.headless && !s.opt.headless_opengl;
    const bool game_asks = s.game && s.game->runtime.render_thread;
    // The player's render-thread setting counts whenever it is set, even to off; game.toml's wish
    // is used only when it is not.
    host_install_gl_renderer(s.settings.render_thread.set ? s.settings.render_thread.value : game_asks);
    host_front().dual_raster = s.opt.netplay;
    if (s.opt.netplay) return choose_netplay_renderer(kind == 1 && !plain_headless);
    const int selected = plain_headless ? 0 : kind;
    gpu_select_renderer(selected);
    const char* suffix = s.opt.headless_opengl ? " (hidden context)" : plain_headless && kind != 0 ? " (headless)" : "";
    std::printf("morvelant: renderer backend requested: %s%s\n", renderer_word(selected), suffix);
    return selected;
}

// The interpreter, its code-page checks and the dispatchers with the run loop's slices.
// The precise-geometry options, once the renderer is chosen.
void apply_precise_geometry(const startup_state& s) {
    pgxp_settings ps{};
    ps.geometry_correction = s.settings.geometry_correction.value;
    ps.perspective_texturing = s.settings.perspective_textures.value;
    // The environment beats the player's setting in both directions: "0", or text that does not
    // start with a number, turns the correction off. An empty value counts as unset.
    if (const char* v = std::getenv("PSX_TEXTURE_CORRECTION"); v && *v) ps.perspective_texturing = std::atoi(v) != 0;
    if (s.game) {
        // The rest comes from the game description's [video] keys.
        const runtime_defaults& rt = s.game->runtime;
        ps.cpu_mode = rt.pgxp_cpu_mode;
        ps.has_tolerance = rt.has_pgxp_tolerance;
        ps.tolerance = float(rt.pgxp_tolerance);
        ps.has_position_fallback = rt.has_pgxp_position_fallback;
        ps.position_fallback = rt.pgxp_position_fallback;
        ps.extended_range = rt.pgxp_preserve_projection;
        ps.mod_only = rt.pgxp_mod_only;
    }
    pgxp_option_inputs in{};
    // What is switched on below is the answer in o, not the wish in ps, since the options are
    // settled here with netplay taken into account.
    const pgxp_options o = pgxp_apply_options(&ps, s.opt.netplay, &in);
    // Through the GPU: it turns the precise vertex cache and the GTE's tracking on.
    gpu_set_geometry_correction(o.geometry_correction);
    // Perspective texturing follows geometry correction: asked for alone, it stays off.
    gpu_set_perspective_texturing(o.perspective_texturing && o.geometry_correction);
    pgxp_print_summary(&o, in.plugin, 0);
}

// The serial port's part of the watchdog's sample.
void serial_counters(watchdog_counters* io) {
    // The snapshot fills unsigned words while two of the watchdog's fields are signed, so those
    // two pass through locals.
    uint32_t pending = 0, card_active = 0;
    sio_ack_snapshot(&pending, &io->sio_irq_countdown, &io->sio_stat, &io->sio_ctrl, &card_active);
    io->sio_irq_pending = int32_t(pending);
    io->sio_card_active = int32_t(card_active);
    io->mc_max_state = int32_t(sio_card_max_state());
    io->tx_writes = int32_t(sio_tx_count());
}

// Dirty RAM is run by the interpreter: its blocks, instructions and entry polls.
void dirty_ram_counters(watchdog_counters* io) {
    const interp_counters c = interp_get_counters();
    io->dirty_ram_blocks = c.blocks_run;
    io->dirty_ram_insns = c.insns_run;
    io->dirty_pump_count = c.dirty_polls;
    io->dirty_pump_max_gap_insns = c.dirty_poll_max_gap;
}

// Sets up the dispatch tables and hooks that the guest runs through. It must come before
// startup_install_armed_plan, which puts the mods' overrides and entry hook into these tables; run
// afterwards, the resets here would work on tables already holding the plan.
void prepare_guest_execution() {
    code_pages_install();
    bios_dispatch_reset();
    bios_interp_backend_describe(mem_bios(), MEM_BIOS_SIZE);
    game_dispatch_use(nullptr);
    // One record is zeroed, filled by several modules and installed once at the end. The
    // function-entry hook is assigned after the code-page fill, so that assignment stands over
    // anything the fill put there; a module added later must fill the record before
    // dispatch_set_hooks.
    dispatch_hooks hooks{};
    code_pages_fill_dispatch_hooks(&hooks);
    hooks.function_entry = function_entry_hook;
    wait_skip_fill_dispatch_hooks(&hooks);
    dispatch_set_hooks(&hooks);
    run_loop_set_hooks(nullptr);
    // Same pattern for the slice hooks: every filler, the mods' included, writes into this one
    // record, and it is installed only when complete. Fields no one fills stay null.
    slice_hooks extra{};
    extra.exec_kind = interp_exec_kind_word();
    extra.exec_subkind = interp_exec_subkind_word();
    savestate_fill_slice_hooks(&extra);
    idle_skip_fill_slice_hooks(&extra);
    selfcheck_fill_slice_hooks(&extra);
    extra.rewind_service = rewind_service;
    extra.debug_service = debug_slice_service;
    extra.gpu_pending_vblank_reset = gpu_clear_vblank_callbacks;
    extra.cdrom_dma_active = dma_cdrom_active;
    startup_mod_hooks(&extra);
    extra.overlay_unit_depth = overlay_unit_depth;
    run_loop_install_slice_hooks(&extra);
    debug_install();
    host_debug_view_install();
    report_source.interp_site_stats = report_interp_dispatch_counters;
    report_source.interp_unsupported = report_interp_last_unsupported;
    report_source.recursion_func = interp_recursion_func;
    report_source.serial_counters = serial_counters;
    report_source.dirty_ram_counters = dirty_ram_counters;
    report_source.stack_profile = host_stack_profile_json;
}

// What a state load, rewind or rollback leaves behind outside the scheduler: the idle
// skip's candidate, and a delayed load and the slice mark of the interpreter.
void reset_after_restore() {
    // All three hold facts about the code that ran before the restore. A delayed load left
    // pending, for example, would write its old value into a register of the restored state.
    idle_skip_reset(0);
    interp_load_delay_reset();
    interp_slice_counter_reset();
}

// The idle-loop skip's switches, audited sites, store writer and the bus's tracking words.
void wire_idle_skip(const startup_state& s) {
    // Without a game rt is null and both switches are passed as off, but the writer, the restore
    // hook and the guards below are still wired.
    const runtime_defaults* rt = s.game ? &s.game->runtime : nullptr;
    idle_skip_configure(rt && rt->idle_skip, rt && rt->idle_skip_store_counters);
    idle_skip_set_writer(mem_write32);
    idle_skip_set_store_words(&mem_tracking.active, &mem_tracking.addr, &mem_tracking.value);
    if (rt) {
        const size_t listed = rt->idle_skip_store_counter_sites.size();
        idle_skip_set_sites(rt->idle_skip_store_counter_sites.data(), uint32_t(listed));
        // Asked back from the scheduler instead of read from game.toml, so that the printed line
        // tells the state in force, environment override included.
        const bool on = sched_idle_skip_enabled() != 0;
        std::printf("morvelant: idle_skip %s%s\n", on ? "enabled" : "disabled",
                    std::getenv("PSX_IDLE_SKIP") ? " (environment override)" : "");
        const char* ext = std::getenv("PSX_IDLE_SKIP_EXT");
        // When PSX_IDLE_SKIP_EXT is set, only its first character counts: "1" means on, while "0",
        // "yes" and an empty value mean off. Unset, game.toml's key decides. The result is used
        // here only to word the message.
        const bool store_counters = ext ? ext[0] == '1' : rt->idle_skip_store_counters;
        if (on && store_counters)
            std::printf("morvelant: idle_skip store-counter loops on%s, %zu audited site(s)%s\n",
                        ext ? " (environment override)" : "", listed,
                        listed ? "" : " -- none listed, so nothing is skipped");
    }
    // A netplay session (the start-up got this far only with one) runs both peers alike.
    if (s.opt.netplay) idle_skip_force_off_netplay();
    // Every later restore goes through this hook, so any new state kept outside the scheduler that
    // depends on the running code belongs in reset_after_restore.
    sched_set_restore_hook(reset_after_restore);
    memlog_install();
    idle_skip_set_guards(precise_slice_running, memlog_active);
}

// The vsync query routine of the game description arms the wait-skip (the address
// words are handed over here; the description alone would leave it idle).
void wire_wait_skip(const startup_state& s) {
    wait_skip_reset();
    wait_skip_set_probes(cdrom_recent_activity, precise_slice_running);
    // The reset and the probes above apply to every run. An address of zero means the description
    // names no query routine, and then the event-horizon sites listed below are not registered
    // either, even if there are some.
    if (!s.game || !s.game->vsync_query_func) return;
    const game_config& g = *s.game;
    const wait_skip_trigger t{g.vsync_query_func, g.vsync_counter_addr, g.vsync_gpustat_ptr_addr,
                              g.vsync_timer1_ptr_addr, g.vsync_timer1_cache_addr};
    wait_skip_set_trigger(&t, g.event_horizon_any);
    for (const uint32_t pc : g.event_horizon_sites) sched_horizon_add_site(pc);
    for (const uint32_t pc : g.event_horizon_extra_sites) sched_horizon_add_site2(pc);
}

// What the host frame's load and movie rules read of the drive and the movie decoder.
bool drive_busy() { return cdrom_data_reading() != 0; }
bool disc_recently_read() { return cdrom_recent_activity() || cdrom_boost_active(); }
bool xa_playing() { return cdaudio_state_record()->xa_streaming != 0; }

void wire_drive_neighbours() {
    // The record in use is copied, only this function's fields are changed and the whole is put
    // back. Starting from an empty record would drop the entries other wiring has set; the game
    // layer's wiring and the overlay set-up follow the same steps for that reason.
    host_frame_neighbours n = host_frame_neighbours_in_use();
    n.drive_busy = drive_busy;
    n.disc_recently_read = disc_recently_read;
    n.mdec_decode_count = mdec_decode_count;
    n.seconds_since_mdec_decode = mdec_seconds_since_decode;
    n.xa_playing = xa_playing;
    host_set_frame_neighbours(&n);
}

// The game layer's per-frame entries, before and after the pads are read, and its screens
// the present step leaves unshown.
void wire_game_neighbours() {
    host_frame_neighbours n = host_frame_neighbours_in_use();
    n.game_per_vblank = vantorque_vblank;
    n.game_per_frame = vantorque_frame;
    // The game layer answers with a number, and the wrapper turns it into the bool the frame
    // expects.
    n.game_blank_screen = [] { return vantorque_hide_display() != 0; };
    n.hd_picture = vantorque_hd_picture;
    host_set_frame_neighbours(&n);
}

// The mounted disc's region chooses the video standard; without a disc it is NTSC.
void choose_video_standard(const startup_state& s) {
    int pal = 0;
    if (!s.mount.empty()) {
        const disc_inspection disc = inspect_disc_image(s.mount.string(), s.game ? s.game->id : "", nullptr);
        // Only the exact word "PAL" selects PAL. Any other region, an unrecognised one included,
        // leaves the standard at NTSC.
        pal = disc.region == "PAL";
        if (!disc.serial.empty())
            std::printf("morvelant: disc region %s (serial %s)\n", disc.region.c_str(), disc.serial.c_str());
    }
    gpu_set_video_standard(pal);
}

// A negative result means go on; zero or more is the exit status. The steps after the opening run
// in either case, except the display filters and the bezel report, which need a front end that
// opened.
int open_front_end(const startup_state& s) {
    front_end_request r;
    r.headless = s.opt.headless;
    r.headless_opengl = s.opt.headless_opengl;
    r.hidden_window = s.opt.hidden_window;
    r.title = s.opt.window_title;
    // Zero stands for no width in settings.toml.
    r.window_width = s.settings.has_window_width ? s.settings.window_width : 0;
    r.aspect_w = host_display().aspect_w, r.aspect_h = host_display().aspect_h;
    r.fullscreen = s.settings.has_fullscreen ? s.settings.fullscreen : 0;
    const user_settings& u = s.settings;
    // The renderer passed on is the player's wish after the mods' say, with the same default of 1
    // as choose_renderer, not the kind selected there. A headless run may therefore record OpenGL
    // while drawing in software.
    host_services_set_display_state(r.fullscreen, host_mod_renderer_kind(u.has_renderer ? u.renderer : 1),
                                    u.frame_generation, u.render_thread.value, u.present_thread, u.vsync);
    r.vsync = s.settings.vsync;
    r.low_latency_input = s.settings.low_latency_input;
    // Netplay peers compare the software raster at 1x, so the scale is not offered for change
    // while such a session runs.
    r.live_scale = !s.opt.netplay;
    if (s.game) r.audio_buffer_ms = double(s.game->runtime.audio_buffer_ms);
    // A missing volume means full, and a missing mute key means sound on.
    host_set_master_volume(s.settings.has_master_volume ? s.settings.master_volume : 100);
    host_set_muted(s.settings.has_muted && s.settings.muted);
    host_set_mute_in_background(s.settings.game.mute_in_background.set && s.settings.game.mute_in_background.value);
    const int rc = host_open_front_end(r);
    if (rc < 0) host_apply_display_filters();
    host_picture_start(s.argv0, s.settings.game.movie_filter.set && s.settings.game.movie_filter.value != 0);
    host_set_fmv_config_path(s.game_toml.string());
    // Either source is enough to start dynamic resolution: a request through the host services or
    // the resolution settings.
    dynres_init(host_services_dynres_requested() || host_resolution().dynamic_resolution);
    if (rc < 0 && host_front().gl_context) host_report_bezel_artwork(host_mod_bezel_artwork(), s.argv0);
    // The reference the restart bits are told against.
    host_get_display_settings(nullptr);
    return rc;
}

// PSX_LOAD_SLOT unset or empty leaves no trace. Otherwise one outcome is noted for the load
// receipt: a null reason when the load was staged, else a word for why not, with slot -1 when the
// text gave no slot. None of these outcomes stops start-up.
void stage_load_slot(bool netplay) {
    const char* v = std::getenv("PSX_LOAD_SLOT");
    if (!v || !v[0]) return;
    const int slot = load_slot_from_text(v);
    if (slot < 0) {
        std::fprintf(stderr, "morvelant: PSX_LOAD_SLOT=%s ignored (expected 0..%d)\n", v, 11);
        load_request_note(-1, "state_load_request_invalid");
    } else if (netplay) {
        // In netplay the load is not even requested, since it would change this player's state
        // alone.
        load_request_note(slot, "state_load_unavailable_netplay");
    } else if (savestate_request_load(slot)) {
        std::printf("morvelant: PSX_LOAD_SLOT=%d staged\n", slot);
        load_request_note(slot, nullptr);
    } else {
        std::fprintf(stderr, "morvelant: PSX_LOAD_SLOT=%d could not be staged\n", slot);
        load_request_note(slot, "state_load_request_refused");
    }
}

// The slots: per-BIOS folders in the writable folder, named by the game's entry word.
bool configure_save_states(const startup_state& s) {
    // Needs s.game, which the caller has tested. The disc number sets slots apart only for a game
    // of several discs: the second of three gives 2, while a single-disc game gives 0 whatever is
    // selected.
    savestate_set_disc_token(s.game->discs.size() >= 2 ? s.selected_disc : 0);
    std::string name = s.bios.filename().string();
    // The cast matters: tolower is undefined for a negative char, which a non-ASCII file name can
    // contain. With the case folded, "OpenBIOS.BIN" matches the test below.
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::string root = s.writable_dir.string();
    // Any BIOS file not named openbios.bin uses the scph1001 folder name, whatever its model; the
    // checksum passed along is what tells two such images apart.
    savestate_configure(root.c_str(), mem_bios_checksum(), s.game->entry_pc, name == "openbios.bin" ? "openbios" : "scph1001",
                        0);
    std::string scope;
    // The scope of the committed mod plan becomes part of the slots' identity. Without it start-up
    // ends, so that no state is saved or loaded under a scope that does not match the plan.
    if (!startup_mods_save_scope(&scope)) return false;
    savestate_set_mods_token(scope.c_str());
    savestate_set_after_load_hook(host_after_state_load);
    // Static, so that the record whose address is handed over outlives this function.
    static const savestate_host_hooks asks = {host_save_must_wait, host_before_state_save, host_state_saved,
                                              host_state_load_allowed};
    savestate_set_host_hooks(&asks);
    return true;
}

// The player's rewind settings, then the switch and its overrides.
void start_rewind() {
    const host_enhancement_settings& e = host_enhancements();
    rewind_set_enabled_setting(e.rewind);
    rewind_set_depth_setting(e.rewind_size);
    rewind_set_interval_setting(e.rewind_interval);
    uint32_t bios = 0, entry = 0;
    // The identity is read back from the save states, so configure_save_states must have run
    // first. The three settings go in before rewind_init, which starts with them.
    savestate_identity(&bios, &entry);
    rewind_init(bios, entry);
}

// The field of view: the game description's, then the player's setting when it is in
// range, then its switch; each value out of range is named.
double read_fov_setting(const startup_state& s) {
    // Each source replaces the one before only when its value is valid. Example: 1.2 from
    // game.toml, 9 in settings.toml and "1.5" in the environment give 1.5, with a line printed
    // about the 9; without the environment the 1.2 stands.
    double fov = 1.0;
    std::error_code ec;
    if (s.game && std::filesystem::is_regular_file(s.game_toml, ec))
        fov = gte_read_fov_scale(s.game_toml.string().c_str());
    if (s.settings.has_fov_scale) {
        if (fov_scale_valid(s.settings.fov_scale)) fov = s.settings.fov_scale;
        else
            std::fprintf(stderr, "morvelant: settings.toml [video] fov_scale %g ignored (must be > 0 and <= 8)\n",
                         s.settings.fov_scale);
    }
    if (const char* v = std::getenv("PSX_GTE_FOV_SCALE")) {
        // Parsed into a variable of its own, so a refused text leaves the value found so far
        // untouched.
        double given = 0.0;
        if (parse_fov_scale(v, &given)) fov = given;
        else std::fprintf(stderr, "morvelant: PSX_GTE_FOV_SCALE=\"%s\" ignored (must be a number > 0 and <= 8)\n", v);
    }
    return fov;
}

}  // namespace

// Runs after startup_configure. Returns -1 when the guest is ready to run, otherwise the exit
// status. The address of s.cpu is handed to the scheduler, the debug server and the GPU among
// others, so s must stay where it is for as long as they run.
int startup_devices(startup_state& s) {
    const int renderer = choose_renderer(s);
    apply_precise_geometry(s);
    // The game's defaults go in first, then the mods' resolution, then the video set-up that uses
    // it, then the mods' other enhancements on top.
    host_set_enhancement_defaults(host_enhancement_defaults_of(s.game ? &s.game->runtime : nullptr));
    host_apply_mod_resolution();
    configure_video(s, renderer);
    host_apply_mod_enhancements();
    host_frame_state().fov_scale = read_fov_setting(s);
    if (s.game) host_frame_state().depth24_margin = int(s.game->runtime.depth24_trailing_margin);
    const std::string mount = s.mount.string();
    host_reset_devices(mount.c_str());
    install_site_tables(s.game.get());
    ws_configure_from_game(s.game.get());
    // Asked after the device reset, which was given the mount path. A disc that was chosen but is
    // not in the drive ends start-up here; a run with no disc chosen passes.
    if (!s.disc.empty() && !cdrom_disc_present()) {
        // Examined again only for the warning, to name the file actually mounted and any reason
        // found.
        const disc_mount_plan plan = validate_cue_for_play(s.disc);
        std::string text =
            "The disc image was found and verified, but the CD-ROM drive could not mount it, so the game would boot "
            "with an empty drive.\n\nSelected:\n" +
            s.disc.string();
        if (!plan.mount.empty() && plan.mount != s.disc) text += "\nMounted as:\n" + plan.mount.string();
        if (!plan.message.empty()) text += "\n\n" + plan.message;
        text += "\n\nIf this is a .cue, check that every FILE line it names exists next to it; selecting the .bin "
                "directly also works.";
        host_warning_box("Disc Could Not Be Mounted", text);
        return 1;
    }
    if (!s.mount.empty()) mod_enable_disc_patches();
    // After the device reset, which puts the bus's window back to its own.
    install_image_window(s.game.get());
    if (s.game) arm_warm_cd_routes(s.game->runtime);
    choose_video_standard(s);
    if (s.game)
        arm_text_image_guard(s.game->exe_path.string(), s.game->load_address, s.game->text_size, s.mount.string());
    if (s.game) apply_disc_speed(s.game->runtime);

    // The paths record holds bare pointers into these strings, so they must be named locals that
    // live until memcard_load returns; temporaries would leave the pointers dangling.
    const std::string card1 = s.card1.string(), card2 = s.card2.string();
    const memcard_paths cards{card1.c_str(), s.card1_enabled ? 1u : 0u, card2.c_str(), s.card2_enabled ? 1u : 0u};
    memcard_load(s.writable_dir.string().c_str(), &cards);
    host_teardown_hold_cards();
    host_teardown_at_exit();
    // Exit handlers run in reverse order of registration, so the options are saved before any
    // handler registered earlier gets its turn.
    std::atexit(game_options_save);
    start_freeze_watchdog("psx-runtime");
    if (s.game && s.game->entry_pc) game_entry_set_target(s.game->entry_pc);

    // For this step, the netplay request and the overlay set-up, zero or more ends start-up with
    // that status and a negative value goes on. Zero is thus an ordinary end, not a sign to
    // continue.
    if (const int rc = open_front_end(s); rc >= 0) return rc;
    if (const int rc = netplay_startup_request(s); rc >= 0) return rc;
    host_menu_start(s.argv0, s.opt.window_title.c_str());
    startup_host_input(s, !host_frame_state().headless);
    gpu_set_vblank_callback(on_host_vblank);
    wire_drive_neighbours();
    wire_game_neighbours();
    // Without an output (headless, no device) the pump drains and drops.
    irq_set_audio_pump(audio_pump_service);
    spu_set_output_gate(host_spu_output_discard);

    // The CPU state is cleared before anything is wired to it, and it is put into its reset state
    // only after the dispatchers, the mod plan and the overlays are in place.
    cpu_state_init(&s.cpu);
    prepare_guest_execution();
    precise_configure();
    wire_idle_skip(s);
    parity_trace_startup();
    wire_wait_skip(s);
    plan_bios_backend(s);
    startup_install_armed_plan();
    // The check needs the plan installed just above. Netplay waives it because the plan then comes
    // from the other player.
    if (!startup_check_game_package(s.opt.netplay)) return 1;
    if (const int rc = start_overlay_setup(s); rc >= 0) return rc;
    cpu_state_enter_reset(&s.cpu);
    start_disc_roster(s);
    // Slots and rewind are identified by the entry address, so without a game or with an address
    // of zero none of this is started and PSX_LOAD_SLOT is not read. The order inside counts too:
    // the slots must be configured before rewind reads their identity and before a load is staged.
    if (s.game && s.game->entry_pc) {
        if (!configure_save_states(s)) return 1;
        start_rewind();
        start_selfcheck(&s.cpu);
        if (!vantorque_start_language_disc()) return 1;
        stage_load_slot(s.opt.netplay);
    }
    cpu_state_attach(&s.cpu);
    slice_set_context(&s.cpu);
    debug_set_context(&s.cpu);
    // Opened only after the debug server has its CPU context, so a client that connects at once
    // finds one. A negative port means no server was asked for.
    if (s.opt.debug_port >= 0) debug_transport_start(s.opt.debug_port);
    gpu_set_cpu_context(&s.cpu);
    return -1;
}
