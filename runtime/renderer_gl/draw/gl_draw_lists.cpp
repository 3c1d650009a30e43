// The two draw lists of deferred canonical textured draws: picked, filled, drawn in
// order or dropped under a covering fill.
#include "renderer_gl/draw/gl_draw_lists.h"

#include <stdint.h>

#include <initializer_list>

#include "renderer_gl/backend/gl_cap_cache.h"
#include "renderer_gl/backend/gl_paths.h"
#include "renderer_gl/backend/gl_renderer.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/backend/gl_utils.h"
#include "renderer_gl/draw/gl_passes.h"
#include "renderer_gl/enhance/gl_depth_passes.h"
#include "renderer_gl/enhance/gl_zones.h"
#include "renderer_gl/present/gl_mirror_program.h"

namespace {

// Holds textured draws back and replays them later against the scaled VRAM target. A batch goes
// through pick, upload and record in that order, with the same count and an unchanged draw area:
// pick chooses a list, upload fills the slot at `used`, and record makes that slot count. Flushing
// replays a list and empties it, while the GL buffers stay for reuse. Before VRAM texels change,
// live draws are pointed at a shared snapshot, whose reference count falls again when their list
// is emptied.
constexpr int kDraws = 128, kVertices = 32760, kSnapshots = 4;

struct ListDraw {
    int count = 0;
    int window[4] = {};
    int filter = 0;
    GLuint vao = 0, vbo = 0;
    // Vertices the buffer was last sized for; it outlives the draw, unlike `count`, because
    // emptying a list keeps the buffers.
    int capacity = 0;
    int snapshot = -1;  // the VRAM texture it samples: -1 the live one
};

// A copy of the native VRAM texture that waiting draws sample after an upload changed it.
struct Snapshot {
    GLuint texture = 0;
    // Waiting draws in both lists that sample this copy; at 0 the texture may be overwritten.
    int references = 0;
};
Snapshot snapshots[kSnapshots];

// The corners are inclusive. Slots below `used` are waiting draws; `allocated` is the sum of
// `capacity` over every slot, waiting or not.
struct DrawList {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool has = false;
    ListDraw draws[kDraws];
    int used = 0, allocated = 0;
};

DrawList lists[2];
// Set after a GL error and cleared only by the release; while set, pick refuses every batch.
bool disabled = false;

bool same_area(const DrawList& l) { return l.x1 == gl.area_x1 && l.y1 == gl.area_y1 && l.x2 == gl.area_x2 && l.y2 == gl.area_y2; }

bool overlaps_area(const DrawList& l) {
    return l.x1 <= gl.area_x2 && gl.area_x1 <= l.x2 && l.y1 <= gl.area_y2 && gl.area_y1 <= l.y2;
}

// A vertex the lists cannot carry: a sky column or local fog reads what the mirror has.
bool batch_has_sky_or_fog(int count) {
    for (int i = 0; i < count; ++i) {
        const float* v = &gl.textured[(size_t)i * GL_TEXTURED_FLOATS];
        if (v[27] != 0.0f || ((int)v[13] & 0x200000)) return true;
    }
    return false;
}

// Forgets the capacity and the snapshot index too, so the caller must first settle `allocated` and
// must not pass a draw whose snapshot reference still counts.
void free_draw(ListDraw& d) {
    if (d.vao) glDeleteVertexArrays(1, &d.vao);
    if (d.vbo) glDeleteBuffers(1, &d.vbo);
    d = ListDraw{};
}

// Gives back the snapshot references and frees the list for another area, but keeps buffers and
// `allocated`.
void empty(DrawList& l) {
    for (int i = 0; i < l.used; ++i) {
        int& s = l.draws[i].snapshot;
        if (s >= 0) --snapshots[s].references;
        s = -1;
    }
    l.used = 0;
    l.has = false;
}

bool overlaps(const DrawList& l, const GlDirtyRect& r) { return l.x1 <= r.x2 && r.x1 <= l.x2 && l.y1 <= r.y2 && r.y1 <= l.y2; }

// The whole native VRAM texture into a snapshot's; false on a GL error.
bool copy_vram(Snapshot& s) {
    // Created on first use and then reused by later copies into this slot.
    if (!s.texture) s.texture = gl_create_texture(GL_R16UI, GL_VRAM_W, GL_VRAM_H, GL_RED_INTEGER, GL_UNSIGNED_SHORT);
    if (!s.texture) return false;
    gl_zone_begin(0, 0);
    if (gl_capabilities()->copy_image) {
        glCopyImageSubData(gl.native_vram_tex, GL_TEXTURE_2D, 0, 0, 0, 0, s.texture, GL_TEXTURE_2D, 0, 0, 0, 0,
                           GL_VRAM_W, GL_VRAM_H, 1);
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.native_fbo);
        glBindTexture(GL_TEXTURE_2D, s.texture);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, GL_VRAM_W, GL_VRAM_H);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    }
    gl_zone_end(0);
    // Nonzero is taken as success here and in the upload.
    return gl_check_error_context_lost() != 0;
}

