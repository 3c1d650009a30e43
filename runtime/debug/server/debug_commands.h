// The handlers of the command table, by family.
#pragma once
#include <cstdint>

#include "debug/server/debug_server.h"

// Basic machine commands.
void cmd_ping(int32_t id, const char* request);
// Each handler here shares one signature because the dispatcher calls it through the table as
// `c->handler(id, request)`. `id` is the number from the request's "id" key, or 0 when the key is
// absent, and goes back in the reply so the client can pair the two. `request` is the whole
// request text, never null and always terminated. Nothing is returned: a handler reports its
// outcome, success or failure, only through the debug_reply functions.
void cmd_frame(int32_t id, const char* request);
// A handler that closes the mailbox while it runs doesn't cut off its own answer. The dispatcher
// took its Mailbox pointer before the call and the mailbox is never destroyed, so the reply is
// still ended and the request still marked answered. Only later dispatches find mailbox() null and
// do nothing.
void cmd_quit(int32_t id, const char* request);
void cmd_get_registers(int32_t id, const char* request);
void cmd_read_ram(int32_t id, const char* request);
// A handler that reads numbers with arg_number, arg_hex or arg_hex_required has to return as soon
// as one answers false, since the error reply has already been made. It should read and check its
// arguments before changing any state, so that a refused request leaves nothing half done. For an
// optional key, load the default into the variable before the call, as an absent key doesn't write
// to it.
void cmd_write_ram(int32_t id, const char* request);
void cmd_game_options(int32_t id, const char* request);
void cmd_xlate(int32_t id, const char* request);
void cmd_frame_fingerprint(int32_t id, const char* request);
void cmd_record_frame(int32_t id, const char* request);
void cmd_record_frame_dump(int32_t id, const char* request);
void cmd_record_reads_dump(int32_t id, const char* request);
void cmd_synth_recurse(int32_t id, const char* request);

// Dispatch statistics, miss log and segment crossings.
void cmd_dispatch_stats(int32_t id, const char* request);
void cmd_segment_misses(int32_t id, const char* request);
void cmd_unknown_dispatch_log(int32_t id, const char* request);
void cmd_dispatch_check(int32_t id, const char* request);
void cmd_dispatch_tail(int32_t id, const char* request);

// CD-ROM and DMA commands.
void cmd_cdrom_state(int32_t id, const char* request);
void cmd_cdrom_sector_dump(int32_t id, const char* request);
void cmd_cdrom_sector_history(int32_t id, const char* request);
void cmd_cdrom_sector_history_clear(int32_t id, const char* request);
void cmd_cdrom_command_history(int32_t id, const char* request);
void cmd_cdrom_command_history_clear(int32_t id, const char* request);
void cmd_cdrom_trace_dump(int32_t id, const char* request);
void cmd_cdrom_trace_clear(int32_t id, const char* request);
void cmd_dma_state(int32_t id, const char* request);
void cmd_dma_trace_dump(int32_t id, const char* request);
void cmd_dma_trace_clear(int32_t id, const char* request);
void cmd_dma_cdrom_history(int32_t id, const char* request);
void cmd_warm_cd_route(int32_t id, const char* request);

// GTE and precise-geometry commands, geometry correction status.
void cmd_gte_state(int32_t id, const char* request);
void cmd_gte_ring_dump(int32_t id, const char* request);
void cmd_gte_intpl_dump(int32_t id, const char* request);
void cmd_gte_frame_stats(int32_t id, const char* request);
void cmd_gte_latch_dump(int32_t id, const char* request);
void cmd_pgxp(int32_t id, const char* request);
void cmd_pgxp_shadow(int32_t id, const char* request);
void cmd_pgxp_miss_ring(int32_t id, const char* request);
void cmd_pgxp_tri_ring(int32_t id, const char* request);
void cmd_pgxp_store_ring(int32_t id, const char* request);
void cmd_geom_correction(int32_t id, const char* request);

