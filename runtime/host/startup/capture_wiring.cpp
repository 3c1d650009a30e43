#include "host/startup/capture_wiring.h"

#include "core/bus/datashard.h"
#include "host/frame/host_frame.h"
#include "host/startup/startup_state.h"
#include "overlays/autocompile/autocompile.h"
#include "overlays/autocompile/autocompile_setup.h"
#include "overlays/capture/capture_store.h"
#include "overlays/capture/overlay_capture.h"

void link_overlay_capture() {
    // The set-up speaks bool, the capture's C interface int.
    static const OverlayCaptureLinks links = {
        [](const char* path) { return overlay_capture_set_store_path(path) != 0; },
        [](bool on) { overlay_capture_set_enabled(on); },
        [](bool durable, const char* folder, const char* game_id) {
            overlay_capture_history_init(durable, folder, game_id);
        },
        [](bool on) { overlay_capture_set_auto(on); },
    };
    overlay_setup_use_capture_links(&links);
}

void start_overlay_capture(const startup_state& s) {
    const AutocompileOps* ops = overlay_autocompile_ops();
    const capture_compile_provider provider = {ops->busy, ops->start};
    overlay_capture_set_provider(&provider);
    datashard_dir_init((s.data_dir / "cache").string().c_str(), s.game->id.c_str());
    host_frame_neighbours n = host_frame_neighbours_in_use();
    n.overlay_capture_tick = overlay_capture_tick;
    host_set_frame_neighbours(&n);
}
