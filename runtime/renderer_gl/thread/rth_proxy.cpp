// The render-thread proxy table: queued slots become commands (small ones packed into
// 4 KiB batches), the slots that need a result synchronise and call the direct back
// end. A slot the direct back end leaves empty stays empty here, so the GPU sees the
// same table shape either way.
#include <stdlib.h>
#include <string.h>

#include "gpu/display/gpu_display.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/soft/sw_renderer.h"
#include "gpu/wide/gpu_enhance.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/thread/rth_custom.h"
#include "renderer_gl/thread/rth_slots.h"

namespace {

// Builds the table of renderer slots used while the render thread may run, and packs the commands
// those slots produce. A queued slot collects its arguments and the GPU's answers on the producer,
// then render_thread_push appends them to the open batch or, when large, gives them a record of
// their own. If no record can be reserved, the push syncs and returns 0, and the proxy calls the
// direct back end instead. The open batch belongs to the producer thread and has to be closed
// before a sync, a frame end or a separate record, or commands would run out of order.
uint8_t* batch = nullptr;
uint32_t batch_filled = 0;

// An interval of -1 means the variable has not been read, 0 means off.
int primsync_interval = -1, primsync_count = 0;
bool primsync_pending = false;

void note_primsync_count() {
    if (primsync_interval < 0) {
        const char* v = getenv("PSX_RTH_PRIMSYNC");
        primsync_interval = v ? atoi(v) : 0;
    }
    // With an interval of 3, the 3rd, 6th and 9th count set the flag. It stays set until the next
    // shaded textured triangle, whichever primitive raised it.
    if (primsync_interval > 0 && ++primsync_count % primsync_interval == 0) primsync_pending = true;
}

// Named arrays because a string literal cannot be a template argument. Their static lifetime also
// suits the sync, which keeps the pointer as its last reason.
constexpr char kInit[] = "init", kSetScale[] = "set_scale", kTextureFilter[] = "texture_filter",
               kRenderDisplay[] = "render_display", kRenderDisplayHires[] = "render_display_hires",
               kVramRead[] = "vram_read", kTransferOut[] = "vram_transfer_out", kWideSource[] = "set_wide_source",
               kRenderWide[] = "render_wide_display", kWideDump[] = "wide_dump_full", kWideCopy[] = "wide_copy";

// A slot that needs the context on the caller: sync with the slot's name, then direct.
template <auto Slot, const char* Reason>
struct Synced;
// Matching on the slot's type recovers its result and argument types, so the proxy has exactly the
// signature the table expects.
template <typename R, typename... A, R (*RendererOps::*Slot)(A...), const char* Reason>
struct Synced<Slot, Reason> {
    static R proxy(A... a) {
        // On a foreign thread the back end is not touched and the caller gets a zero value, or
        // nothing for a void slot. Otherwise the context stays with the producer afterwards, so
        // the calls that follow run directly until a frame boundary hands it back.
        if (!render_thread_sync_checked(Reason)) return R();
        return (gl_direct_ops.*Slot)(a...);
    }
};

void init(uint16_t* vram) {
    if (render_thread_caller() == RTH_REFUSE) return;
    // Before the direct init, so that it runs with the context here and the back end already on
    // the new VRAM.
    rth_sync_taking(vram, kInit);
    gl_direct_ops.init(vram);
}

// Answers without a sync: set_scale is a synced slot, so no change of scale made through this
// table is ever waiting in the queue.
int scale() { return gl_direct_ops.scale(); }

// The primitives counted by PSX_RTH_PRIMSYNC are preceded by a sync and a CPU-side
// VRAM refresh (read back, as a debug aid, into a scratch area no one reads).
void shaded_textured_primsync() {
    if (!primsync_pending) return;
    // Cleared before the work, so one count leads to one sync.
    primsync_pending = false;
    if (!render_thread_is_current()) render_thread_sync("primsync");
    gl_sync_cpu_vram();
    uint16_t scratch[4];
    sw_renderer_vram_transfer_out(0, 0, 2, 2, scratch);
}

using ShadedTextured =
    rth::Queued<&RendererOps::draw_shaded_textured_triangle, RTH_OP_SHADED_TEXTURED_TRIANGLE, rth::Textured<2, 3, 15, 16, 17>>;
void draw_shaded_textured_triangle(int x0, int y0, int u0, int v0, uint32_t c0, int x1, int y1, int u1, int v1,
                                   uint32_t c1, int x2, int y2, int u2, int v2, uint32_t c2, int clut_x, int clut_y,
                                   int texpage, int raw) {
    const int caller = render_thread_caller();
    if (caller == RTH_REFUSE) return;
    shaded_textured_primsync();
    // The caller is asked again because the sync above may have moved the context here; the first
    // answer, RTH_QUEUE, would then be out of date and the triangle has to be drawn directly.
    ShadedTextured::proxy_as(render_thread_caller(), x0, y0, u0, v0, c0, x1, y1, u1, v1, c1, x2, y2, u2, v2, c2, clut_x, clut_y, texpage, raw);
}

using DrawArea = rth::Queued<&RendererOps::set_draw_area, RTH_OP_SET_DRAW_AREA>;
void set_draw_area(int x1, int y1, int x2, int y2) {
    const int caller = render_thread_caller();
    // Noted only when queued, since the back end will not know this area until the command
    // executes. In direct mode the back end holds the current area, and the hand-over reads it
    // back into this copy.
    if (caller == RTH_QUEUE)
        rth_producer_area[0] = x1, rth_producer_area[1] = y1, rth_producer_area[2] = x2, rth_producer_area[3] = y2;
    DrawArea::proxy_as(caller, x1, y1, x2, y2);
}

void get_draw_area(int* x1, int* y1, int* x2, int* y2) {
    const int caller = render_thread_caller();
    // Answered from the producer's copy, which spares a sync; the back end may still be several
    // commands behind.
    if (caller == RTH_QUEUE) {
        if (x1) *x1 = rth_producer_area[0];
        if (y1) *y1 = rth_producer_area[1];
        if (x2) *x2 = rth_producer_area[2];
        if (y2) *y2 = rth_producer_area[3];
        return;
    }
    if (caller == RTH_REFUSE) {
        // A refused caller gets zeros rather than untouched variables.
        int* outs[4] = {x1, y1, x2, y2};
        for (int* o : outs)
            if (o) *o = 0;
        return;
    }
    sw_renderer_get_draw_area(x1, y1, x2, y2);
}

template <typename F>
F when_direct_has(F direct, F proxy) {
    // Both pointers have the same type, so a proxy whose signature differs from the slot's does
    // not compile.
    return direct ? proxy : nullptr;
}

template <auto Slot, uint16_t Op, typename Kind = rth::Plain>
auto queued() {
    return when_direct_has(gl_direct_ops.*Slot, &rth::Queued<Slot, Op, Kind>::proxy);
}

template <auto Slot, const char* Reason>
auto synced() {
    return when_direct_has(gl_direct_ops.*Slot, &Synced<Slot, Reason>::proxy);
}

// Runs during static initialisation and tests the slots of gl_direct_ops, so that table must be
// filled by then; a slot still null at this point stays null for the whole run.
RendererOps build_table() {
    using R = RendererOps;
    const RendererOps& d = gl_direct_ops;
    RendererOps t{};
    t.name = "opengl";
    t.init = init;
    t.set_scale = synced<&R::set_scale, kSetScale>();
    t.scale = scale;
    t.set_texture_filter = queued<&R::set_texture_filter, RTH_OP_SET_TEXTURE_FILTER>();
    t.texture_filter = synced<&R::texture_filter, kTextureFilter>();
    // State setters are plain commands in the same queue as the primitives, so each takes effect
    // in call order, before the draws that follow it.
    t.set_semi_transparency = queued<&R::set_semi_transparency, RTH_OP_SET_SEMI>();
    t.set_mask = queued<&R::set_mask, RTH_OP_SET_MASK>();
    t.set_texture_window = queued<&R::set_texture_window, RTH_OP_SET_TEXTURE_WINDOW>();
    t.set_color = queued<&R::set_color, RTH_OP_SET_COLOR>();
    t.set_geometry_correction = queued<&R::set_geometry_correction, RTH_OP_SET_GEOMETRY_CORRECTION>();
    t.set_prim_class = queued<&R::set_prim_class, RTH_OP_SET_PRIM_CLASS>();
    t.set_draw_band = queued<&R::set_draw_band, RTH_OP_SET_DRAW_BAND>();
    t.set_sky_map = when_direct_has(d.set_sky_map, rth_proxy_set_sky_map);
    t.set_sky_texture = when_direct_has(d.set_sky_texture, rth_proxy_set_sky_texture);
    t.set_sprite_depth = queued<&R::set_sprite_depth, RTH_OP_SET_SPRITE_DEPTH>();
    t.set_sky_period = queued<&R::set_sky_period, RTH_OP_SET_SKY_PERIOD>();
    t.set_vertex_depths = queued<&R::set_vertex_depths, RTH_OP_SET_VERTEX_DEPTHS>();
    t.set_vertex_aux = queued<&R::set_vertex_aux, RTH_OP_SET_VERTEX_AUX>();
    t.set_vertex_tags = queued<&R::set_vertex_tags, RTH_OP_SET_VERTEX_TAGS>();
    t.set_object_plane = queued<&R::set_object_plane, RTH_OP_SET_OBJECT_PLANE>();
    t.set_object_scale = queued<&R::set_object_scale, RTH_OP_SET_OBJECT_SCALE>();
    t.set_object_transform = when_direct_has(d.set_object_transform, rth_proxy_set_object_transform);
    t.set_object_pose = when_direct_has(d.set_object_pose, rth_proxy_set_object_pose);
    t.set_object_tilt = queued<&R::set_object_tilt, RTH_OP_SET_OBJECT_TILT>();
    t.set_vertex_positions = when_direct_has(d.set_vertex_positions, rth_proxy_set_vertex_positions);
    t.set_view_tilt = queued<&R::set_view_tilt, RTH_OP_SET_VIEW_TILT>();
    t.set_precise_xy = queued<&R::set_precise_xy, RTH_OP_SET_PRECISE_XY>();
    t.set_perspective_w = queued<&R::set_perspective_w, RTH_OP_SET_PERSPECTIVE_W>();
    t.set_dither = nullptr;
    // The Draw kind adds the flags from rth_draw_flags; plain commands go with flags 0.
    t.fill_rect = queued<&R::fill_rect, RTH_OP_FILL_RECT, rth::Draw>();
    t.copy_rect = queued<&R::copy_rect, RTH_OP_COPY_RECT, rth::Draw>();
    t.draw_flat_triangle = queued<&R::draw_flat_triangle, RTH_OP_FLAT_TRIANGLE, rth::Draw>();
    t.draw_shaded_triangle = queued<&R::draw_shaded_triangle, RTH_OP_SHADED_TRIANGLE, rth::Draw>();
    t.draw_textured_triangle =
        queued<&R::draw_textured_triangle, RTH_OP_TEXTURED_TRIANGLE, rth::Textured<2, 3, 12, 13, 14>>();
    t.draw_shaded_textured_triangle = when_direct_has(d.draw_shaded_textured_triangle, draw_shaded_textured_triangle);
    t.draw_rect = queued<&R::draw_rect, RTH_OP_RECT, rth::Draw>();
    // The numbers are zero-based argument positions of u, v, palette x, palette y and texpage.
    // draw_sprite_uv has the last three two places later (8, 9, 10 against 6, 7, 8). Because each
    // is cast to an integer, a wrong position would still compile and give a wrong tile cell.
    t.draw_sprite = queued<&R::draw_sprite, RTH_OP_SPRITE, rth::Textured<4, 5, 6, 7, 8>>();
    t.draw_sprite_uv = queued<&R::draw_sprite_uv, RTH_OP_SPRITE_UV, rth::Textured<4, 5, 8, 9, 10>>();
    t.draw_line = queued<&R::draw_line, RTH_OP_LINE, rth::Draw>();
    t.draw_shaded_line = queued<&R::draw_shaded_line, RTH_OP_SHADED_LINE, rth::Draw>();
    t.render_display = synced<&R::render_display, kRenderDisplay>();
    t.render_display_hires = synced<&R::render_display_hires, kRenderDisplayHires>();
    t.vram_write_pixel = queued<&R::vram_write_pixel, RTH_OP_WRITE_PIXEL>();
    t.vram_read = synced<&R::vram_read, kVramRead>();
    t.vram_upload = rth_proxy_vram_upload;
    t.vram_transfer_out = synced<&R::vram_transfer_out, kTransferOut>();
    t.set_draw_area = set_draw_area;
    t.get_draw_area = get_draw_area;
    t.set_draw_offset = queued<&R::set_draw_offset, RTH_OP_SET_DRAW_OFFSET>();
    t.set_wide_width = queued<&R::set_wide_width, RTH_OP_SET_WIDE_WIDTH>();
    // No command carries it; it comes seldom (a widescreen mode change), so it syncs.
    t.set_wide_source = synced<&R::set_wide_source, kWideSource>();
    t.begin_wide_target = queued<&R::begin_wide_target, RTH_OP_BEGIN_WIDE_TARGET>();
    t.end_wide_target = queued<&R::end_wide_target, RTH_OP_END_WIDE_TARGET>();
    t.wide_fill_rows = queued<&R::wide_fill_rows, RTH_OP_WIDE_FILL_ROWS>();
    t.wide_fill_bands = queued<&R::wide_fill_bands, RTH_OP_WIDE_FILL_BANDS>();
    t.capture_copy_rows = queued<&R::capture_copy_rows, RTH_OP_CAPTURE_COPY_ROWS>();
    t.capture_copy_rect = queued<&R::capture_copy_rect, RTH_OP_CAPTURE_COPY_RECT>();
    t.render_wide_display = synced<&R::render_wide_display, kRenderWide>();
    t.wide_dump_full = synced<&R::wide_dump_full, kWideDump>();
    t.set_vertex_pairs = queued<&R::set_vertex_pairs, RTH_OP_SET_VERTEX_PAIRS>();
    t.reserved_60 = nullptr;
    t.note_vram_write = nullptr;
    t.set_transfer_active = nullptr;
    t.wide_copy = synced<&R::wide_copy, kWideCopy>();
    return t;
}

}  // namespace