// GPU state commands.
void cmd_gpu_state(int32_t id, const char* request);
void cmd_gpu_opcodes(int32_t id, const char* request);
void cmd_gpu_ring_stats(int32_t id, const char* request);
void cmd_gpu_frame_dump(int32_t id, const char* request);
void cmd_a0_history(int32_t id, const char* request);
void cmd_c0_history(int32_t id, const char* request);
void cmd_capture_quads(int32_t id, const char* request);
void cmd_get_quads(int32_t id, const char* request);
void cmd_ws_aspect_cone_site(int32_t id, const char* request);

// Sound commands.
void cmd_spu_status(int32_t id, const char* request);
void cmd_spu_voices(int32_t id, const char* request);
void cmd_spu_ram(int32_t id, const char* request);
void cmd_spu_events(int32_t id, const char* request);
void cmd_spu_events_reset(int32_t id, const char* request);
void cmd_audio_stats(int32_t id, const char* request);
void cmd_audio_wav(int32_t id, const char* request);
void cmd_audio_events(int32_t id, const char* request);

// Input commands.
void cmd_set_input(int32_t id, const char* request);
// `request` points into the dispatcher's one static buffer, which the next request overwrites. A
// handler whose effect lasts beyond its return has to store the parsed values or copy the text,
// and must not keep the pointer.
void cmd_press(int32_t id, const char* request);
void cmd_pad_status(int32_t id, const char* request);
void cmd_clear_input(int32_t id, const char* request);
void cmd_input_route_clear(int32_t id, const char* request);
void cmd_input_route_append(int32_t id, const char* request);
void cmd_input_route_start(int32_t id, const char* request);
void cmd_input_route_stop(int32_t id, const char* request);
void cmd_input_route_status(int32_t id, const char* request);

// Serial port state and trace commands.
void cmd_sio_state(int32_t id, const char* request);
void cmd_mc_status(int32_t id, const char* request);
void cmd_pace_state(int32_t id, const char* request);
void cmd_sio_burst_stats(int32_t id, const char* request);
void cmd_sio_arm_audit(int32_t id, const char* request);
void cmd_sio_trace(int32_t id, const char* request);
void cmd_sio_trace_window(int32_t id, const char* request);
void cmd_sio_irq_dump(int32_t id, const char* request);
void cmd_sio_irq_window(int32_t id, const char* request);
void cmd_imask_trace(int32_t id, const char* request);
void cmd_card_handoff(int32_t id, const char* request);

// Memory-card commands.
void cmd_card_buffer_dump(int32_t id, const char* request);
void cmd_card_txn_dump(int32_t id, const char* request);
void cmd_card_read_summary(int32_t id, const char* request);
void cmd_card_read_summary_reset(int32_t id, const char* request);
void cmd_card_data_writes(int32_t id, const char* request);
void cmd_card_data_writes_reset(int32_t id, const char* request);
void cmd_card_trace_dump(int32_t id, const char* request);

// Event control block and watch commands.
void cmd_evcb_snapshot(int32_t id, const char* request);
void cmd_evcb_walk_dump(int32_t id, const char* request);
void cmd_evcb_walk_stats(int32_t id, const char* request);
// Arguments need the keyed form of a request. Without a "cmd" key the whole text is taken as the
// name, so a bare `watch 80010000` is looked up as that full string and not as `watch` with an
// argument, and is answered with "unknown command" unless an entry has exactly that name.
void cmd_watch(int32_t id, const char* request);
void cmd_unwatch(int32_t id, const char* request);

