// What the host and the OpenGL renderer show the picture-pipeline commands. The host
// fills it at start-up; a null member is an owner this run does not have, and the
// command then gives the answer of a run without it (no window, no GL pipeline,
// dynamic resolution off).
#pragma once
#include <cstdint>
#include <cstddef>
#include <cstdio>

namespace debug_detail {

struct HostPresentRecord {
    uint32_t frame = 0;
    uint16_t m1 = 0, m2 = 0, m3 = 0, extra = 0;
    uint8_t kind = 0, reserved = 0, s1 = 0, s2 = 0;
    int32_t since_change = 0;
    uint16_t g1 = 0, g2 = 0;
    uint8_t recent = 0;
};

struct GlPresentRecord {
    uint32_t frame = 0, host_ms = 0;
    uint8_t kind = 0, back[3] = {0, 0, 0};
    uint16_t gl_error = 0;
    int16_t src[4] = {0, 0, 0, 0}, dst[4] = {0, 0, 0, 0};
    uint8_t source[3] = {0, 0, 0}, source_probed = 0;
};

struct GlCohRecord {
    uint32_t frame = 0;
    uint8_t kind = 0;
    int16_t v[4] = {0, 0, 0, 0};
};

// The render thread while it runs: its frames and hand-overs of the context.
struct RenderThreadStatus {
    int32_t frames_in_flight_limit = 0, frames_in_flight = 0;
    uint64_t frames_submitted = 0, frames_completed = 0, records = 0, syncs = 0, ring_full_waits = 0;
    const char* last_sync = "";
};

struct PictureView {
    // The host present ring.
    uint64_t (*present_total)() = nullptr;
    bool (*present_read)(uint64_t seq, HostPresentRecord* out) = nullptr;
    // The OpenGL presenter's and coherency rings.
    uint64_t (*gl_present_total)() = nullptr;
    bool (*gl_present_read)(uint64_t seq, GlPresentRecord* out) = nullptr;
    uint64_t (*gl_coh_total)() = nullptr;
    bool (*gl_coh_read)(uint64_t seq, GlCohRecord* out) = nullptr;
    // The game window: false without one or with a side outside 64..16384.
    bool (*set_window_size)(int32_t w, int32_t h) = nullptr;
    void (*window_size)(int32_t* w, int32_t* h, int32_t* drawable_w, int32_t* drawable_h) = nullptr;
    uint32_t (*host_ms)() = nullptr;
    // Brings the CPU copy of VRAM up to date from the renderer that draws (the OpenGL
    // one draws on the card); null: the CPU copy is the picture.
    void (*sync_vram)() = nullptr;
    // False while no render thread runs.
    bool (*render_thread)(RenderThreadStatus* out) = nullptr;
    // The OpenGL renderer's VRAM framebuffer: a rectangle read back (false while its
    // pipeline is not active or the rectangle leaves 1024 x 512), the whole of it
    // compared with the CPU copy (the samples taken + 1, 0 while inactive: mismatches,
    // bounding box, up to 8 (x, y) and (GL, CPU) pairs), and its coherency state (the GPU
    // copy newer; the pending draws' count and box; the drawn rectangle's flag and box).
    bool (*fbo_peek)(int x, int y, int w, int h, uint16_t* out) = nullptr;
    int (*vram_diff)(uint32_t* mismatches, int box[4], int xy[16], uint16_t values[16]) = nullptr;
    void (*gl_diag)(int* gpu_dirty, int pending[5], int pack[5]) = nullptr;
    // Screenshots of the presented picture: the request hands over the file opened for
    // it (false when refused: the caller keeps the file), the shots taken and whether the
    // last was written.
    bool (*shot_available)() = nullptr;
    bool (*shot_request)(FILE* file) = nullptr;
    uint32_t (*shot_count)() = nullptr;
    int (*shot_wrote)() = nullptr;
    // The host's VR readiness code (0 ready, 4, 5, 6 the reasons it is not).
    int (*vr_readiness)() = nullptr;
};

void set_picture_view(const PictureView& view);
const PictureView& picture_view();

}  // namespace debug_detail

namespace debug_detail {

// The host's display settings as video_set reads and applies them.
struct DisplaySettings {
    int32_t internal_resolution = 1;  // 1 native, -1 match display, -2 auto, 2..8640 lines
    int32_t supersample = 1000;       // thousandths
};

// What video_info reads of the host: its resolution preset (-1 automatic), reference
// lines, requested scale and high-DPI flag, and dynamic resolution's switch and floor.
struct VideoStatus {
    int32_t preset = 0, reference_lines = 0, requested_scale = 0, hidpi = 0;
    int32_t dynamic = 0, floor = 0;
};

// The host display services; without a host they are kept here and applied as given.
// The dynamic-resolution fragment (null: the host has none, dynamic resolution is off)
// and its force (-1 while it is off); the display_timing fragment.
struct DisplayView {
    size_t (*dynres_json)(char* buffer, size_t size) = nullptr;
    int (*dynres_force)(int level) = nullptr;
    size_t (*timing_json)(char* buffer, size_t size) = nullptr;
    void (*video_status)(VideoStatus* out) = nullptr;
    void (*get)(DisplaySettings* out) = nullptr;
    uint32_t (*apply)(const DisplaySettings& settings) = nullptr;
    void (*applied)(int32_t* resolution, int32_t* supersample, int32_t* live, int32_t* restart) = nullptr;
    bool (*set_aspect)(uint32_t num, uint32_t den, bool adaptive) = nullptr;
    bool (*scanline_get)(float* strength) = nullptr;
    void (*scanline_set)(bool on, float strength) = nullptr;
    void (*set_native_wide)(int on) = nullptr;
    int (*native_wide)() = nullptr;
};
void set_display_view(const DisplayView& view);
const DisplayView& display_view();
// "opengl", "vulkan" or "software" by the current renderer.
const char* renderer_backend_name();

}  // namespace debug_detail

namespace debug_detail {
// Each picture-pipeline family back to its start values (tests).
void capture_mark_reset();
void video_commands_reset();
void widescreen_commands_reset();
void renderer_commands_reset();
}  // namespace debug_detail