void flush_list(DrawList& l) {
    if (!l.used) return;
    const int s = gl.scale;
    glBindFramebuffer(GL_FRAMEBUFFER, gl.scaled_fbo);
    glViewport(0, 0, GL_VRAM_W * s, GL_VRAM_H * s);
    gl_cap_set(GL_SCISSOR_TEST, 1);
    // Uses the area stored when the draws were recorded, since gl.area may have moved on. Corners
    // are inclusive, hence the + 1: columns 0 to 319 at scale 4 give a width of 1280.
    glScissor(l.x1 * s, l.y1 * s, (l.x2 - l.x1 + 1) * s, (l.y2 - l.y1 + 1) * s);
    gl_cap_set(GL_DEPTH_TEST, 0);
    gl_cap_set(GL_STENCIL_TEST, 0);
    gl_cap_set(GL_DEPTH_CLAMP, 1);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const GlProgramDraw& d = gl.draw;
    glUseProgram(d.program);
    gl_set_visual_uniforms(false);
    glUniform1f(d.xoff, 0.0f);
    glUniform1f(d.xhalf, 512.0f);
    glUniform1f(d.xscale, 1.0f);
    glUniform1f(d.xcenter, 0.0f);
    glUniform1i(d.maskset, 0);
    glUniform1i(d.semipass, 0);
    // Every list draw is of key 4: per-fragment factors, which leave opaque texels as
    // they are.
    glUniform1i(d.semimode, 4);
    gl_blend_dual_source(0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, gl.native_vram_tex);
    glUniform1i(d.vram, 0);
    gl_zone_begin(0, 0);
    // Recording order is kept, so later draws land over earlier ones; each binds the live texture
    // or the snapshot that holds the texels it was recorded against.
    for (int i = 0; i < l.used; ++i) {
        const ListDraw& w = l.draws[i];
        glBindTexture(GL_TEXTURE_2D, w.snapshot >= 0 ? snapshots[w.snapshot].texture : gl.native_vram_tex);
        glUniform4i(d.twin, w.window[0], w.window[1], w.window[2], w.window[3]);
        glUniform1i(d.filter, w.filter);
        glBindVertexArray(w.vao);
        glDrawArrays(GL_TRIANGLES, 0, w.count);
    }
    gl_zone_end(0);
    gl_reset_draw_state();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Last, because the loop above still needs the snapshot indices.
    empty(l);
}

}  // namespace