// Run control, save-state requests and host input.
void cmd_savestate(int32_t id, const char* request);
// The request counts as answered as soon as its handler returns, so a handler can't add to its
// reply later. Work that ends after the return has to leave its result in state that another
// request can read.
void cmd_savestate_status(int32_t id, const char* request);
void cmd_snapshot_status(int32_t id, const char* request);
void cmd_turbo(int32_t id, const char* request);
void cmd_turbo_state(int32_t id, const char* request);
void cmd_pause(int32_t id, const char* request);
// Handlers run to completion inside dispatch_debug_command, on the thread that called it. One that
// blocks holds up that thread, and no further request is served until it returns, because requests
// are picked up only by later calls of the dispatcher. A handler therefore must not wait for
// another command to arrive.
void cmd_continue(int32_t id, const char* request);
void cmd_step(int32_t id, const char* request);
void cmd_run_to_frame(int32_t id, const char* request);
void cmd_host_pause(int32_t id, const char* request);
void cmd_host_key(int32_t id, const char* request);
void cmd_host_button(int32_t id, const char* request);
void cmd_host_mouse(int32_t id, const char* request);
void cmd_debug_key(int32_t id, const char* request);
void cmd_menu_host(int32_t id, const char* request);

// Screenshots and image captures.
void cmd_screenshot(int32_t id, const char* request);
// For a handler that writes to a path named in the request, debug_file_open keeps the file inside
// the debug output folder: `shots/a.png` is accepted in form, while `/tmp/a.png` and
// `shots/../../a.png` are refused before anything is opened. When other code does the writing
// later, debug_target_refusal makes the same check on the path up front, so that the refusal can
// still go into this reply.
void cmd_screenshot_file(int32_t id, const char* request);
void cmd_screenshot_hires(int32_t id, const char* request);
void cmd_screenshot_wide_hires(int32_t id, const char* request);
void cmd_wide_shot(int32_t id, const char* request);
void cmd_wide_full(int32_t id, const char* request);
void cmd_dump_buffer(int32_t id, const char* request);
void cmd_present_shot(int32_t id, const char* request);
void cmd_present_shot_seq(int32_t id, const char* request);
void cmd_host_osd_shot(int32_t id, const char* request);
void cmd_overlay_image(int32_t id, const char* request);
void cmd_vram_peek(int32_t id, const char* request);
void cmd_gl_fbo_peek(int32_t id, const char* request);
void cmd_gl_vram_diff(int32_t id, const char* request);

// Frame history.
void cmd_history(int32_t id, const char* request);
void cmd_get_frame(int32_t id, const char* request);
// Names are compared whole, so an entry whose name begins like another's is not ambiguous and the
// order of the two in the table doesn't matter. Order counts only for equal names, where the first
// entry wins.
void cmd_frame_range(int32_t id, const char* request);
void cmd_frame_timeseries(int32_t id, const char* request);
void cmd_first_failure(int32_t id, const char* request);
void cmd_read_frame_ram(int32_t id, const char* request);
void cmd_set_snapshot(int32_t id, const char* request);
void cmd_get_snapshots(int32_t id, const char* request);

// The function-call trace, the freeze latch and the execution event ring.
void cmd_fntrace_arm(int32_t id, const char* request);
void cmd_fntrace_arm_clear(int32_t id, const char* request);
void cmd_fntrace_armed(int32_t id, const char* request);
void cmd_fntrace_clear(int32_t id, const char* request);
void cmd_fntrace_dump(int32_t id, const char* request);
void cmd_insn_freeze(int32_t id, const char* request);
void cmd_insn_freeze_status(int32_t id, const char* request);
void cmd_insn_freeze_target(int32_t id, const char* request);
void cmd_insn_freeze_snapshot(int32_t id, const char* request);
void cmd_event_ring_dump(int32_t id, const char* request);
void cmd_event_ring_tail(int32_t id, const char* request);
void cmd_event_ring_clear(int32_t id, const char* request);

// The freeze check and the chain trace.
void cmd_freeze_check(int32_t id, const char* request);
void cmd_chain_trace(int32_t id, const char* request);

// The BIOS image, kernel calls and guest thread contexts.
void cmd_bios_info(int32_t id, const char* request);
void cmd_hle_dump(int32_t id, const char* request);
void cmd_thread_ctx_ring(int32_t id, const char* request);
void cmd_guest_tty_dump(int32_t id, const char* request);
void cmd_bioscall_dump(int32_t id, const char* request);

