/* The direct back end's module state: the mirror's GL resources, the draw state its
 * setter slots keep, the coherency state and the untextured batch. For renderer_gl
 * and its tests only. */
#ifndef MORVELANT_RENDERER_GL_BACKEND_H
#define MORVELANT_RENDERER_GL_BACKEND_H
#include <epoxy/gl.h>
#include <stdint.h>

#define GL_VRAM_W 1024
#define GL_VRAM_H 512
#define GL_PENDING_MAX 16
#define GL_BATCH_VERTICES 8190
#define GL_UNTEXTURED_FLOATS 10
#define GL_TEXTURED_FLOATS 30
#define GL_BREAK_COUNTERS 8

/* Inclusive VRAM rectangle with a present flag. */
struct GlDirtyRect {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    bool present = false;
};

struct GlPendingRects {
    GlDirtyRect rect[GL_PENDING_MAX];
    int count = 0;
};

struct GlProgramCopy {
    GLuint program = 0;
    GLint src = -1, stp_pass = -1, maskset = -1, src_div = -1, src_off = -1, shift = -1;
};

struct GlProgramUntextured {
    GLuint program = 0;
    GLint shift = -1, xoff = -1, xhalf = -1, xscale = -1, xcenter = -1, visual = -1, camera = -1, visual_options = -1;
};

struct GlProgramDraw {
    GLuint program = 0;
    GLint shift = -1, xoff = -1, xhalf = -1, xscale = -1, xcenter = -1, visual = -1, camera = -1, visual_options = -1;
    GLint vram = -1, semipass = -1, semimode = -1, twin = -1, maskset = -1, filter = -1;
};

/* The key a textured batch shares: semi key (4 = dual-source blending), set-mask,
 * filter word, backdrop decision and texture window. */
struct GlTexturedKey {
    int semi = 4, mask_set = 0, filter = 0, backdrop = 0;
    int window[4] = {0, 0, 0, 0};
};

/* Break counters: batches drawn, then breaks by reason. */
enum GlBreak {
    GL_BREAK_DRAWN,
    GL_BREAK_IMMEDIATE,
    GL_BREAK_SEMI,
    GL_BREAK_MASK_SET,
    GL_BREAK_FILTER,
    GL_BREAK_BACKDROP,
    GL_BREAK_WINDOW,
    GL_BREAK_CAPACITY,
};

struct GlBackend {
    uint16_t* vram = nullptr;
    bool ready = false;
    int scale_requested = 1, scale = 1;

    // The mirror.
    GLuint scaled_tex = 0, scaled_rb = 0, scaled_fbo = 0;
    GLuint copy_tex = 0, copy_fbo = 0;
    GLuint native_color_tex = 0, native_vram_tex = 0, native_fbo = 0;
    GLuint upload_pbo = 0;
    uint8_t* staging = nullptr;  // 1024 x 512 RGBA8
    GlProgramUntextured untextured;
    GlProgramCopy copy;
    GLuint resolve = 0, mask_discard = 0;
    GLint resolve_hr = -1, resolve_scale = -1, mask_discard_src = -1;
    GLuint vao_untextured = 0, vbo_untextured = 0, vao_copy = 0, vbo_copy = 0, vao_empty = 0;

    // Draw state of the setter slots.
    int area_x1 = 0, area_y1 = 0, area_x2 = 0, area_y2 = 0;
    int offset_x = 0, offset_y = 0;
    int semi_on = 0, semi_mode = 0;
    int mask_set = 0, mask_check = 0;
    int window_mask_x = 0, window_mask_y = 0, window_offset_x = 0, window_offset_y = 0;
    int color_r = 0, color_g = 0, color_b = 0, color_raw = 0;
    int texture_filter = 0;
    bool geometry_correction = false;
    bool stencil_in_step = true;

    // Coherency.
    bool gl_newer = false;
    GlDirtyRect drawn;  // what GL wrote since the last write-back
    GlPendingRects pending;
    bool depth24 = false;
    GlDirtyRect depth24_rect;  // uploads held back while the display shows 24-bit colour

    // The frame's background (the last frame-sized fill).
    float background[3] = {0, 0, 0};
    uint64_t background_frame = 0;  // the frame counter when it was filled
    uint64_t frame_counter = 0;     // raised as each presented frame starts
    bool background_known = false;

    // The untextured batch.
    float batch[GL_BATCH_VERTICES * GL_UNTEXTURED_FLOATS];
    uint64_t batch_tags[GL_BATCH_VERTICES];  // precise-geometry tags, for frame interpolation
    int batch_count = 0;
    int batch_semi = -1, batch_mask_set = 0;
    GLenum batch_primitive = GL_TRIANGLES;  // triangles or lines, never both
    uint64_t primitives_drawn = 0;

    // The textured batch and the draw program.
    GlProgramDraw draw;
    GLuint vao_textured = 0, vbo_textured = 0, index_buffer = 0;
    float textured[GL_BATCH_VERTICES * GL_TEXTURED_FLOATS];
    uint64_t textured_tags[GL_BATCH_VERTICES];
    int textured_count = 0;
    GlTexturedKey textured_key;
    bool textured_semi = false;  // a semi-transparent primitive joined the shared batch
    uint64_t breaks[GL_BREAK_COUNTERS] = {};
    uint64_t stencil_rebuilds = 0;

    // Wide display targets: the shared values the GPU's wide slots set, and which
    // targets the next draws reach (0 both, 1 VRAM only, 2 the wide target only).
    int wide_width = 0, wide_margin = 0;
    int wide_current = -1, wide_display_x = 0;
    int wide_source_on = 0, wide_shift = 0, wide_left_clip = 0, wide_right_clip = 0;
    int draw_targets = 0;
};

extern GlBackend gl;

/* The semi mode a draw slot passes: the mode while semi-transparency is on, else -1. */
inline int gl_semi_arg(void) { return gl.semi_on ? gl.semi_mode : -1; }

#endif