int gl_deferred_list_pick(int count, const GlTexturedKey& key) {
    // The flush runs with the stencil test off, maskset 0 and one semimode for the whole list, so
    // mask work and semi keys other than 4 or negative (opaque) cannot wait.
    if (disabled || !gl.ready || gl.wide_current < 0 || !gl.geometry_correction || gl_settings.ws_ablate != 0 ||
        gl.mask_check || key.mask_set || gl_world_depth_reference() || gl_hold_value() != 0.0f ||
        (key.semi >= 0 && key.semi != 4))
        return -1;
    // The area later serves as scissor box and overlap rectangle, so it must be non-empty and
    // inside VRAM.
    if (gl.area_x1 > gl.area_x2 || gl.area_y1 > gl.area_y2 || gl.area_x1 < 0 || gl.area_y1 < 0 ||
        gl.area_x2 >= GL_VRAM_W || gl.area_y2 >= GL_VRAM_H || batch_has_sky_or_fog(count))
        return -1;
    int chosen = -1;
    for (int i : {1, 0})
        if (chosen < 0 && lists[i].has && same_area(lists[i])) chosen = i;
    if (chosen < 0) {
        // An area that overlaps a waiting list without being equal to it gets no list. The two
        // lists therefore never share a pixel, and their order relative to each other does not
        // matter.
        for (int i = 0; i < 2; ++i)
            if (lists[i].has && overlaps_area(lists[i])) return -1;
        for (int i : {0, 1})
            if (chosen < 0 && !lists[i].has) chosen = i;
    }
    if (chosen < 0) return -1;
    const DrawList& l = lists[chosen];
    return l.used < kDraws && count + l.allocated <= kVertices ? chosen : -1;
}

bool gl_deferred_list_upload(int list, int count) {
    DrawList& l = lists[list];
    // The highest unused draws give their buffers back until the batch fits.
    for (int i = kDraws - 1; i > l.used && l.allocated + count - l.draws[l.used].capacity > kVertices; --i) {
        l.allocated -= l.draws[i].capacity;
        free_draw(l.draws[i]);
    }
    ListDraw& d = l.draws[l.used];
    // The attribute layout is recorded in the vertex array once, with this slot's buffer bound;
    // later uses only refill the buffer.
    if (!d.vao) {
        glGenVertexArrays(1, &d.vao);
        glGenBuffers(1, &d.vbo);
        glBindVertexArray(d.vao);
        glBindBuffer(GL_ARRAY_BUFFER, d.vbo);
        gl_declare_textured_layout();
    } else {
        glBindVertexArray(d.vao);
        glBindBuffer(GL_ARRAY_BUFFER, d.vbo);
    }
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)count * GL_TEXTURED_FLOATS * sizeof(float), gl.textured, GL_STREAM_DRAW);
    // Restores the shared bindings, or the next write to GL_ARRAY_BUFFER would go into this slot's
    // buffer.
    glBindVertexArray(gl.vao_textured);
    glBindBuffer(GL_ARRAY_BUFFER, gl.vbo_textured);
    if (!gl_check_error_context_lost()) {
        // The failed slot is not yet counted in `used`, so the flush draws only the earlier
        // batches and the caller still has to draw this one.
        disabled = true;
        gl_deferred_lists_flush();
        return false;
    }
    // The store was resized to exactly `count`: a slot of 300 refilled with 120 lowers the total
    // by 180.
    l.allocated += count - d.capacity;
    d.capacity = count;
    return true;
}

void gl_deferred_list_record(int list, int count, const GlTexturedKey& key) {
    DrawList& l = lists[list];
    l.x1 = gl.area_x1, l.y1 = gl.area_y1, l.x2 = gl.area_x2, l.y2 = gl.area_y2;
    l.has = true;
    ListDraw& d = l.draws[l.used++];
    d.count = count;
    for (int k = 0; k < 4; ++k) d.window[k] = key.window[k];
    d.filter = key.filter;
    // Starts on the live texture; gl_snapshot_vram_for_lists moves it to a copy if an upload comes
    // first.
    d.snapshot = -1;
    // The deferred draw will write colour without stencil, so the two no longer agree.
    gl.stencil_in_step = false;
}