// The interrupt, dispatch, stack and DMA hold context rings.
void cmd_irqctx_ring(int32_t id, const char* request);
void cmd_irq_exc_stats(int32_t id, const char* request);
void cmd_dma_hold_stats(int32_t id, const char* request);
void cmd_dma_hold_ring(int32_t id, const char* request);
void cmd_disp_ring(int32_t id, const char* request);
void cmd_sp_ring(int32_t id, const char* request);
void cmd_d44_ring(int32_t id, const char* request);

// Interrupt, timer, vblank, idle-skip, kernel watch and memory state.
void cmd_irq_state(int32_t id, const char* request);
void cmd_cycles_to_next_event(int32_t id, const char* request);
void cmd_vblank_rate(int32_t id, const char* request);
void cmd_kernel_bless(int32_t id, const char* request);
void cmd_timers_state(int32_t id, const char* request);
void cmd_idle_skip(int32_t id, const char* request);
void cmd_mem_words(int32_t id, const char* request);

// The register-call watch and the register watches.
void cmd_callret_watch(int32_t id, const char* request);
void cmd_s3_smear_watch(int32_t id, const char* request);
void cmd_ra_load_watch(int32_t id, const char* request);

// Host time: spans, frame walls and the host PC profile.
void cmd_host_span_ring(int32_t id, const char* request);
void cmd_frame_wall_ring(int32_t id, const char* request);
void cmd_host_profile(int32_t id, const char* request);

// The guest cycle profile, the phase profile, the starvation ring and the feature switches.
void cmd_gcp_ring(int32_t id, const char* request);
void cmd_phase_profile(int32_t id, const char* request);
void cmd_phase_hot(int32_t id, const char* request);
void cmd_starv_ring(int32_t id, const char* request);
void cmd_data_shards(int32_t id, const char* request);
void cmd_vsync_query_hle(int32_t id, const char* request);

// The thread-transition trace.
void cmd_parity_dump(int32_t id, const char* request);
void cmd_parity_ctl(int32_t id, const char* request);

// Write traces and watched ranges.
void cmd_wtrace_dump(int32_t id, const char* request);
void cmd_wtrace_stats(int32_t id, const char* request);
void cmd_wtrace_reset(int32_t id, const char* request);
void cmd_wtrace_boot_dump(int32_t id, const char* request);
void cmd_wtrace_boot_stats(int32_t id, const char* request);
void cmd_wtrace_boot_reset(int32_t id, const char* request);
void cmd_wtrace_all_dump(int32_t id, const char* request);
void cmd_wtrace_all_stats(int32_t id, const char* request);
void cmd_wtrace_all_reset(int32_t id, const char* request);
void cmd_wtrace_trans_dump(int32_t id, const char* request);
void cmd_wtrace_trans_stats(int32_t id, const char* request);
void cmd_wtrace_trans_reset(int32_t id, const char* request);
void cmd_call_focus_dump(int32_t id, const char* request);
void cmd_call_focus_stats(int32_t id, const char* request);
void cmd_call_focus_reset(int32_t id, const char* request);
void cmd_wtrace_range(int32_t id, const char* request);
void cmd_wtrace_arm(int32_t id, const char* request);
void cmd_wtrace_disarm(int32_t id, const char* request);
void cmd_wtrace_disarm_all(int32_t id, const char* request);
void cmd_wtrace_ranges(int32_t id, const char* request);

