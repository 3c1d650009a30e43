// The wide display targets and the mirror draws into them: while one is current every
// draw reaches it too, placed at the margin, clipped by the wide clips.
#include "renderer_gl/present/gl_wide.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_coherency.h"
#include "renderer_gl/enhance/gl_depth_copy.h"
#include "renderer_gl/enhance/gl_depth_rules.h"
#include "renderer_gl/enhance/gl_effect_neighbours.h"
#include "renderer_gl/draw/gl_prim_meta.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/enhance/gl_sky.h"
#include "renderer_gl/enhance/gl_zones.h"
#include "renderer_gl/backend/gl_neighbours.h"
#include "renderer_gl/draw/gl_draw_lists.h"
#include "renderer_gl/draw/gl_passes.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/present/gl_capture_bands.h"
#include "renderer_gl/present/gl_present_internal.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_utils.h"

namespace {

// The first gathers the running frame; the second is the copy gl_wide_stats_latch made of the
// frame before, and the one callers are given.
GlWideStats wide_stats, wide_stats_latched;
// gl_depth.stretched is a running total, so its value at the last latch is needed to work out one
// frame's share.
uint64_t stretched_at_latch = 0;

// The multisampled surface that stands in for a wide target while it is drawn to.
struct MsaaSurface {
    GLuint fbo = 0, color_tex = 0, color_rb = 0, depth_tex = 0, depth_rb = 0;
    // The VRAM lines already copied down into the plain target. A count of 0 means none, and
    // gl_msaa_surface sets that whenever it hands the surface out, since drawing makes the copy
    // stale.
    int resolved_first = 0, resolved_count = 0;
};

// A slot is free while `fbo` is 0. `key` is the display x it was made for, so each displayed
// buffer keeps its own wide picture. The band masks have one bit per 16 VRAM lines.
struct WideSlot {
    GLuint fbo = 0, color = 0, depth = 0;
    MsaaSurface msaa;
    int key = -1;
    uint32_t reset_bands = 0;
    uint16_t fill = 0;  // the colour of its last row fill
};
WideSlot slots[GL_WIDE_SLOTS];
uint64_t creations = 0;
int msaa_requested = 0, msaa_effective = 0;

int pixels_w() { return gl.wide_width * gl.scale; }
int pixels_h() { return GL_VRAM_H * gl.scale; }

// A slot's 32 depth-clear bands within the settings record's 128 bits.
uint32_t depth_bands(int slot) { return (uint32_t)(gl_settings.depth_bands[slot / 2] >> (32 * (slot % 2))); }
// Two slots share a 64-bit word, so the other one's half must be kept: slot 3 is the upper 32 bits
// of word 1.
void set_depth_bands(int slot, uint32_t bands) {
    uint64_t& word = gl_settings.depth_bands[slot / 2];
    const int shift = 32 * (slot % 2);
    word = (word & ~(0xFFFFFFFFull << shift)) | (uint64_t)bands << shift;
}

uint32_t draw_area_bands() {
    // area_y2 is inclusive, hence the + 1: an area from 0 to 239 has 240 lines and gives bands 0
    // to 14, the mask 0x7FFF.
    int first = gl.area_y1, count = gl.area_y2 - gl.area_y1 + 1;
    gl_wide_clip_rows(&first, &count);
    return gl_wide_bands(first, count);
}

void msaa_release(MsaaSurface& m) {
    if (m.fbo) gl_delete_framebuffers(1, &m.fbo);
    const GLuint textures[2] = {m.color_tex, m.depth_tex}, renderbuffers[2] = {m.color_rb, m.depth_rb};
    gl_delete_textures(2, textures);
    gl_delete_renderbuffers(2, renderbuffers);
    // The names are zeroed so that a second release, or a surface whose creation stopped half way,
    // finds nothing stale.
    m = MsaaSurface{};
}

bool blit_rows(GLuint from, GLuint to, int first, int count) { return gl_wide_blit_rows(from, to, first, count, first); }

void release(WideSlot& w) {
    // No capture may write back into a target that is gone (or a later one of its name).
    gl_capture_bands_forget(w.fbo);
    // Also used by make_slot for a slot that was only partly built. Ending with an empty WideSlot
    // is what marks the slot free again.
    msaa_release(w.msaa);
    if (w.fbo) gl_delete_framebuffers(1, &w.fbo);
    const GLuint textures[2] = {w.color, w.depth};
    gl_delete_textures(2, textures);
    w = WideSlot{};
}

// Takes the first free slot. Returns -1 when all are taken or GL refuses the textures or
// framebuffer; a slot in use is not evicted.
int make_slot(int display_x) {
    for (int i = 0; i < GL_WIDE_SLOTS; ++i) {
        WideSlot& w = slots[i];
        if (w.fbo) continue;
        w.color = gl_create_texture(GL_RGBA8, pixels_w(), pixels_h(), GL_RGBA, GL_UNSIGNED_BYTE);
        w.depth = gl_create_texture(GL_DEPTH24_STENCIL8, pixels_w(), pixels_h(), GL_DEPTH_STENCIL,
                                    GL_UNSIGNED_INT_24_8);
        if (!w.color || !w.depth || !gl_fbo_attach_color_depth(&w.fbo, w.color, w.depth)) {
            release(w);
            return -1;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, w.fbo);
        // glClear obeys the scissor and the write masks, so they are opened first; otherwise parts
        // of the new target would keep undefined contents.
        gl_cap_set(GL_SCISSOR_TEST, 0);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilMask(0xFF);
        glClearColor(0, 0, 0, 0);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glStencilMask(1);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        w.key = display_x;
        w.reset_bands = 0;
        // The depth was not cleared above. All 32 bands are marked as due instead, and
        // gl_wide_clear_depth_bands clears them once drawing reaches them.
        set_depth_bands(i, 0xFFFFFFFFu);
        ++creations;
        return i;
    }
    return -1;
}

int slot_for(int display_x) {
    // Finds the display's slot or makes one. Callers that must not create a target use
    // gl_wide_slot_for_key instead.
    if (gl.wide_width <= 0 || !gl.ready) return -1;
    const int found = gl_wide_slot_for_key(display_x);
    return found >= 0 ? found : make_slot(display_x);
}

// Clears columns x0..x1 (target pixels) of the rows of y..y+h-1 to a 15-bit value;
// with `depth` the depth too, and those rows' pending depth clears are done.
void fill_columns(int slot, int y, int h, int x0, int x1, uint16_t value, bool depth = false) {
    const int s = gl.scale;
    // Clamped to the target before it becomes a scissor box: y -8 with h 24 at scale 2 covers rows
    // 0 to 31.
    const int first = y * s > 0 ? y * s : 0, end = s * (y + h < GL_VRAM_H ? y + h : GL_VRAM_H);
    if (end <= first || x1 <= x0) return;
    // Draws still waiting were issued before this fill. Sent later, they would land on top of the
    // cleared rows.
    gl_flush_batches();
    // Goes to the multisampled surface when there is one, because that is where the draws go; a
    // clear of the plain target would be lost at the next resolve.
    glBindFramebuffer(GL_FRAMEBUFFER, gl_msaa_surface(slots[slot].fbo));
    gl_cap_set(GL_SCISSOR_TEST, 1);
    glScissor(x0, first, x1 - x0, end - first);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The lowest five bits are red, then green, then blue. Each is widened by three zero bits, so
    // a full channel becomes 248 and not 255.
    glClearColor((float)((value & 31) << 3) / 255.0f, (float)(((value >> 5) & 31) << 3) / 255.0f,
                 (float)(((value >> 10) & 31) << 3) / 255.0f, 0.0f);
    glStencilMask(1);
    glClearStencil(0);
    if (depth) {
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        uint32_t covered = 0;
        for (int b = (y + 15) / 16; b < (y + h) / 16 && b < 32; ++b) covered |= 1u << b;
        set_depth_bands(slot, depth_bands(slot) & ~covered);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | (depth ? GL_DEPTH_BUFFER_BIT : 0));
    if (depth) glDepthMask(GL_FALSE);
    gl_cap_set(GL_SCISSOR_TEST, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_drawn_tiles_mark(0, first / s, GL_VRAM_W - 1, (end - 1) / s, 1);
}

}  // namespace

// The driver's ceiling, read at context creation (or here, on a context made elsewhere).
int gl_presenter_max_samples(void) {
    // Queried while the stored value is still 0, so later calls cost no GL query.
    if (!gl_presenter.max_samples && gl.ready) glGetIntegerv(GL_MAX_SAMPLES, &gl_presenter.max_samples);
    return gl_presenter.max_samples;
}

void gl_wide_targets_free(void) {
    // The interpolation state is reset before the targets it may have noted are deleted.
    interp_frame_reset_locked();
    for (WideSlot& w : slots) release(w);
    gl.wide_current = -1;
}

void gl_wide_set_width(int width, int margin) {
    gl_flush_batches();
    // With an unchanged width the targets and their pictures are kept and just the margin moves.
    // Another width needs textures of another size, so all are freed. Width 0 or less turns the
    // wide display off.
    if (width <= 0 || width != gl.wide_width) gl_wide_targets_free();
    gl.wide_width = width > 0 ? width : 0;
    gl.wide_margin = width > 0 ? margin : 0;
}

void gl_wide_begin(int display_x) {
    // Waiting draws belong to the target that was current until now, so they go out before the
    // switch. The sample count is settled next, before anything is drawn to the new target.
    // wide_current may end up -1, which mirroring treats as no target.
    gl_flush_batches();
    gl_msaa_frame_start();
    gl.wide_current = slot_for(display_x);
    gl.wide_display_x = display_x;
}

void gl_wide_end(void) {
    gl_flush_batches();
    gl.wide_current = -1;
}

void gl_wide_fill_rows(int display_x, int y, int h, uint16_t value) { gl_wide_fill_rows_sky(display_x, y, h, value, nullptr); }

void gl_wide_fill_rows_sky(int display_x, int y, int h, uint16_t value, const GlSkyState* sky) {
    if (gl_settings.ws_ablate == 1) return;
    const int slot = slot_for(display_x);
    if (slot < 0) return;
    fill_columns(slot, y, h, 0, pixels_w(), value, gl_settings.world_depth && gl_depth_consumer_on());
    // Remembered because gl_wide_rows_ready hands this colour to the depth copy.
    slots[slot].fill = value;
    interp_frame_note_wide_fill(slots[slot].fbo, y, h, value, sky);
    // The sky goes over the cleared rows, behind all the frame draws next.
    const int s = gl.scale, first = std::max(y, 0) * s, end = std::min(y + h, GL_VRAM_H) * s;
    // With no row left on the target, the sky still gets its call, with an empty state and height
    // 0.
    if (end <= first) return gl_sky_fill(GlSkyState{}, y, 0);
    // The terrain samples VRAM: what the CPU wrote reaches the texture first.
    if (sky && sky->word >= 0) gl_upload_pending_rects();
    gl_mirror_zone_begin();
    glBindFramebuffer(GL_FRAMEBUFFER, gl_msaa_surface(slots[slot].fbo));
    glViewport(0, 0, pixels_w(), pixels_h());
    gl_cap_set(GL_SCISSOR_TEST, 1);
    // The viewport spans the whole target while the scissor keeps the sky to the rows just
    // cleared.
    glScissor(0, first, pixels_w(), end - first);
    gl_sky_fill(sky ? *sky : GlSkyState{}, y, h);
    gl_cap_set(GL_SCISSOR_TEST, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_mirror_zone_end();
}

void gl_wide_fill_bands(int display_x, int y, int h, uint16_t value, int flags) {
    const int slot = slot_for(display_x);
    if (slot < 0) return;
    // Fills the margins and leaves the middle alone. With width 424, margin 52 and scale 2 the
    // left band is columns 0 to 103 and the right one 744 to 847. Bit 0 of `flags` asks for the
    // left, bit 1 for the right. Margins that would meet leave no middle, and nothing is filled.
    const int band = gl.wide_margin * gl.scale, w = pixels_w();
    if (band <= 0 || 2 * band >= w) return;
    if (flags & 1) fill_columns(slot, y, h, 0, band, value);
    if (flags & 2) fill_columns(slot, y, h, w - band, w, value);
}

bool gl_wide_blit_rows(GLuint from, GLuint to, int first, int count, int to_first) {
    if (gl_context_lost()) return false;
    // Older errors are drained first, so that the check after the blit speaks of this blit alone.
    if (!gl_drain_errors() || gl_context_lost()) return false;
    const int s = gl.scale, w = gl.wide_width * s;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    gl_cap_set(GL_SCISSOR_TEST, 0);
    // GL allows depth and stencil in a blit only with GL_NEAREST. Rows are given in VRAM lines and
    // scaled here. On success the two framebuffers stay bound, so callers bind what they need
    // next.
    glBlitFramebuffer(0, first * s, w, (first + count) * s, 0, to_first * s, w, (to_first + count) * s,
                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    if (gl_check_error_context_lost() && !gl_context_lost()) return true;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return false;
}

int gl_wide_slot_for_key(int display_x) {
    if (gl.wide_width <= 0) return -1;
    for (int i = 0; i < GL_WIDE_SLOTS; ++i)
        if (slots[i].fbo && slots[i].key == display_x) return i;
    return -1;
}

// Unlike gl_wide_slot_for_key this makes the target if the display has none yet; 0 means it could
// not be made.
GLuint gl_wide_target_get(int display_x) {
    const int slot = slot_for(display_x);
    return slot < 0 ? 0 : slots[slot].fbo;
}

int gl_wide_slot_of(GLuint framebuffer) {
    // Free slots have framebuffer 0, so without this test the window's framebuffer would match one
    // of them.
    if (!framebuffer) return -1;
    for (int i = 0; i < GL_WIDE_SLOTS; ++i)
        if (slots[i].fbo == framebuffer) return i;
    return -1;
}

GLuint gl_wide_color_texture(int slot) { return slot >= 0 && slot < GL_WIDE_SLOTS ? slots[slot].color : 0; }
GLuint gl_wide_framebuffer(int slot) { return slot >= 0 && slot < GL_WIDE_SLOTS ? slots[slot].fbo : 0; }
GLuint gl_wide_msaa_framebuffer(int slot) { return slot >= 0 && slot < GL_WIDE_SLOTS ? slots[slot].msaa.fbo : 0; }
GLuint gl_wide_depth_texture(int slot) { return slot >= 0 && slot < GL_WIDE_SLOTS ? slots[slot].depth : 0; }
GLuint gl_wide_msaa_depth_texture(int slot) {
    return slot >= 0 && slot < GL_WIDE_SLOTS && slots[slot].msaa.fbo ? slots[slot].msaa.depth_tex : 0;
}

void gl_wide_mark_depth_bands(int slot, int first, int count) {
    // Adds to the bands already due. Nothing is cleared until a draw area touches them.
    if (slot < 0 || slot >= GL_WIDE_SLOTS) return;
    gl_wide_clip_rows(&first, &count);
    set_depth_bands(slot, depth_bands(slot) | gl_wide_bands(first, count));
}

void gl_wide_clear_depth_bands(void) {
    const int slot = gl.wide_current;
    if (slot < 0 || !slots[slot].fbo || !gl_depth_consumer_on()) return;
    // Only bands that are both due and inside the draw area are cleared now; the others stay due,
    // which saves clearing depth nobody draws over.
    const uint32_t due = depth_bands(slot) & draw_area_bands();
    if (!due) return;
    // The bound surface keeps its scissor; the bands clear across the whole width.
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    const int s = gl.scale;
    glDepthMask(GL_TRUE);
    for (int n = 0; n < 32; ++n) {
        if (!(due >> n & 1u)) continue;
        // Band n is 16 VRAM lines: at scale 2, band 3 is rows 96 to 127. This relies on the
        // scissor test being on, as gl_for_each_draw_target_split leaves it before the call;
        // without it each clear would wipe the whole depth.
        glScissor(0, 16 * n * s, pixels_w(), 16 * s);
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    glScissor(box[0], box[1], box[2], box[3]);
    glDepthMask(GL_FALSE);
    set_depth_bands(slot, depth_bands(slot) & ~due);
}

bool gl_wide_reset_bits_in_draw_area(void) {
    const int slot = gl.wide_current;
    // With no wide target there are no bands to ask, and the answer is a plain yes.
    if (slot < 0) return true;
    return (slots[slot].reset_bands & draw_area_bands()) != 0;
}

void gl_wide_add_reset_bands(void) {
    if (gl.wide_current >= 0) slots[gl.wide_current].reset_bands |= draw_area_bands();
}

bool gl_wide_fast_copy(int slot, int display_x) {
    // Copies the native-width middle from VRAM into the wide target. With width 424, margin 52,
    // scale 2 and display x 320, native is 320 and columns 640 to 1279 go to 104 to 743. The
    // margins keep what was drawn there.
    const int native = gl.wide_width - 2 * gl.wide_margin;
    // True here means that no copy is needed, so gl_wide_rows_ready can go on.
    if (!gl_settings.wide_fast || gl.geometry_correction || gl.wide_shift || native <= 0) return true;
    // The copy goes into the plain target, and a later resolve from a multisampled surface would
    // overwrite it, so such a slot is refused.
    if (slot < 0 || slot >= GL_WIDE_SLOTS || !slots[slot].fbo || slots[slot].msaa.fbo) return false;
    // The native-width part comes from VRAM as drawn, waiting draws included.
    gl_deferred_lists_flush();
    if (!gl_drain_errors()) return false;
    const int s = gl.scale, x = display_x * s, m = gl.wide_margin * s;
    gl_cap_set(GL_SCISSOR_TEST, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.scaled_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, slots[slot].fbo);
    glBlitFramebuffer(x, 0, x + native * s, pixels_h(), m, 0, m + native * s, pixels_h(), GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return gl_check_error_context_lost() != 0;
}

int gl_wide_rows_ready(int slot, int display_x, int first, int count, int depth_copy) {
    if (slot < 0 || slot >= GL_WIDE_SLOTS || !slots[slot].fbo) return 0;
    gl_zone_begin(0, 3);
    // The order matters: the copy fills the plain target, then the resolve brings down
    // multisampled rows, and the && stops at the first failure. The depth copy below works on that
    // finished picture.
    const bool ready = gl_wide_fast_copy(slot, display_x) && gl_msaa_resolve_rows(slots[slot].fbo, first, count) &&
                       !gl_context_lost();
    gl_zone_end(0);
    if (!ready || !depth_copy || !gl_depth_consumer_on()) return ready;
    // Fillers that stuck out of their objects take the fill again; cracks keep theirs.
    gl_zone_begin(0, 4);
    const WideSlot& w = slots[slot];
    // The same channel widening as in fill_columns, with bit 15 turned into alpha.
    const uint16_t c = w.fill;
    const float colour[4] = {(float)((c & 31) << 3) / 255.0f, (float)(((c >> 5) & 31) << 3) / 255.0f,
                             (float)(((c >> 10) & 31) << 3) / 255.0f, (c & 0x8000) ? 1.0f : 0.0f};
    gl_wide_clip_rows(&first, &count);
    gl_depth_copy_target_update(nullptr, gl.vao_empty, w.fbo, w.depth, pixels_w(), pixels_h(), first * gl.scale,
                                (first + count) * gl.scale, gl.scale, colour);
    gl_zone_end(0);
    return !gl_context_lost();
}

uint32_t gl_wide_bands(int first, int count) {
    if (count <= 0) return 0;
    int a = first < 0 ? 0 : first / 16, b = (first + count - 1) / 16;
    if (b > 31) b = 31;
    uint32_t bits = 0;
    for (int n = a; n <= b; ++n) bits |= 1u << n;
    return bits;
}

void gl_wide_clip_rows(int* first, int* count) {
    // The end is worked out from the old *first before that is overwritten: -10 with count 30
    // becomes 0 with count 20. Rows wholly outside give count 0.
    int a = *first < 0 ? 0 : *first, end = *first + *count > GL_VRAM_H ? GL_VRAM_H : *first + *count;
    *first = a;
    *count = end > a ? end - a : 0;
}

namespace {

// Rows first .. first + count - 1 of a slot's colour, at scale, bottom row first.
bool read_rows(int slot, int first, int count, GLenum format, std::vector<uint8_t>* out) {
    try {
        out->resize((size_t)pixels_w() * (size_t)count * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, slots[slot].fbo);
    // Pixels are four bytes here, so this alignment adds no padding and the rows lie w * 4 bytes
    // apart, as the callers index them.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, first, pixels_w(), count, format, GL_UNSIGNED_BYTE, out->data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return true;
}

}  // namespace

int gl_wide_dump_full(uint32_t* out, int capacity, int* width_out, int* height_out, int display_x) {
    const int slot = gl_wide_slot_for_key(display_x);
    const int w = pixels_w();
    // A smaller buffer takes the rows it holds.
    const int h = capacity > 0 && capacity < w * pixels_h() ? capacity / w : pixels_h();
    if (slot < 0 || !out || capacity <= 0 || h <= 0) return 0;
    gl_flush_batches();
    gl_upload_pending_rects();
    std::vector<uint8_t> rgba;
    // `h` counts target rows and the resolve works in VRAM lines, so it is rounded up: 241 rows at
    // scale 2 need 121 lines.
    if (!gl_wide_rows_ready(slot, display_x, 0, (h + gl.scale - 1) / gl.scale, 0) || !read_rows(slot, 0, h, GL_RGBA, &rgba))
        return 0;
    // The software renderer's form: 0xAARRGGBB with each 5-bit channel widened.
    for (int i = 0; i < w * h; ++i) {
        const uint8_t* p = &rgba[(size_t)i * 4];
        uint32_t c = 0xFF000000u;
        for (int k = 0; k < 3; ++k) {
            // Drops to five bits and repeats the top ones below, so 248 becomes 31 and then 255,
            // and 128 becomes 132. Red, green and blue go to shifts 16, 8 and 0. The rows need no
            // flip, as VRAM line y lies at row y * scale in these targets.
            const uint32_t v = p[k] >> 3;
            c |= ((v << 3) | (v >> 2)) << (16 - 8 * k);
        }
        out[i] = c;
    }
    if (width_out) *width_out = w;
    if (height_out) *height_out = h;
    return w * h;
}

int gl_wide_render_display(uint32_t* out, int stride, int display_x, int y, int h) {
    // Looks the slot up without creating one, so asking for a display that was not drawn wide
    // returns 0.
    const int slot = gl_wide_slot_for_key(display_x);
    if (slot < 0 || !out || !gl.ready || !gl_renderer_has_context() || gl.wide_width <= 0) return 0;
    gl_flush_batches();
    gl_upload_pending_rects();
    const int s = gl.scale, first = y < 0 ? 0 : (y > GL_VRAM_H ? GL_VRAM_H : y) * s;
    const int count = std::min(h * s, pixels_h() - first);
    if (count <= 0) return 0;
    std::vector<uint8_t> bgra;
    if (!gl_wide_rows_ready(slot, display_x, first / s, (count + s - 1) / s, 0)) return 0;
    glFinish();
    if (!read_rows(slot, first, count, GL_BGRA, &bgra)) return 0;
    const int w = pixels_w(), cols = std::min(w, stride / 4);  // as much as the pitch holds
    for (int i = 0; i < count; ++i) {
        // `stride` is in bytes, hence the step through uint8_t*. Columns beyond the pitch are left
        // out rather than written into the next line.
        uint32_t* line = (uint32_t*)((uint8_t*)out + (size_t)stride * (size_t)i);
        const uint8_t* row = &bgra[(size_t)i * (size_t)w * 4];
        for (int j = 0; j < cols; ++j) {
            uint32_t c;
            memcpy(&c, row + (size_t)j * 4, 4);
            // The target's alpha holds the mask bit's or a clear's value, not opacity, so it is
            // forced to full.
            line[j] = c | 0xFF000000u;
        }
    }
    return cols * count;
}

bool gl_wide_spans_display(int x, int w) {
    // True when the span covers the whole native part of the display: with width 424, margin 52
    // and display x 0, x 0 and w 320 pass, while x 8 and w 312 do not.
    const int inner = gl.wide_width - 2 * gl.wide_margin;
    return gl.wide_current >= 0 && inner > 0 && x <= gl.wide_display_x && x + w >= gl.wide_display_x + inner;
}

GLuint gl_wide_draw_target(void) {
    // Returns the plain framebuffer even under multisampling; gl_msaa_surface turns it into the
    // surface to draw to.
    if (gl.draw_targets == 1 || gl.wide_current < 0 || gl_settings.ws_ablate == 1) return 0;
    return slots[gl.wide_current].fbo;
}

void gl_for_each_draw_target(GLint xoff, GLint xhalf, void (*draw)(void* user), void* user) {
    gl_for_each_draw_target_split(xoff, xhalf, draw, draw, user);
}

void gl_for_each_draw_target_split(GLint xoff, GLint xhalf, void (*canon)(void* user), void (*mirror)(void* user),
                                   void* user) {
    // draw_targets 2 leaves VRAM out and 1 leaves the wide target out; with other values a draw
    // goes to both, VRAM first.
    if (gl.draw_targets != 2) {
        gl_zone_begin(0, 0);
        canon(user);
        gl_zone_end(0);
    }
    if (gl.draw_targets == 1 || gl.wide_current < 0 || !slots[gl.wide_current].fbo || gl_settings.ws_ablate == 1)
        return;
    gl_mirror_zone_begin();
    ++wide_stats.drawn;
    const int s = gl.scale;
    glBindFramebuffer(GL_FRAMEBUFFER, gl_msaa_surface(slots[gl.wide_current].fbo));
    // A viewport twice VRAM's width, placed so that VRAM column x lands on wide column
    // x + margin + shift - display x: the vertex arithmetic stays in powers of two, so
    // edges fall as they do in VRAM.
    const int place = gl.wide_margin + gl.wide_shift - gl.wide_display_x;
    // With margin 52, shift 0 and display x 320, place is -268, so VRAM column 320 lands on wide
    // column 52. The xoff uniform set below makes up for the GL_VRAM_W subtracted here.
    glViewport((place - GL_VRAM_W) * s, 0, 2 * GL_VRAM_W * s, pixels_h());
    gl_cap_set(GL_SCISSOR_TEST, 1);
    const int x1 = gl.wide_left_clip * s, x2 = (gl.wide_width - gl.wide_right_clip) * s;
    const int y1 = gl.area_y1 * s, y2 = (gl.area_y2 + 1) * s;
    // A box that came out inverted becomes empty, since GL rejects negative sizes and would keep
    // the previous scissor.
    glScissor(x1, y1, x2 > x1 ? x2 - x1 : 0, y2 > y1 ? y2 - y1 : 0);
    glUniform1f(xoff, (float)GL_VRAM_W);
    glUniform1f(xhalf, (float)GL_VRAM_W);
    const bool depth = gl_depth_consumer_on();
    // GL writes depth only while the depth test is enabled, so it is switched on with GL_ALWAYS,
    // which rejects nothing. Writing itself starts masked off for the mirror callback.
    if (depth) {
        gl_wide_clear_depth_bands();
        gl_cap_set(GL_DEPTH_TEST, 1);
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_FALSE);
    }
    mirror(user);
    if (depth) {
        glDepthMask(GL_TRUE);
        gl_cap_set(GL_DEPTH_TEST, 0);
    }
    // Back to the values for drawing into VRAM: the next canon call does not set these uniforms
    // itself and would otherwise be misplaced.
    glUniform1f(xoff, 0.0f);
    glUniform1f(xhalf, 512.0f);
    gl_bind_vram_target(1);
    gl_mirror_zone_end();
}

void gl_renderer_set_multisampling(int samples) {
    // Fewer than 2 samples means off. The request takes effect at the next gl_msaa_frame_start, so
    // surfaces do not change in the middle of a frame.
    if (gl_render_sync("gl_renderer_set_multisampling")) msaa_requested = samples >= 2 ? samples : 0;
}
void gl_renderer_set_geometry_correction(int on) {
    if (gl_render_sync("gl_renderer_set_geometry_correction")) gl_slot_set_geometry_correction(on);
}
int gl_msaa_samples(void) { return msaa_effective; }
int gl_renderer_get_multisampling(void) { return msaa_requested; }

bool gl_msaa_resolve_all(void) {
    for (WideSlot& w : slots) {
        if (!w.msaa.fbo) continue;
        // Stops at the first failure with the surfaces still in place. Callers free them only
        // after a true result, as they may hold the sole copy of what was drawn.
        if (!blit_rows(w.msaa.fbo, w.fbo, 0, GL_VRAM_H)) return false;
        w.msaa.resolved_count = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    return true;
}

void gl_msaa_free_all(void) {
    for (WideSlot& w : slots) msaa_release(w.msaa);
}

void gl_wide_stats_latch(void) {
    GlWideStats& w = wide_stats;
    // The difference has to be taken before the mark moves on. The geometry is copied in as well,
    // so a reader gets the values that belonged to this frame.
    w.backdrop = gl_depth.stretched - stretched_at_latch;
    stretched_at_latch = gl_depth.stretched;
    w.current = gl.wide_current >= 0;
    w.display_x = gl.wide_display_x;
    w.width = gl.wide_width;
    w.margin = gl.wide_margin;
    wide_stats_latched = w;
    wide_stats = GlWideStats{};
}

GlWideStats gl_wide_stats_latched(void) { return wide_stats_latched; }

void gl_msaa_frame_start(void) {
    // The effective count is the smaller of the request and the driver's ceiling, and 0 without
    // geometry correction or multisampled renderbuffers: a request for 8 on a driver with 4 gives
    // 4.
    int count = msaa_requested < gl_presenter_max_samples() ? msaa_requested : gl_presenter_max_samples();
    if (count < 2 || !gl.geometry_correction || !gl_capabilities()->renderbuffer_multisample) count = 0;
    if (count == msaa_effective) return;
    // The pictures are brought down before their surfaces go. If that fails, the old count and
    // surfaces stay in use and the next frame start tries again.
    if (!gl_msaa_resolve_all()) return;
    gl_msaa_free_all();
    msaa_effective = count;
}

GLuint gl_msaa_surface(GLuint target) {
    const int slot = gl_wide_slot_of(target);
    // A framebuffer that is no wide target, or any while multisampling is off, is its own surface,
    // so callers can pass every target through here.
    if (slot < 0 || msaa_effective <= 1) return target;
    MsaaSurface& m = slots[slot].msaa;
    if (m.fbo) {
        // The caller is about to draw, so rows resolved earlier no longer match the surface.
        m.resolved_count = 0;
        return m.fbo;
    }
    const int w = pixels_w(), h = pixels_h();
    glGenFramebuffers(1, &m.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
    gl_attach_msaa_color(&m.color_tex, &m.color_rb, msaa_effective, w, h);
    gl_attach_msaa_depth(&m.depth_tex, &m.depth_rb, msaa_effective, w, h);
    const bool complete = !gl_present_take_fault(GL_FAULT_MSAA_SURFACE) &&
                          glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // A new surface has to begin with what the plain target holds; otherwise the next resolve
    // would replace earlier draws with undefined pixels.
    if (complete && blit_rows(target, m.fbo, 0, GL_VRAM_H)) {
        m.resolved_count = 0;
        return m.fbo;
    }
    printf("morvelant: GL multisampling has no surface at %d samples, switched off\n", msaa_effective);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    msaa_release(m);
    // One failure switches the whole feature off. The other slots' surfaces are resolved before
    // they are freed, and if that fails the effective count stays, so those surfaces remain in
    // use.
    msaa_requested = 0;
    if (gl_msaa_resolve_all()) {
        gl_msaa_free_all();
        msaa_effective = 0;
    }
    return target;
}

bool gl_msaa_resolve_rows(GLuint target, int first, int count) {
    const int slot = gl_wide_slot_of(target);
    // Without a surface the draws went straight to the target, and there is nothing to bring down.
    if (slot < 0 || !slots[slot].msaa.fbo) return true;
    gl_wide_clip_rows(&first, &count);
    if (count <= 0) return true;
    MsaaSurface& m = slots[slot].msaa;
    const bool covered =
        m.resolved_count > 0 && first >= m.resolved_first && first + count <= m.resolved_first + m.resolved_count;
    // Captures holding rows the target never got go back first; of those the resolve
    // overwrites, only the ones reaching outside its rows.
    const int s = gl.scale;
    // Done even when the rows are already resolved, since a capture may still hold rows of them.
    if (!gl_capture_bands_write_back(target, first * s, count * s, !covered)) return false;
    if (covered) return true;
    if (!blit_rows(m.fbo, target, first, count)) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Follows the blit, once the target's rows are newer than the captures of them.
    gl_capture_bands_supersede(target, first * s, count * s);
    m.resolved_first = first;
    m.resolved_count = count;
    return true;
}
