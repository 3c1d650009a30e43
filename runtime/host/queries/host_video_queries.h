/* The video values the debug commands ask of the host: the resolution request as
 * applied, the geometry of the window and its picture, the wide (dynamic) state, the
 * native-wide switch, the display aspect, and the netplay and VR records that stay at
 * their reset here. */
#ifndef MORVELANT_HOST_VIDEO_QUERIES_H
#define MORVELANT_HOST_VIDEO_QUERIES_H
#include <cstddef>
#include <cstdint>

/* What a resolution change left: the applied values (under their own lock), whether the
 * renderer changes its scale live, whether a restart is still due. */
void host_video_request_status(int32_t* internal_resolution, int32_t* supersample, int* live, int* restart_pending);

struct host_video_geometry_values {
    int32_t preset = 0;  // -1 automatic
    int32_t reference_lines = 240, requested_scale = 1;
    int hidpi_window = 0;
    int window_w = 0, window_h = 0, drawable_w = 0, drawable_h = 0;  // zeros without a window
};
void host_video_geometry(host_video_geometry_values* out);

struct host_wide_values {
    int dynamic = 0, level = 0, alloc_scale = 0, floor = 0;
};
void host_wide_status(host_wide_values* out);

int host_native_wide_get();
/* Stores the flag and has the widescreen state decided afresh. */
void host_native_wide_set(int on);

/* Adaptive: the mod's adaptive aspect. Else the mod's fixed aspect (refused: 0), then
 * given to the renderer, the window's logical presentation and the widescreen state. */
int host_debug_display_aspect(int numerator, int denominator, int adaptive);


/* The render-pass and stereo statistics: never running here, so the reset's values (the
 * readiness as status, -1 in the "none" fields). */
struct vr_render_pass_snapshot {
    uint64_t plans, passes, refused, aborted;
    uint32_t status;
    int32_t last_pass_frame;  // -1 none
};
struct vr_stereo_snapshot {
    uint64_t attempts, pairs, refused, failed, shed;
    uint32_t status;
    int32_t last_eye, last_failed_eye;  // -1 none
};
void vr_render_pass_read(vr_render_pass_snapshot* out);
void vr_stereo_read(vr_stereo_snapshot* out);

#endif