// Dirty-RAM execution.
void cmd_dirty_ram_stats(int32_t id, const char* request);
void cmd_dirty_ram_unsupported(int32_t id, const char* request);
void cmd_dirty_block_log(int32_t id, const char* request);
void cmd_dirty_flow_log(int32_t id, const char* request);
void cmd_dirty_insn_log(int32_t id, const char* request);
void cmd_dirty_block_dump_file(int32_t id, const char* request);
void cmd_dirty_insn_dump_file(int32_t id, const char* request);
void cmd_dirty_insn_gate(int32_t id, const char* request);
void cmd_dirty_break_range(int32_t id, const char* request);
void cmd_dirty_break_clear(int32_t id, const char* request);
void cmd_dirty_break_state(int32_t id, const char* request);

// The cycle watch, the PC probe and the MMIO trace.
void cmd_cyc_watch(int32_t id, const char* request);
// Where one command sets something up, another reads it and a third clears it, these are separate
// requests and separate dispatches. The program can run between them, so a handler shouldn't rely
// on an earlier command having been sent, or on the state still being as that command left it.
void cmd_cyc_watch_dump(int32_t id, const char* request);
void cmd_cyc_watch_clear(int32_t id, const char* request);
void cmd_pc_probe_arm(int32_t id, const char* request);
void cmd_pc_probe_dump(int32_t id, const char* request);
void cmd_pc_probe_clear(int32_t id, const char* request);
void cmd_mmio_dump(int32_t id, const char* request);

// Traces nothing fills and the settings they keep.
void cmd_mmio_clear(int32_t id, const char* request);
void cmd_capture_freeze(int32_t id, const char* request);
void cmd_rtrace_dump(int32_t id, const char* request);
void cmd_rtrace_clear(int32_t id, const char* request);
void cmd_rtrace_arm(int32_t id, const char* request);
void cmd_rtrace_ranges(int32_t id, const char* request);
void cmd_rtrace_stats(int32_t id, const char* request);
void cmd_gp1_dump(int32_t id, const char* request);
void cmd_card_mgr_trace(int32_t id, const char* request);
void cmd_card_mgr_clear(int32_t id, const char* request);
void cmd_fn_filter(int32_t id, const char* request);
void cmd_fn_disable(int32_t id, const char* request);
void cmd_fn_clear(int32_t id, const char* request);
void cmd_fn_stats(int32_t id, const char* request);
void cmd_fn_not_initialized(int32_t id, const char* request);
void cmd_sio_pc_trace(int32_t id, const char* request);
void cmd_sio_pc_window(int32_t id, const char* request);
void cmd_sio_ctrl_reg_trace(int32_t id, const char* request);
void cmd_sio_ctrl_reg_window(int32_t id, const char* request);
void cmd_sio_ctrl_reg_clear(int32_t id, const char* request);
void cmd_restore_trace(int32_t id, const char* request);
void cmd_restore_trace_window(int32_t id, const char* request);
void cmd_restore_trace_clear(int32_t id, const char* request);
void cmd_thread_trace(int32_t id, const char* request);
void cmd_thread_trace_clear(int32_t id, const char* request);
void cmd_sreg_trace_dump(int32_t id, const char* request);
void cmd_sreg_trace_find(int32_t id, const char* request);
void cmd_sreg_trace_stats(int32_t id, const char* request);
void cmd_sreg_trace_clear(int32_t id, const char* request);
void cmd_probe_trace(int32_t id, const char* request);
void cmd_probe_clear(int32_t id, const char* request);

// The MDEC and movies.
void cmd_mdec_state(int32_t id, const char* request);
void cmd_fmv_state(int32_t id, const char* request);
void cmd_mdec_trace(int32_t id, const char* request);
void cmd_mdec_trace_clear(int32_t id, const char* request);

// The disc roster, the tray log, the CD read log and the runtime menu.
void cmd_disc_select(int32_t id, const char* request);
void cmd_cd_reinsert(int32_t id, const char* request);
void cmd_disc_tray_log(int32_t id, const char* request);
void cmd_cd_read_log(int32_t id, const char* request);
void cmd_runtime_menu(int32_t id, const char* request);

