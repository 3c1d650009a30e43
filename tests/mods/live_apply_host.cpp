/*
 * Puts the host's display record and services into the state the live-apply tests start from, and
 * reads back the request the host applied.
 */
#include "live_apply_host.h"

#include "host/display_settings.h"
#include "host/host_services.h"

namespace live_apply_test {

void host_on_opengl(int32_t player_request) {
    host_display().opengl = true;
    host_display().internal_resolution = player_request;
    host_display().output_lines = 240;
    host_services_set_startup_video(1, 0, 0, false, 720);
    host_services_set_display_state(0, 1, false, false, false, 0);
}

void host_set_live(int (*live_scale)(int32_t scale)) { host_set_live_scale(live_scale); }

void host_new_run() { host_services_new_run(); }

int32_t host_applied_request() {
    int32_t request = 0;
    host_applied_video_request(&request, nullptr, nullptr, nullptr);
    return request;
}

void host_player_chooses(int32_t request) {
    HostDisplaySettings next{};
    // The current settings are fetched first so that applying the record changes the internal
    // resolution and keeps the other fields.
    host_get_display_settings(&next);
    next.internal_resolution = request;
    host_apply_display_settings(next);
}

}  // namespace live_apply_test
