/*
 * Turns overlay capture on for the loaded game. It sets the store path first, since a refused path
 * leaves everything else off, then prepares the optional history folder and the data-shard folder,
 * and last hooks the capture tick into the host frame.
 */
#include "host/startup/capture_wiring.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/bus/datashard.h"
#include "host/frame/host_frame.h"
#include "host/startup/startup_state.h"
#include "overlays/capture/capture_store.h"
#include "overlays/capture/overlay_capture.h"

void start_overlay_capture(const startup_state& s) {
    // The game is dereferenced unchecked, so one must be loaded before this call.
    const game_config& g = *s.game;
    const std::string store = (s.data_dir / "overlay_captures.json").string();
    if (!overlay_capture_set_store_path(store.c_str())) return;
    overlay_capture_set_enabled(1);
    std::printf("morvelant: additive overlay capture store = %s (+ .d history)\n", overlay_capture_store_path_now());
    std::string history;
    if (g.runtime.overlay_capture_history && !g.runtime.overlay_capture_persist_dir.empty()) {
        const std::filesystem::path folder = g.project_dir / g.runtime.overlay_capture_persist_dir;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        // A folder that cannot be made costs only the history path, which stays empty; capture
        // itself goes on.
        if (ec)
            std::fprintf(stderr, "morvelant: cannot create overlay capture history %s: %s\n", folder.string().c_str(),
                         ec.message().c_str());
        else
            history = folder.string();
    }
    overlay_capture_history_init(g.runtime.overlay_capture_history, history.c_str(), g.id.c_str());
    datashard_dir_init((s.data_dir / "cache").string().c_str(), g.id.c_str());
    // Changes a copy of the current callbacks, so those set by others survive.
    host_frame_neighbours n = host_frame_neighbours_in_use();
    n.overlay_capture_tick = overlay_capture_tick;
    host_set_frame_neighbours(&n);
}