// CD-ROM timing, loads and turbo.
void cmd_cdrom_instant_rate(int32_t id, const char* request);
void cmd_cdrom_bursts(int32_t id, const char* request);
void cmd_cdrom_timing(int32_t id, const char* request);
void cmd_cdrom_timing_dump(int32_t id, const char* request);
void cmd_turbo_loads(int32_t id, const char* request);
void cmd_turbo_audio_sink(int32_t id, const char* request);
void cmd_load_transitions(int32_t id, const char* request);
void cmd_cd_overwrite(int32_t id, const char* request);

// The overlay loader and native execution.
void cmd_overlay_loader_status(int32_t id, const char* request);
void cmd_overlay_candidates(int32_t id, const char* request);
void cmd_overlay_static_entries(int32_t id, const char* request);
void cmd_overlay_native_ring(int32_t id, const char* request);
void cmd_overlay_native_on(int32_t id, const char* request);
void cmd_overlay_native_off(int32_t id, const char* request);
void cmd_overlay_native_block(int32_t id, const char* request);
void cmd_overlay_cps_probe(int32_t id, const char* request);
void cmd_overlay_diff_on(int32_t id, const char* request);
void cmd_overlay_diff_off(int32_t id, const char* request);
void cmd_overlay_shadow_dump(int32_t id, const char* request);
void cmd_overlay_shadow_detail(int32_t id, const char* request);
void cmd_overlay_fp_dump(int32_t id, const char* request);
void cmd_overlay_irq_suppress_on(int32_t id, const char* request);
void cmd_overlay_irq_suppress_off(int32_t id, const char* request);
void cmd_overlay_irq_ratelimit(int32_t id, const char* request);
void cmd_overlay_native_event_granularity(int32_t id, const char* request);

// Overlay capture, autocompile and the code-page dump.
void cmd_autocompile_status(int32_t id, const char* request);
void cmd_autocompile_run(int32_t id, const char* request);
void cmd_overlay_rescan(int32_t id, const char* request);
void cmd_overlay_capture_dump(int32_t id, const char* request);
void cmd_overlay_dump(int32_t id, const char* request);

// Run status and the override listing.
void cmd_rewind_status(int32_t id, const char* request);
void cmd_overlay_status(int32_t id, const char* request);
void cmd_netplay_status(int32_t id, const char* request);
void cmd_host_launch_timings(int32_t id, const char* request);
void cmd_mod_cmd(int32_t id, const char* request);
void cmd_mod_counters(int32_t id, const char* request);
void cmd_resident_status(int32_t id, const char* request);
void cmd_resident_events(int32_t id, const char* request);
// A declaration here doesn't make a command reachable. The dispatcher finds handlers only through
// the debug_commands table, or the extra table given to set_test_commands, and clients use the
// name stored in the entry, not the function's name. A new command needs its entry placed before
// the one with the null name, which ends the search.
void cmd_func_override(int32_t id, const char* request);

// Display event ring, display ring, presented images and capture marks.
void cmd_gpu_timeline(int32_t id, const char* request);
void cmd_display_ring_get(int32_t id, const char* request);
void cmd_display_ring_aux(int32_t id, const char* request);
void cmd_display_ring_stats(int32_t id, const char* request);
void cmd_present_image_ring_stats(int32_t id, const char* request);
void cmd_present_image_ring_get(int32_t id, const char* request);
void cmd_capture_mark(int32_t id, const char* request);
void cmd_render_thread(int32_t id, const char* request);
void cmd_frame_gen(int32_t id, const char* request);

// Present rings, NCLIP statistics, swap cadence, present timing and device events.
void cmd_present_ring(int32_t id, const char* request);
void cmd_gl_present_ring(int32_t id, const char* request);
void cmd_gl_coh_ring(int32_t id, const char* request);
void cmd_nclip_stats(int32_t id, const char* request);
void cmd_perf(int32_t id, const char* request);
void cmd_latency(int32_t id, const char* request);
void cmd_devtrace_dump(int32_t id, const char* request);
void cmd_devtrace_ctl(int32_t id, const char* request);