void gl_snapshot_vram_for_lists(void) {
    // flush_list zeroes `used`, which also ends the scan of the pending rectangles for that list.
    for (DrawList& l : lists)
        for (int i = 0; l.used && i < gl.pending.count; ++i)
            if (overlaps(l, gl.pending.rect[i])) flush_list(l);
    // Draws already on a snapshot keep their older texels; only those still on the live texture
    // call for a copy.
    bool live = false;
    for (const DrawList& l : lists)
        for (int i = 0; i < l.used; ++i) live = live || l.draws[i].snapshot < 0;
    if (!live) return;
    int free_slot = -1;
    // Counting down leaves the lowest unreferenced slot.
    for (int i = kSnapshots - 1; i >= 0; --i)
        if (!snapshots[i].references) free_slot = i;
    if (free_slot < 0) return gl_deferred_lists_flush();
    Snapshot& s = snapshots[free_slot];
    if (!copy_vram(s)) {
        if (s.texture) glDeleteTextures(1, &s.texture);
        s.texture = 0;
        disabled = true;
        return gl_deferred_lists_flush();
    }
    // One copy serves both lists, as their live draws all sample the same texture state: 3 and 2
    // such draws give 5 references.
    for (DrawList& l : lists)
        for (int i = 0; i < l.used; ++i)
            if (l.draws[i].snapshot < 0) {
                l.draws[i].snapshot = free_slot;
                ++s.references;
            }
}

void gl_deferred_lists_flush(void) {
    for (DrawList& l : lists) flush_list(l);
}

void gl_deferred_lists_flush_overlap(int x, int y, int w, int h) {
    for (DrawList& l : lists) {
        if (!l.used) continue;
        // The fill's columns and rows as VRAM wraps them.
        const auto touches = [](int a, int n, int lo, int hi, int size) {
            if (n >= size) return true;
            a &= size - 1;
            // The second test is the part past the edge: x 1000 with width 48 covers columns 1000
            // to 1023 and 0 to 23, so it touches a list starting at column 10.
            return (a <= hi && a + n - 1 >= lo) || (a + n > size && a + n - 1 - size >= lo);
        };
        const auto covers = [](int a, int n, int lo, int hi, int size) {
            if (n >= size) return true;
            a &= size - 1;
            // One unbroken piece must span the list; the wrapped piece starts at 0, so only its
            // end is compared.
            return (a <= lo && a + n - 1 >= hi) || (a + n > size && a + n - 1 - size >= hi);
        };
        if (!touches(x, w, l.x1, l.x2, GL_VRAM_W) || !touches(y, h, l.y1, l.y2, GL_VRAM_H)) continue;
        // Dropping loses nothing, as the scissor confines the draws to pixels the fill overwrites.
        if (covers(x, w, l.x1, l.x2, GL_VRAM_W) && covers(y, h, l.y1, l.y2, GL_VRAM_H))
            empty(l);
        else
            flush_list(l);
    }
}

int gl_deferred_lists_state(int union4[4]) {
    int n = 0;
    int u[4] = {0, 0, 0, 0};
    for (const DrawList& l : lists) {
        if (!l.used) continue;
        // The first waiting list seeds the union, so the zeros of an empty result never pull its
        // corner to the origin.
        if (!n) u[0] = l.x1, u[1] = l.y1, u[2] = l.x2, u[3] = l.y2;
        u[0] = l.x1 < u[0] ? l.x1 : u[0], u[1] = l.y1 < u[1] ? l.y1 : u[1];
        u[2] = l.x2 > u[2] ? l.x2 : u[2], u[3] = l.y2 > u[3] ? l.y2 : u[3];
        ++n;
    }
    if (union4)
        for (int k = 0; k < 4; ++k) union4[k] = u[k];
    return n;
}

// Waiting draws are discarded, not drawn. References need no counting down because the snapshots
// are reset as well.
void gl_deferred_lists_release(void) {
    for (DrawList& l : lists) {
        for (ListDraw& d : l.draws) free_draw(d);
        l = DrawList{};
    }
    for (Snapshot& s : snapshots) {
        if (s.texture) glDeleteTextures(1, &s.texture);
        s = Snapshot{};
    }
    disabled = false;
}
