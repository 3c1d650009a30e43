#include "host/picture/picture_wiring.h"

#include "host/frame/front_end_state.h"
#include "host/frame/host_frame.h"
#include "host/picture/frame_smoothing.h"
#include "host/picture/movie_filter.h"
#include "host/picture/picture_switches.h"
#include "host/picture/present_shot.h"
#include "host/picture/window_icon.h"

namespace {

// The present path hands over its own staging pixels, which the filter changes in place.
const uint32_t* movie_filter_hook(const uint32_t* pixels, int width, int height) {
    host_movie_filter(const_cast<uint32_t*>(pixels), width, height);
    return pixels;
}

void smoothing_hook(uint32_t* pixels, int width, int height, bool software_picture) {
    host_smooth_60fps(pixels, width, height, software_picture);
}

void screenshot_hook() { host_present_screenshot(host_front().renderer); }

}  // namespace

void host_picture_start(const char* argv0, bool movie_filter) {
    vantorque_set_movie_filter(movie_filter);
    host_frame_neighbours n = host_frame_neighbours_in_use();
    if (!n.movie_filter) n.movie_filter = movie_filter_hook;
    if (!n.screenshot) n.screenshot = screenshot_hook;
    // Left empty without the switch, the present path keeps its own frame blend.
    if (!n.frame_smoothing && host_smooth_60fps_switch()) n.frame_smoothing = smoothing_hook;
    host_set_frame_neighbours(&n);
    if (host_front().window) host_set_window_icon(host_front().window, argv0);
}