extern "C" {

const RendererOps gl_thread_ops = build_table();

// The caller must already have been told RTH_QUEUE, as nothing here checks the thread. A return of
// 0 means the queue has been synced and the caller must do the work itself, still in order.
int render_thread_push(uint16_t opcode, uint16_t flags, const void* payload, uint32_t length) {
    // The payload rounded up to 16 plus a 16-byte header: 20 bytes take 32 + 16 = 48. The sum is
    // done in 64 bits so that a length near the 32-bit limit cannot wrap to a small size.
    const uint64_t size = (((uint64_t)length + 15u) & ~15ull) + 16u;
    // The largest payload that goes into a batch is 2032 bytes (2048 with its header); 2033 rounds
    // up to 2064 and gets its own record. The open batch is closed first because its commands came
    // earlier.
    if (size > kRthBatchEntryMax) {
        rth_close_batch();
        void* p = render_thread_reserve_record(opcode, flags, length);
        if (!p) {
            render_thread_sync("oversize");
            return 0;
        }
        if (length) memcpy(p, payload, length);
        render_thread_commit_record();
        return 1;
    }
    // With 4000 bytes filled, an entry of 96 fits exactly and one of 112 starts a new batch.
    if (batch && batch_filled + size > kRthBatchBytes) rth_close_batch();
    if (!batch) {
        // Reserved at full size because the final length is not known yet; rth_close_batch commits
        // only the part that was filled.
        batch = static_cast<uint8_t*>(render_thread_reserve_record(RTH_OP_BATCH, 0, kRthBatchBytes));
        if (!batch) {
            render_thread_sync("oversize");
            return 0;
        }
        batch_filled = 0;
    }
    const RenderCommand header = {(uint32_t)size, opcode, flags, length, 0};
    memcpy(batch + batch_filled, &header, sizeof header);
    if (length) memcpy(batch + batch_filled + sizeof header, payload, length);
    batch_filled += (uint32_t)size;
    return 1;
}

int render_thread_push_words(uint16_t opcode, const uint32_t* words, uint32_t count) {
    // Returns 0 for a refused foreign thread as well as for direct mode, so 0 alone does not tell
    // the caller that it may draw.
    if (render_thread_caller() != RTH_QUEUE) return 0;
    return render_thread_push(opcode, 0, words, count * 4u);
}

// Builds the flags of a textured command. It also advances the primsync count and asks for the
// backdrop class, so call it once per command.
uint16_t render_thread_draw_flags(void) { return rth_draw_flags(1); }

}  // extern "C"

