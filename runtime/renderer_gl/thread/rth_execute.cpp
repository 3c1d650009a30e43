// The executor: on the render thread each record becomes the direct back end's call
// again. A drawing command's flags set the render thread's copies of the GPU-side
// answers for the time of that command only.
#include <string.h>

#include "gpu/meta/gpu_meta.h"
#include "gpu/wide/gpu_enhance.h"
#include "renderer_gl/draw/gl_prim_state.h"
#include "renderer_gl/present/gl_present.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/thread/rth_custom.h"
#include "renderer_gl/thread/rth_slots.h"

// One copy per thread, so what run_one sets while executing a command is not seen by other
// threads.
thread_local RthDrawCopies rth_copies;
// Shared by the whole process, unlike the draw copies, and filled by rth_run_present just before
// it calls the back end.
RthPresentCopies rth_present;

namespace {

using rth::Draw;
using rth::ExecFn;
using rth::Plain;
using rth::Queued;
using rth::Setter;
using rth::Textured;
using R = RendererOps;

// Turns a member of RendererOps and its opcode into the function that replays it. The opcode is
// named twice in each table line, as index and as template argument, and the two must agree. The
// kind must suit the slot: Draw or Textured for the drawing commands below, Plain for the rest.
template <auto Slot, uint16_t Op, typename Kind = Plain>
constexpr ExecFn slot = &Queued<Slot, Op, Kind>::run;

// Table entries take only payload and length, so these three wrappers supply the kind of present.
void run_present_wide(const uint8_t* p, uint32_t n) { rth_run_present(p, n, RTH_PRESENT_WIDE_OR_DISPLAY); }
void run_present_display(const uint8_t* p, uint32_t n) { rth_run_present(p, n, RTH_PRESENT_DISPLAY); }
void run_present_blank(const uint8_t* p, uint32_t n) { rth_run_present(p, n, RTH_PRESENT_BLANK); }
// Declared ahead because of a cycle: the table holds run_batch, run_batch calls run_one, and
// run_one reads the table.
void run_batch(const uint8_t* p, uint32_t n);

// The executors indexed by opcode, with one element more than the highest opcode so that it is
// itself a valid index. An opcode without a line here keeps a null entry, and run_one skips its
// records silently, so a new command needs its line as well as its proxy.
struct Table {
    ExecFn run[RTH_OP_LAST + 1] = {};
    constexpr Table() {
        run[RTH_OP_SET_TEXTURE_FILTER] = slot<&R::set_texture_filter, RTH_OP_SET_TEXTURE_FILTER>;
        run[RTH_OP_SET_SEMI] = slot<&R::set_semi_transparency, RTH_OP_SET_SEMI>;
        run[RTH_OP_SET_MASK] = slot<&R::set_mask, RTH_OP_SET_MASK>;
        run[RTH_OP_SET_TEXTURE_WINDOW] = slot<&R::set_texture_window, RTH_OP_SET_TEXTURE_WINDOW>;
        run[RTH_OP_SET_COLOR] = slot<&R::set_color, RTH_OP_SET_COLOR>;
        run[RTH_OP_SET_GEOMETRY_CORRECTION] = slot<&R::set_geometry_correction, RTH_OP_SET_GEOMETRY_CORRECTION>;
        run[RTH_OP_SET_PRIM_CLASS] = slot<&R::set_prim_class, RTH_OP_SET_PRIM_CLASS>;
        run[RTH_OP_SET_PRECISE_XY] = slot<&R::set_precise_xy, RTH_OP_SET_PRECISE_XY>;
        run[RTH_OP_SET_VERTEX_PAIRS] = slot<&R::set_vertex_pairs, RTH_OP_SET_VERTEX_PAIRS>;
        run[RTH_OP_SET_PERSPECTIVE_W] = slot<&R::set_perspective_w, RTH_OP_SET_PERSPECTIVE_W>;
        run[RTH_OP_SET_VERTEX_DEPTHS] = slot<&R::set_vertex_depths, RTH_OP_SET_VERTEX_DEPTHS>;
        run[RTH_OP_SET_VERTEX_AUX] = slot<&R::set_vertex_aux, RTH_OP_SET_VERTEX_AUX>;
        // Written by hand, like the other rth_run_ entries, because its payload is more than the
        // plain arguments: here a present flag and eight floats.
        run[RTH_OP_SET_OBJECT_POSE] = rth_run_object_pose;
        run[RTH_OP_SET_OBJECT_TILT] = slot<&R::set_object_tilt, RTH_OP_SET_OBJECT_TILT>;
        run[RTH_OP_SET_VERTEX_POSITIONS] = rth_run_vertex_positions;
        run[RTH_OP_SET_VERTEX_TAGS] = slot<&R::set_vertex_tags, RTH_OP_SET_VERTEX_TAGS>;
        run[RTH_OP_SET_OBJECT_PLANE] = slot<&R::set_object_plane, RTH_OP_SET_OBJECT_PLANE>;
        run[RTH_OP_SET_VIEW_TILT] = slot<&R::set_view_tilt, RTH_OP_SET_VIEW_TILT>;
        run[RTH_OP_FILL_RECT] = slot<&R::fill_rect, RTH_OP_FILL_RECT, Draw>;
        run[RTH_OP_COPY_RECT] = slot<&R::copy_rect, RTH_OP_COPY_RECT, Draw>;
        run[RTH_OP_FLAT_TRIANGLE] = slot<&R::draw_flat_triangle, RTH_OP_FLAT_TRIANGLE, Draw>;
        run[RTH_OP_SHADED_TRIANGLE] = slot<&R::draw_shaded_triangle, RTH_OP_SHADED_TRIANGLE, Draw>;
        run[RTH_OP_TEXTURED_TRIANGLE] =
            slot<&R::draw_textured_triangle, RTH_OP_TEXTURED_TRIANGLE, Textured<2, 3, 12, 13, 14>>;
        run[RTH_OP_SHADED_TEXTURED_TRIANGLE] =
            slot<&R::draw_shaded_textured_triangle, RTH_OP_SHADED_TEXTURED_TRIANGLE, Textured<2, 3, 15, 16, 17>>;
        run[RTH_OP_RECT] = slot<&R::draw_rect, RTH_OP_RECT, Draw>;
        run[RTH_OP_SPRITE] = slot<&R::draw_sprite, RTH_OP_SPRITE, Textured<4, 5, 6, 7, 8>>;
        run[RTH_OP_SPRITE_UV] = slot<&R::draw_sprite_uv, RTH_OP_SPRITE_UV, Textured<4, 5, 8, 9, 10>>;
        run[RTH_OP_LINE] = slot<&R::draw_line, RTH_OP_LINE, Draw>;
        run[RTH_OP_SHADED_LINE] = slot<&R::draw_shaded_line, RTH_OP_SHADED_LINE, Draw>;
        run[RTH_OP_WRITE_PIXEL] = slot<&R::vram_write_pixel, RTH_OP_WRITE_PIXEL>;
        run[RTH_OP_VRAM_UPLOAD] = rth_run_vram_upload;
        run[RTH_OP_SET_DRAW_AREA] = slot<&R::set_draw_area, RTH_OP_SET_DRAW_AREA>;
        run[RTH_OP_SET_DRAW_OFFSET] = slot<&R::set_draw_offset, RTH_OP_SET_DRAW_OFFSET>;
        run[RTH_OP_SET_WIDE_WIDTH] = slot<&R::set_wide_width, RTH_OP_SET_WIDE_WIDTH>;
        run[RTH_OP_BEGIN_WIDE_TARGET] = slot<&R::begin_wide_target, RTH_OP_BEGIN_WIDE_TARGET>;
        run[RTH_OP_END_WIDE_TARGET] = slot<&R::end_wide_target, RTH_OP_END_WIDE_TARGET>;
        run[RTH_OP_WIDE_FILL_ROWS] = slot<&R::wide_fill_rows, RTH_OP_WIDE_FILL_ROWS>;
        run[RTH_OP_WIDE_FILL_BANDS] = slot<&R::wide_fill_bands, RTH_OP_WIDE_FILL_BANDS>;
        run[RTH_OP_CAPTURE_COPY_ROWS] = slot<&R::capture_copy_rows, RTH_OP_CAPTURE_COPY_ROWS>;
        run[RTH_OP_CAPTURE_COPY_RECT] = slot<&R::capture_copy_rect, RTH_OP_CAPTURE_COPY_RECT>;
        run[RTH_OP_PRESENT_WIDE_OR_DISPLAY] = run_present_wide;
        run[RTH_OP_PRESENT_DISPLAY] = run_present_display;
        run[RTH_OP_PRESENT_BLANK] = run_present_blank;
        // The GL_OP_ settings replay free functions of the back end rather than members of
        // RendererOps, hence Setter instead of slot.
        run[GL_OP_ARENA_ENABLED] = Setter<&gl_renderer_set_arena_enabled>::run;
        run[GL_OP_ARENA_DISTANCE] = Setter<&gl_renderer_set_arena_distance>::run;
        run[GL_OP_ARENA_SHAPE] = Setter<&gl_renderer_set_arena_shape>::run;
        run[GL_OP_ARENA_LEVEL] = Setter<&gl_renderer_set_arena_level>::run;
        run[GL_OP_ARENA_LIST] = rth_run_arena_list;
        run[GL_OP_ARENA_PAIR] = Setter<&gl_renderer_set_arena_pair>::run;
        run[GL_OP_HIDDEN_ROWS] = Setter<&gl_renderer_set_hidden_rows>::run;
        run[GL_OP_SUSPEND_INTERP] = Setter<&gl_renderer_suspend_interpolation>::run;
        run[GL_OP_SUSPEND_INTERP_MENU] = Setter<&gl_renderer_suspend_interpolation_menu>::run;
        run[GL_OP_DDGI_MISSION] = Setter<&gl_renderer_set_ddgi_mission>::run;
        run[GL_OP_INVALIDATE_HISTORY] = Setter<&gl_renderer_invalidate_history>::run;
        run[RTH_OP_SET_OBJECT_TRANSFORM] = rth_run_object_transform;
        run[RTH_OP_SET_OBJECT_SCALE] = slot<&R::set_object_scale, RTH_OP_SET_OBJECT_SCALE>;
        run[RTH_OP_SET_DRAW_BAND] = slot<&R::set_draw_band, RTH_OP_SET_DRAW_BAND>;
        run[RTH_OP_SET_SKY_MAP] = rth_run_sky_map;
        run[RTH_OP_SET_SKY_TEXTURE] = rth_run_sky_texture;
        run[RTH_OP_SET_SPRITE_DEPTH] = slot<&R::set_sprite_depth, RTH_OP_SET_SPRITE_DEPTH>;
        run[RTH_OP_SET_SKY_PERIOD] = slot<&R::set_sky_period, RTH_OP_SET_SKY_PERIOD>;
        // Calls nothing in the back end: it only stores the slot number for rth_ddgi_take_pose.
        run[RTH_OP_DDGI_POSE] = rth_run_ddgi_pose;
        run[RTH_OP_BATCH] = run_batch;
        run[GL_OP_GAME_MODE] = Setter<&gl_renderer_set_game_mode>::run;
        run[GL_OP_LIGHTING_VALUES] = Setter<&gl_renderer_set_lighting_values>::run;
        run[GL_OP_PRIM_SOURCE] = rth_run_prim_source;
    }
};
// Built at compile time, so it is complete before either thread runs and is not written
// afterwards.
constexpr Table kTable;

// Pins a few opcode numbers and the end of the range. An opcode inserted before one of them shifts
// it and stops the build here.
static_assert(RTH_OP_PRESENT_BLANK == 44 && GL_OP_INVALIDATE_HISTORY == 55 && RTH_OP_BATCH == 64 &&
                  (int)GL_OP_PRIM_SOURCE == (int)RTH_OP_LAST,
              "the opcodes of the command table");

// Executes one record, whether it comes from the ring or from inside a batch. Opcodes 0 and 1 and
// those past the end are ignored; the range test must come first because the opcode then indexes
// the table.
void run_one(const RenderCommand& header, const uint8_t* payload) {
    if (header.opcode < 2 || header.opcode > RTH_OP_LAST || !kTable.run[header.opcode]) return;
    // Bit 0 says that the other bits carry drawing state; without it the copies are left alone.
    const bool draw_state = header.flags & 1;
    if (draw_state) {
        // Unpacks the drawing state: bit 1 flat, bits 2-3 backdrop, bit 4 widescreen off, bit 5
        // tagged, bits 6-9 tile cell. Flags of 0x1A7 give flat 1, backdrop 1, widescreen off 0,
        // tagged 1 and tile cell 6.
        rth_copies.flat = header.flags >> 1 & 1;
        rth_copies.backdrop = header.flags >> 2 & 3;
        rth_copies.widescreen_off = header.flags >> 4 & 1;
        rth_copies.tagged = header.flags >> 5 & 1;
        rth_copies.tile_cell = header.flags >> 6 & 15;
        // The flags have no bits for these two, so every queued drawing command sees the same
        // fixed values.
        rth_copies.signature = -1;
        rth_copies.hud_hint = 0;
    }
    kTable.run[header.opcode](payload, header.payload_length);
    // Back to the defaults, so that a following command without drawing state does not see this
    // one's answers.
    if (draw_state) rth_copies = RthDrawCopies{};
}

// A batch's sub-records, in order, while a whole header still fits.
void run_batch(const uint8_t* p, uint32_t length) {
    uint32_t offset = 0;
    // offset stands at the start of a sub-record; fewer than 16 bytes left end the walk.
    while (length >= offset + sizeof(RenderCommand)) {
        // The header is copied out, so the sub-record needs no particular alignment to be read.
        RenderCommand sub;
        memcpy(&sub, p + offset, sizeof sub);
        // A size below the header's own 16 bytes would leave the walk stuck or misplaced, so the
        // rest of the batch is given up. A batch inside a batch ends it too, which keeps run_one
        // and run_batch from recursing further.
        if (sub.size < sizeof sub || sub.opcode == RTH_OP_BATCH) break;
        // A sub-record whose payload exceeds its size, or which runs past the end, is not
        // executed.
        if (sub.payload_length <= sub.size - sizeof sub && offset + sub.size <= length) run_one(sub, p + offset + sizeof sub);
        // The step is the full size, padding included: a 20-byte payload in a record of size 48
        // puts the next header 48 bytes on.
        offset += sub.size;
    }
}

}  // namespace

