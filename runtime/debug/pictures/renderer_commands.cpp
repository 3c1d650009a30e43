// Renderer toggles and GPU statistics: the OpenGL renderer's knobs through the picture
// view (kept here without one), the software renderer's texture filter, and the fixed
// replies of features this build's renderer does not have.
#include <cstdlib>
#include <cstring>

#include "debug/server/debug_commands.h"
#include "debug/server/debug_text.h"
#include "gpu/renderer/renderer.h"

using namespace debug_detail;

namespace {

// Handles renderer debug switches by normalizing the requested value, storing it and replying with
// the value now held. The GL knobs live in one struct shared by their commands, while the texture
// filter is set in and read back from the renderer itself. A missing or negative argument leaves a
// knob alone, so the same command also serves as a query. The other commands ignore their request
// and send constant replies or errors.
struct GlKnobs {
    int32_t lod = 0, aniso = 1, ablate = 0, wide_fast = 0;
} gl;

}  // namespace

namespace debug_detail {
// A fresh struct brings back the member initializers, so aniso returns to 1 and not 0. The texture
// filter is held by the renderer and is not touched here.
void renderer_commands_reset() { gl = GlKnobs{}; }
}  // namespace debug_detail

void cmd_texture_lod(int32_t id, const char* request) {
    const int32_t mode = debug_arg_int(request, "mode", -1), aniso = debug_arg_int(request, "aniso", -1);
    if (mode >= 0 || aniso >= 0) {
        // The two arguments are independent, so one can change while the other keeps its value.
        // Any positive mode is stored as 1.
        if (mode >= 0) gl.lod = mode ? 1 : 0;
        // Out-of-range values move to the nearest limit: 0 becomes 1 and 40 becomes 16.
        if (aniso >= 0) gl.aniso = aniso < 1 ? 1 : aniso > 16 ? 16 : aniso;
    }
    debug_reply("{\"id\":%d,\"ok\":true,\"mode\":%d,\"aniso\":%d}", id, gl.lod, gl.aniso);
}

void cmd_texture_filter(int32_t id, const char* request) {
    const int32_t mode = debug_arg_int(request, "mode", -1);
    if (mode >= 0) renderer_set_texture_filter(mode);
    // The reply asks the renderer again, so it shows the filter actually held, which need not be
    // the number requested.
    debug_reply("{\"id\":%d,\"ok\":true,\"mode\":%d}", id, renderer_texture_filter());
}

void cmd_gl_ws_ablate(int32_t id, const char* request) {
    const int32_t mode = debug_arg_int(request, "mode", -1);
    // Modes above 3 fall back to 0 instead of being clamped: 3 stays 3, but 7 gives 0.
    if (mode >= 0) gl.ablate = mode <= 3 ? mode : 0;
    debug_reply("{\"id\":%d,\"ok\":true,\"mode\":%d}", id, gl.ablate);
}

void cmd_gl_wide_fast(int32_t id, const char* request) {
    const int32_t on = debug_arg_int(request, "on", -1);
    if (on >= 0) gl.wide_fast = on ? 1 : 0;
    debug_reply("{\"id\":%d,\"ok\":true,\"on\":%d}", id, gl.wide_fast);
}

void cmd_gl_interp(int32_t id, const char*) {
    // The constants must match their format specifiers, 0ull for %llu and 0.0 for %.3f, because a
    // plain 0 passed through variable arguments would be read with the wrong type.
    debug_reply("{\"id\":%d,\"ok\":true,\"enabled\":%d,\"suspended\":%d,\"history\":%d,\"host_hz\":%.3f,"
                "\"target_hz\":%.3f,\"swaps\":%llu,\"source\":\"%s\",\"flip_period\":%u,\"captures\":%llu,"
                "\"duplicates\":%llu}",
                id, 0, 0, 0, 0.0, 0.0, 0ull, "vblank", 0u, 0ull, 0ull);
}

void cmd_frame_perf(int32_t id, const char*) {
    // No GL timer-query samples exist without an OpenGL frame.
    debug_reply_error(id, "no frame_perf samples (GL timer queries unavailable, or no GL frames yet)");
}

void cmd_bloom(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"strength\":%.3f,\"threshold\":%.3f,\"passes\":%llu,\"timed\":%llu,"
                "\"us_mean\":%.1f,\"gen_timed\":%llu,\"gen_us_mean\":%.1f,\"reused\":%llu}",
                id, 0.0, 0.0, 0ull, 0ull, 0.0, 0ull, 0.0, 0ull);
}

void cmd_post_shader(int32_t id, const char*) { debug_reply_error(id, "post shader diagnostics exceed response capacity"); }

void cmd_post_aa(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"mode\":%d,\"passes\":%llu,\"gpu_us\":%.1f}", id, 0, 0ull, 0.0);
}

void cmd_fmv_chroma(int32_t id, const char*) {
    debug_reply("{\"id\":%d,\"ok\":true,\"on\":%d,\"frames\":%llu}", id, 0, 0ull);
}

// A request that tries to switch this on still gets ok:true; a client has to read the on field to
// see that it stayed 0.
void cmd_accurate_blending(int32_t id, const char*) { debug_reply("{\"id\":%d,\"ok\":true,\"on\":%d}", id, 0); }
void cmd_dithering(int32_t id, const char*) { debug_reply("{\"id\":%d,\"ok\":true,\"mode\":%d}", id, 0); }

void cmd_batch_sites(int32_t id, const char*) {
    // Both lists are present though empty, so a client can loop over them without checking for the
    // keys.
    debug_reply("{\"id\":%d,\"ok\":true,\"tex\":[],\"flat\":[]}", id);
}
