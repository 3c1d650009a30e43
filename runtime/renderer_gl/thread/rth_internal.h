// What the render-thread mode's files share: the opcodes, the open batch, the producer
// draw area and the draw-state copies the executor keeps on the render thread.
#pragma once
#include <stdint.h>

#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/thread/render_thread.h"

enum RthOpcode : uint16_t {
    RTH_OP_SET_TEXTURE_FILTER = 2,
    RTH_OP_SET_SEMI,
    RTH_OP_SET_MASK,
    RTH_OP_SET_TEXTURE_WINDOW,
    RTH_OP_SET_COLOR,
    RTH_OP_SET_GEOMETRY_CORRECTION,
    RTH_OP_SET_PRIM_CLASS,
    RTH_OP_SET_PRECISE_XY,
    RTH_OP_SET_VERTEX_PAIRS,
    RTH_OP_SET_PERSPECTIVE_W,
    RTH_OP_SET_VERTEX_DEPTHS,
    RTH_OP_SET_VERTEX_AUX,
    RTH_OP_SET_OBJECT_POSE,
    RTH_OP_SET_OBJECT_TILT,
    RTH_OP_SET_VERTEX_POSITIONS,
    RTH_OP_SET_VERTEX_TAGS,
    RTH_OP_SET_OBJECT_PLANE,
    RTH_OP_SET_VIEW_TILT,
    RTH_OP_FILL_RECT,
    RTH_OP_COPY_RECT,
    RTH_OP_FLAT_TRIANGLE,
    RTH_OP_SHADED_TRIANGLE,
    RTH_OP_TEXTURED_TRIANGLE,
    RTH_OP_SHADED_TEXTURED_TRIANGLE,
    RTH_OP_RECT,
    RTH_OP_SPRITE,
    RTH_OP_SPRITE_UV,
    RTH_OP_LINE,
    RTH_OP_SHADED_LINE,
    RTH_OP_WRITE_PIXEL,
    RTH_OP_VRAM_UPLOAD,
    RTH_OP_SET_DRAW_AREA,
    RTH_OP_SET_DRAW_OFFSET,
    RTH_OP_SET_WIDE_WIDTH,
    RTH_OP_BEGIN_WIDE_TARGET,
    RTH_OP_END_WIDE_TARGET,
    RTH_OP_WIDE_FILL_ROWS,
    RTH_OP_WIDE_FILL_BANDS,
    RTH_OP_CAPTURE_COPY_ROWS,
    RTH_OP_CAPTURE_COPY_RECT,
    RTH_OP_PRESENT_WIDE_OR_DISPLAY,
    RTH_OP_PRESENT_DISPLAY,
    RTH_OP_PRESENT_BLANK,
    // 45-55 and 65-67 are the queued settings (gl_settings.h).
    RTH_OP_SET_OBJECT_TRANSFORM = 56,
    RTH_OP_SET_OBJECT_SCALE,
    RTH_OP_SET_DRAW_BAND,
    RTH_OP_SET_SKY_MAP,
    RTH_OP_SET_SKY_TEXTURE,
    RTH_OP_SET_SPRITE_DEPTH,
    RTH_OP_SET_SKY_PERIOD,
    RTH_OP_DDGI_POSE,
    RTH_OP_BATCH,
    RTH_OP_LAST = 67,
};

// The batch: one opcode-64 record of 4096 payload bytes, its sub-records packed in.
constexpr uint32_t kRthBatchBytes = 4096, kRthBatchEntryMax = 2048;
void rth_close_batch(void);
// Bytes filled in the open batch, -1 when none is open.
int rth_batch_bytes(void);
// The draw flags of a command; only textured ones ask for the backdrop class.
uint16_t rth_draw_flags(int textured);
// A sync that takes `vram` as the VRAM (the GPU's init slot): nothing comes back from
// the mirror, and the whole of it goes over at the next hand-back.
void rth_sync_taking(uint16_t* vram, const char* reason);

// The draw area last queued (returned by get_draw_area while the render thread runs).
extern int rth_producer_area[4];

// Render-thread copies of the GPU-side answers a drawing command carried; outside a
// drawing command they read 0 (signature -1).
struct RthDrawCopies {
    int flat = 0, backdrop = 0, widescreen_off = 0, tagged = 0, tile_cell = 0;
    int32_t signature = -1;
    int hud_hint = 0;
};
extern thread_local RthDrawCopies rth_copies;

// The present commands' extra fields, stored on the render thread before the present.
struct RthPresentCopies {
    uint64_t counter = 0, cycle = 0;
    uint32_t ui_bits = 0;
};
extern RthPresentCopies rth_present;
// The host frame count when the render thread started (frames then count on it).
extern uint64_t rth_frame_base;


// Forgets the setting, so that the next frame boundary reads PSX_RENDER_THREAD again
// (tests).
void rth_setting_forget(void);
// Reads PSX_RTH_PRIMSYNC again (tests).
void rth_primsync_reread(void);
