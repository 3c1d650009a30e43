// The per-thread capability cache and the context wrappers that invalidate it.
#include "renderer_gl/backend/gl_cap_cache.h"

#include <stdlib.h>

#include "renderer_gl/present/gl_present_internal.h"
#include "renderer_gl/present/gl_swap.h"

namespace {

// Filters glEnable and glDisable for five capabilities by remembering, per thread, how each was
// last set. gl_cap_bit turns a capability into a mask bit; a result of 0 (cache off, bypass raised
// or capability not tracked) sends the callers straight to GL with nothing remembered. A state bit
// has meaning only while the same known bit is set. The context wrappers drop the known bits,
// since each context has its own GL state.
struct CapCache {
    int enabled = -1;
    uint32_t state = 0;
    uint32_t known = 0;
    int bypass = 0;
};

thread_local CapCache cache;

}  // namespace

extern "C" {

uint32_t gl_cap_bit(GLenum cap) {
    if (cache.enabled < 0) {
        const char* value = getenv("PSX_GL_CAP_CACHE");
        cache.enabled = value && value[0] == '0' ? 0 : 1;
    }
    if (!cache.enabled || cache.bypass > 0) return 0;
    switch (cap) {
    case GL_BLEND: return 1;
    case GL_STENCIL_TEST: return 2;
    case GL_SCISSOR_TEST: return 4;
    case GL_DEPTH_TEST: return 8;
    case GL_CULL_FACE: return 16;
    default: return 0;
    }
}

void gl_cap_set(GLenum cap, int on) {
    const uint32_t bit = gl_cap_bit(cap);
    const bool want = on != 0;
    // With known 5 and state 1, switching blending on is skipped, but switching scissor on reaches
    // GL because its state bit is 0.
    if (bit && (cache.known & bit) && ((cache.state & bit) != 0) == want) return;
    if (want)
        glEnable(cap);
    else
        glDisable(cap);
    if (!bit) return;
    cache.known |= bit;
    cache.state = want ? cache.state | bit : cache.state & ~bit;
}

int gl_cap_is_enabled(GLenum cap) {
    const uint32_t bit = gl_cap_bit(cap);
    if (bit && (cache.known & bit)) return (cache.state & bit) != 0;
    // An unknown capability is asked of GL, and a tracked one is then remembered for the next
    // query.
    const bool on = glIsEnabled(cap) == GL_TRUE;
    if (bit) {
        cache.known |= bit;
        cache.state = on ? cache.state | bit : cache.state & ~bit;
    }
    return on;
}

void gl_cap_forget(void) { cache.known = 0; }

void gl_cap_bypass_raise(void) { ++cache.bypass; }

void gl_cap_bypass_lower(void) {
    // Nested raises need as many lowers; an extra lower is ignored, so the count stays at 0 or
    // above.
    if (cache.bypass > 0) --cache.bypass;
}

int gl_context_make_current(platform_sdl_window* window, platform_sdl_gl_context* context) {
    // Done before the switch, so the cache is empty even when the switch fails.
    gl_cap_forget();
    if (!platform_sdl_gl_make_current(window, context)) return -1;
    // The interval belongs to the context: one made current again takes its record's
    // interval again (0 under the wall-clock pacer) while the watch holds it.
    GlSwapRecord* r = context && context == gl_presenter.context ? &gl_swap_game : nullptr;
    if (r && (gl_swap_interval_held_off() || r->watch->pending))
        gl_swap_apply(r, r->watch->pending ? r->watch->interval : gl_swap_requested_interval());
    return 0;
}

void gl_context_destroy(platform_sdl_gl_context* context) {
    if (context && context == gl_presenter.context) gl_swap_record_clear(&gl_swap_game);
    gl_cap_forget();
    platform_sdl_gl_context_destroy(context);
}

}  // extern "C"