// VR, stereo render pass and frame trace.
void cmd_openxr_stats(int32_t id, const char* request);
void cmd_openxr_views(int32_t id, const char* request);
void cmd_openxr_control(int32_t id, const char* request);
void cmd_openxr_input(int32_t id, const char* request);
void cmd_openxr_hands(int32_t id, const char* request);
void cmd_stereo_stats(int32_t id, const char* request);
void cmd_stereo_dump(int32_t id, const char* request);
void cmd_render_pass_dump(int32_t id, const char* request);
void cmd_render_pass_refuse(int32_t id, const char* request);
void cmd_render_pass_stats(int32_t id, const char* request);
void cmd_frame_trace(int32_t id, const char* request);

// Video, resolution and texture-pack commands.
void cmd_video_info(int32_t id, const char* request);
void cmd_video_set(int32_t id, const char* request);
void cmd_display_timing(int32_t id, const char* request);
void cmd_window_size(int32_t id, const char* request);
void cmd_display_aspect(int32_t id, const char* request);
void cmd_scanline(int32_t id, const char* request);
void cmd_dynres(int32_t id, const char* request);
void cmd_dynres_force(int32_t id, const char* request);
void cmd_dynres_check(int32_t id, const char* request);
void cmd_hd_textures(int32_t id, const char* request);
void cmd_hd_uploads(int32_t id, const char* request);
void cmd_fmv_hd(int32_t id, const char* request);

// Widescreen commands.
void cmd_ws_margin(int32_t id, const char* request);
void cmd_ws_hud_mode(int32_t id, const char* request);
void cmd_ws_tag_stats(int32_t id, const char* request);
void cmd_ws_aspect(int32_t id, const char* request);
void cmd_ws_nw(int32_t id, const char* request);
void cmd_ws_backdrop_ring(int32_t id, const char* request);
void cmd_ws_ui_groups(int32_t id, const char* request);
void cmd_ws_backdrop_margin(int32_t id, const char* request);
void cmd_ws_backdrop_stretch(int32_t id, const char* request);
void cmd_ws_dbg_stretch(int32_t id, const char* request);
void cmd_ws_far_threshold(int32_t id, const char* request);
void cmd_ws_dome(int32_t id, const char* request);
void cmd_ws_dome_probe(int32_t id, const char* request);
void cmd_ws_census(int32_t id, const char* request);
void cmd_tesk_freshfix(int32_t id, const char* request);

// Probe, profile and lockstep commands.
void cmd_xprobe(int32_t id, const char* request);
void cmd_xprobe_arm(int32_t id, const char* request);
void cmd_xprobe_watch(int32_t id, const char* request);
void cmd_ce_profile(int32_t id, const char* request);
void cmd_stack_profile(int32_t id, const char* request);
void cmd_vk_perf(int32_t id, const char* request);
void cmd_lockstep(int32_t id, const char* request);
void cmd_lockstep_func(int32_t id, const char* request);

// Renderer toggles and GPU statistics.
void cmd_texture_lod(int32_t id, const char* request);
void cmd_texture_filter(int32_t id, const char* request);
void cmd_gl_ws_ablate(int32_t id, const char* request);
void cmd_gl_wide_fast(int32_t id, const char* request);
void cmd_gl_interp(int32_t id, const char* request);
void cmd_frame_perf(int32_t id, const char* request);
void cmd_bloom(int32_t id, const char* request);
void cmd_post_shader(int32_t id, const char* request);
void cmd_post_aa(int32_t id, const char* request);
void cmd_fmv_chroma(int32_t id, const char* request);
void cmd_accurate_blending(int32_t id, const char* request);
void cmd_dithering(int32_t id, const char* request);
// The name taken from a request is held in 64 bytes, terminator included, so a table name longer
// than 63 characters could not be matched.
void cmd_batch_sites(int32_t id, const char* request);