// The ring's execute callback. The payload stays in the ring and is passed on by pointer; the user
// argument is not used.
extern "C" void render_thread_execute(void*, const RenderCommand* record, const void* payload) {
    run_one(*record, static_cast<const uint8_t*>(payload));
}

extern "C" {

// Drawing code asks these functions on either thread. The render thread runs behind the GPU
// emulation, whose live answers may already belong to a later primitive, so there the answer comes
// from the command's own flags; elsewhere the GPU side is asked directly.
int gl_prim_cached_flat(void) { return gl_on_render_thread() ? rth_copies.flat : gpu_prim_cached_flat(); }
int gl_prim_backdrop(void) { return gl_on_render_thread() ? rth_copies.backdrop : gpu_prim_is_backdrop(); }
int gl_prim_widescreen_off(void) { return gl_on_render_thread() ? rth_copies.widescreen_off : gpu_widescreen_off(); }
// No tagged variable-size sprites are known to this GPU.
int gl_prim_sprite_tagged(void) { return gl_on_render_thread() ? rth_copies.tagged : 0; }
// On the render thread the arguments are ignored, since the cell number came with the command. It
// has four bits there, so 0 to 15.
int gl_prim_tile_cell(uint32_t texpage, int clut_x, int clut_y, int u, int v) {
    return gl_on_render_thread() ? rth_copies.tile_cell : gpu_prim_tile_cell(texpage, clut_x, clut_y, u, v);
}
// During a queued drawing command this is -1, as set in run_one, whatever the GPU side would
// answer.
int32_t gl_prim_signature(void) { return gl_on_render_thread() ? rth_copies.signature : gpu_prim_signature(); }
int gl_prim_hud_hint(void) { return gl_on_render_thread() ? rth_copies.hud_hint : gpu_prim_hud_hint(); }

}  // extern "C"