void rth_close_batch(void) {
    // Does nothing without an open batch, so callers need not test for one.
    if (!batch) return;
    render_thread_commit_record_len(batch_filled);
    batch = nullptr;
    batch_filled = 0;
}

void rth_primsync_reread(void) {
    primsync_interval = -1;
    primsync_count = 0;
    primsync_pending = false;
}

int rth_batch_bytes(void) { return batch ? (int)batch_filled : -1; }

// Bit 0 is always set, bit 1 is flat, bits 2-3 are the backdrop class and bit 4 is widescreen off.
// A flat textured primitive of class 2 with widescreen off gives 1 + 2 + 8 + 16 = 27. Bits 6-9 are
// left free for the tile cell that the textured proxies add.
uint16_t rth_draw_flags(int textured) {
    note_primsync_count();
    uint16_t f = 1;
    if (gpu_prim_cached_flat()) f |= 2;
    // Asking for the backdrop class moves its frame state, so only the primitives the
    // GL side asks it for (textured ones) ask it, as they do without the render thread.
    if (textured) f = (uint16_t)(f | (gpu_prim_is_backdrop() & 3) << 2);
    if (gpu_widescreen_off()) f |= 16;
    // Bit 5 (a tagged variable-size sprite) has no source in this GPU: it stays 0.
    return f;
}

namespace rth {

int tile_cell_of(uint32_t page, int clut_x, int clut_y, int u, int v) {
    // In other game modes the GPU is not asked and the cell is 0. The proxy keeps the low four
    // bits of the answer.
    return gl_settings.producer_game_mode == 13 ? gpu_prim_tile_cell(page, clut_x, clut_y, u, v) : 0;
}
// Asked on the producer while the primitive is being queued and sent in the payload, since the GPU
// may have moved on to later primitives when the command executes.
int32_t prim_signature() { return gpu_prim_signature(); }
int prim_hud_hint() { return gpu_prim_hud_hint(); }

}  // namespace rth
