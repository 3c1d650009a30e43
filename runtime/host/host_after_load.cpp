// What the host does after a save state or a rewind snapshot was loaded, and after the
// self-check restored one: counters, pictures and pacing start afresh, the renderer
// takes the loaded VRAM.
#include "core/dispatch/site_tables.h"
#include "devices/input/mouse_capture.h"
#include "devices/mdec/mdec.h"
#include "gpu/display/gpu_display.h"
#include "host/audio/audio_output.h"
#include "host/dynres/dynres_feed.h"
#include "host/frame/host_frame.h"
#include "host/frame/host_present.h"
#include "host/host_services.h"
#include "host/picture/frame_smoothing.h"
#include "host/picture/movie_filter.h"
#include "host/session/load_receipt.h"
#include "game/glue/entries.h"
#include "host/standins.h"
#include "mods/mod_patches.h"
#include "renderer_gl/diag/gl_default_queries.h"
#include "renderer_gl/present/gl_present.h"

namespace {

int loads = 0;
bool entry_seen = false;

// The renderer's copy of VRAM is the loaded one, and no frame of before is shown again.
void renderer_takes_loaded_vram() {
    renderer_upload_full_vram();
    gl_renderer_invalidate_history();
}

// The present path starts afresh; `previous_movie` is what the movie-start blanking
// takes as the frame before.
void restart_presenting(bool previous_movie) {
    host_reset_present_state();
    present_blank_state& b = present_blanking();
    b.fresh_request = true;
    b.movie_armed = false;
    b.previous_movie = previous_movie;
}

bool movie_or_load_running() {
    const host_frame_neighbours& n = host_frame_neighbours_in_use();
    return gpu_display_is_24bit() || mdec_active_within(8) || (n.drive_busy && n.drive_busy()) ||
           (n.xa_playing && n.xa_playing());
}

}  // namespace

int host_after_state_load_count() { return loads; }

void host_after_state_load() {
    ++loads;
    if (!entry_seen && dispatch_game_entry_reached()) {
        entry_seen = true;
        host_apply_widescreen_state(true);
    }
    host_mouse_release();
    mod_reapply_after_restore();
    dynres_settle(2.0);
    vantorque_state_loaded();
    host_smooth_60fps_reset();
    host_movie_filter_reset();
    restart_presenting(gpu_display_is_24bit() != 0);
    audio_request_reset();
    gpu_depth24_hold_clear();
    renderer_takes_loaded_vram();
    post_load_probe_arm();
}

void host_after_selfcheck_load() {
    ++loads;
    audio_request_reset();
    if (movie_or_load_running()) restart_presenting(gpu_display_is_24bit() || mdec_active_within(8));
    renderer_takes_loaded_vram();
}
