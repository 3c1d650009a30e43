// One draw into a recording: its record, its vertices placed where the renderer put them
// on the wide target, and a mesh face per triangle with its appearance key.
#include <math.h>
#include <string.h>

#include "renderer_gl/backend/gl_backend.h"
#include "renderer_gl/backend/gl_settings.h"
#include "renderer_gl/draw/gl_prim_meta.h"
#include "renderer_gl/enhance/gl_depth_passes.h"
#include "renderer_gl/enhance/gl_depth_rules.h"
#include "renderer_gl/interp/interp_records.h"
#include "renderer_gl/present/gl_wide.h"

namespace {

// These are the 64-bit FNV-1a basis and prime, but step() folds in a whole 32-bit word at a time,
// so a key matches only one built from the same words in the same order.
constexpr uint64_t kOffset = 0xcbf29ce484222325ull, kPrime = 0x100000001b3ull;
constexpr uint64_t kAnonymousSprite = 0x4000000000000000ull, kSprite = 0x4100000000000000ull;
constexpr uint64_t kScreenOnly = 0x2000000000000000ull, kScreenInvalid = 0x1000000000000000ull;
// One vertex tag with this bit is enough to deny the whole face its model coordinates.
constexpr uint64_t kNoModel = 1ull << 59;

uint64_t step(uint64_t h, uint32_t word) { return (h ^ word) * kPrime; }

// Takes the bit pattern, not the value: 0.0 and -0.0 hash differently.
uint32_t bits(float f) {
    uint32_t u;
    memcpy(&u, &f, sizeof u);
    return u;
}

// A mark's slot and the precise slots of a vertex of each layout.
struct Layout {
    // `floats` is the stride of the incoming batch. Recorded vertices are 30 floats apart in both
    // layouts, so recorded data is never stepped by it.
    int floats, mark, px, py, depth;
};
constexpr Layout kTextured{RECORD_VERTEX_FLOATS, 19, 20, 21, 23}, kUntextured{10, 6, 7, 8, 9};

// A float slot's integer part; 0 where it has none that fits.
int64_t whole(float f) { return fabsf(f) < 9.2e18f ? int64_t(f) : 0; }

bool close_mark(float mark) { return mark > 3.5f && mark < 4.5f; }

// The mirror's texel-bound rounding: bounds to whole texels, and under precise geometry a
// marked low bound one texel lower (the coordinate with it), a marked high one higher.
void snap_texture_bounds(float* v, bool precise) {
    // Slots 14 and 15 hold the low bounds, 16 and 17 the high ones, 2 and 3 the coordinate. The
    // fraction carries the mark: under precise geometry a low bound of 32.25 rounds to 32, leaves
    // 0.25 and becomes 31, while a high bound of 63.25 becomes 64.
    for (int i = 0; i < 4; ++i) {
        const float rounded = floorf(v[14 + i] + 0.5f), mark = v[14 + i] - rounded;
        v[14 + i] = rounded;
        if (!precise || mark < 0.125f) continue;
        if (i < 2) {
            v[14 + i] = rounded - 1.0f;
            v[2 + i] -= 1.0f;
        } else {
            v[14 + i] = rounded + 1.0f;
        }
    }
}

// A null texture state hashes like four zero words. The result is only the start of a face's key;
// face_of() adds what differs per triangle.
uint64_t draw_key(int textured, int blend_mode, int set_mask, int filter_mode, const int* texture_state) {
    const int words[4] = {textured, blend_mode, set_mask, filter_mode};
    uint64_t h = kOffset;
    for (int w : words) h = step(h, uint32_t(w));
    for (int i = 0; i < 4; ++i) h = step(h, uint32_t(texture_state ? texture_state[i] : 0));
    return h;
}

// The frame's animation key from a vertex's material floats.
void note_material(DrawRecording& r, const float* v) {
    const float f = v[28];
    if (f == 0.0f) return;
    if (f < 0.0f) {
        r.has_negative_marks = 1;
        return;
    }
    // The low two bits must be 1 for the code to count. With v[28] = 13 and v[29] = 5 the key is 3
    // * 65536 + 5 = 196613.
    const int64_t code = whole(f);
    if ((code & 3) != 1) return;
    const int64_t key = ((code >> 2) & 0xFFFF) * 65536 + (whole(v[29]) & 0xFFFF);
    // Real keys are never negative, so once -2 is stored every later key differs from it and -2
    // stays until the next begin.
    if (r.animation_key == -1)
        r.animation_key = key;
    else if (r.animation_key != key)
        r.animation_key = -2;
}

// The renderer's projection of the frame onto the wide target, kept with the first
// textured draw (and with every backdrop vertex).
void note_world(DrawRecording& r, const float* v, int fill) {
    const bool backdrop = v[kTextured.mark] < -1.5f;
    const GlViewTilt& view = gl_prim_meta_view();
    if (backdrop) {
        r.backdrop[0] = float(view.sin), r.backdrop[1] = float(view.cos);
        r.backdrop[2] = float(view.centre_x), r.backdrop[3] = float(view.focal_x);
        r.backdrop_set = 1;
    }
    // Backdrop vertices get past this test and overwrite the projection each time; other vertices
    // only fill it in once.
    if (!backdrop && r.world_state_set) return;
    // For an ordinary draw the shift cancels the drawing offset, leaving centre x + margin: offset
    // 320, centre 160 and margin 64 give 480 - 256 = 224. A fill keeps the plain offset.
    const float shift = fill ? 0.0f : float(gl.wide_margin - gl.offset_x);
    r.world_projection[0] = float(gl.offset_x + view.centre_x) + shift;
    r.world_projection[1] = float(gl.offset_y + view.centre_y);
    r.world_projection[2] = float(view.focal_x);
    r.world_projection[3] = float(view.centre_y - 120.0);
    r.world_state_set = 1;
}

// Face of recorded vertices first..first + 2 (30 floats each in either layout).
void face_of(DrawRecording& r, int first, const uint64_t* tags, const uint32_t* state, int textured, uint64_t key,
             MeshFace& f) {
    // Reads positions and weights as interp_record_place_vertex() left them, so the vertices must
    // be placed first. `tags` and `state` already point at this triangle's own entries.
    constexpr int n = RECORD_VERTEX_FLOATS;
    const float* v = r.vertices + size_t(first) * n;
    const Layout& l = textured ? kTextured : kUntextured;
    f = MeshFace{};
    bool sprite = false, screen = false;
    // A face is a sprite or screen face only when its three tags are equal; a mixed face falls
    // through to the model test below.
    if (tags && tags[0] == tags[1] && tags[1] == tags[2]) {
        const uint64_t t = tags[0];
        if (t == kAnonymousSprite) {
            f.sprite_id = 1, sprite = true;
        } else if (t >> 32 == kSprite >> 32) {
            f.sprite_id = int32_t(uint32_t(t));
            // The rescale bit is left out of the hash, so a sprite keeps its key whether or not
            // that bit is set, while sprite_id still carries it.
            key = step(key, uint32_t(t) & ~uint32_t(MESH_SPRITE_RESCALE));
            sprite = true;
        } else if (t == kScreenOnly || t == kScreenInvalid) {
            screen = true;
        }
    }
    const bool invalid_tag = tags && tags[0] == kScreenInvalid && tags[1] == kScreenInvalid && tags[2] == kScreenInvalid;
    const bool screen_kept = tags && tags[0] == kScreenOnly && screen;
    f.valid = invalid_tag ? 0 : 1;
    bool with_model = tags && !sprite && !screen;
    for (int j = 0; j < 3; ++j) {
        const float* c = v + j * n;
        // One vertex without a positive mark makes the face invalid, except for sprites and
        // screen-only faces, which need no mark.
        if (c[l.mark] <= 0.5f && !sprite && !screen_kept) f.valid = 0;
        f.x[j] = c[0], f.y[j] = c[1];
        f.weight[j] = textured ? c[22] : 0.0f;
        f.depth[j] = fmaxf(c[l.depth], 0.0f);
        if (tags) with_model = with_model && tags[j] != 0 && !(tags[j] & kNoModel);
    }
    // The low 48 bits of a tag are three signed 16-bit coordinates, lowest first:
    // 0x00000003FFFE0001 unpacks to 1, -2, 3.
    if (with_model)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) f.model[3 * j + k] = int16_t(uint16_t(tags[j] >> (16 * k)));
    f.has_model = with_model ? 1 : 0;
    if (textured) {
        for (int j = 0; j < 3; ++j) {
            const float* c = v + j * n;
            // Only close vertices whose tag has its top bit set are listed. When the list is full
            // further marks are dropped and the recording stays usable.
            if (!close_mark(c[l.mark]) || !tags || int64_t(tags[j]) >= 0 || r.mark_count >= RECORD_MARKS) continue;
            RecordMark& m = r.marks[r.mark_count++];
            m.vertex = first + j;
            for (int k = 0; k < 3; ++k) m.model[k] = int16_t(uint16_t(tags[j] >> (16 * k)));
            m.x = c[0], m.y = c[1], m.weight = c[22];
        }
        // The first vertex alone decides this. The marks above took their weights from the
        // vertices, so they are not affected by the -1.
        if (close_mark(v[l.mark])) f.weight[0] = f.weight[1] = f.weight[2] = -1.0f;
    }
    if (!textured) {
        // Slots 2 to 4 of all three vertices enter the key bit for bit, so the smallest change in
        // one of them gives another key.
        for (int j = 0; j < 3; ++j)
            for (int w = 2; w <= 4; ++w) key = step(key, bits(v[j * n + w]));
        f.key = key;
        return;
    }
    // A face state with a fourth word gives the face its alternate key and the frame its
    // anchor.
    const uint32_t flags = uint32_t(whole(v[13]));
    // The alternate key is asked for only when the face is valid, has model coordinates, has flag
    // 0x200000 without flag 2, and its fourth state word is not zero.
    const bool consult = state && f.valid && f.has_model && (flags & 0x200000) && !(flags & 2) && state[3] != 0;
    f.key = mesh_face_key(key, reinterpret_cast<const uint32_t*>(v), n, consult ? &f.alt_key : nullptr);
    if (!f.alt_key) return;
    // Only the first three state words are compared, always with the first anchor stored. After
    // one mismatch the state stays 2, even if later faces agree again.
    if (r.anchor_state == 0) {
        memcpy(r.anchor, state, sizeof r.anchor);
        r.anchor_state = 1;
    } else if (memcmp(r.anchor, state, sizeof r.anchor) != 0) {
        r.anchor_state = 2;
    }
}

}  // namespace

// Works in place and overwrites the precise slots it reads, so it must run exactly once per
// vertex; a second call would shift the position again.
void interp_record_place_vertex(float* v, int textured, int widescreen_mode, int fill) {
    const Layout& l = textured ? kTextured : kUntextured;
    const bool corrected = gl.geometry_correction;
    const float mark = v[l.mark];
    const bool precise = !fill && corrected && mark > 0.5f;
    const bool backdrop = textured && !fill && corrected && mark < -1.5f;
    // Marks from -1.5 to -0.5 take only x from the precise slots and keep the plain y. Unlike the
    // two cases above, this one also applies to fills.
    const bool half = textured && corrected && mark >= -1.5f && mark <= -0.5f;
    float x = v[0], y = v[1];
    if (precise || backdrop || half) x = v[l.px];
    if (precise) y = v[l.py];
    if (textured) snap_texture_bounds(v, precise);
    const GlViewTilt& view = gl_prim_meta_view();
    const double focal = view.focal_x;
    if (precise && fabs(view.sin) > 1e-7 && focal > 0.0) {
        const double cx = gl.wide_display_x + view.centre_x, cy = gl.offset_y + view.centre_y;
        // u is the tangent of the vertex's horizontal angle and a its depth after the turn
        // relative to before. With cx 160, focal 320, sin 0.6 and cos 0.8, a vertex at x = 160 has
        // u = 0 and a = 0.8 and moves to 160 + 320 * 0.6 / 0.8 = 400.
        const double u = (x - cx) / focal;
        double a = view.cos - u * view.sin;
        const bool close = close_mark(mark);
        // Close vertices are always turned, so a is held at least 0.01 from zero to keep the
        // division finite. Other vertices that near to zero keep their unturned position.
        if (close && fabs(a) < 0.01) a = a < 0.0 ? -0.01 : 0.01;
        if (close && textured) v[22] *= float(a);
        if (fabs(a) > 0.01 || close) {
            x = float(cx + focal * (u * view.cos + view.sin) / a);
            if (gl_settings.full_yaw) y = float(cy + (y - cy) / a);
        }
    }
    // The backdrop's value must be read from the precise y slot here, before the end of the
    // function overwrites that slot with the placed y.
    if (textured && !precise) v[22] = backdrop ? v[l.py] : 0.0f;
    if (!fill && textured && widescreen_mode) {
        // The backdrop's stretch as the mirror program draws it.
        float factor = 1.0f, centre = 0.0f;
        gl_backdrop_stretch(widescreen_mode, &factor, &centre);
        const float d = x - centre;
        // A negative factor leaves a middle band alone and stretches only what lies beyond it.
        // With factor -2 and a width of 1024 the band is 512, so d = 600 lands at 512 + 88 * 2 =
        // 688 from the centre.
        if (factor < 0.0f) {
            const float s = -factor, band = float(GL_VRAM_W) / s;
            if (fabsf(d) > band) x = centre + copysignf(band + (fabsf(d) - band) * s, d);
        } else {
            x = d * factor + centre;
        }
    }
    // VRAM column x lands on wide column x + margin + shift - display x.
    if (!fill) x += float(gl.wide_margin + gl.wide_shift - gl.wide_display_x);
    v[0] = v[l.px] = x;
    v[1] = v[l.py] = y;
}

void interp_frame_record_draw(const float* vertices, const uint64_t* vertex_tags, const uint32_t* face_states,
                              int vertex_count, int textured, int mode, int blend_mode, int set_mask,
                              int filter_mode, const int* texture_state, int widescreen_mode, int fill) {
    if (vertex_count <= 0 || !interp_records_wanted()) return;
    const uint32_t target = gl_wide_draw_target();
    if (!target) return;
    // The drawing area includes both end rows, hence the + 1: rows 16 to 255 are 240 rows. A fill
    // claims every VRAM row.
    const int top = fill ? 0 : gl.area_y1, rows = fill ? GL_VRAM_H : gl.area_y2 - gl.area_y1 + 1;
    DrawRecording* found = interp_record_admit(target, top, rows, vertex_count, mode, gl.mask_check);
    if (!found) return;
    DrawRecording& r = *found;
    DrawRecord& d = r.draws[r.draw_count];
    // check_mask stays 0 from this reset, which holds for every recorded draw because admission
    // refuses mask-checked ones.
    d = DrawRecord{};
    d.first_vertex = r.vertex_count, d.vertex_count = vertex_count, d.first_face = r.face_count;
    d.textured = textured != 0, d.mode = mode, d.blend_mode = blend_mode, d.set_mask = set_mask;
    d.filter_mode = textured ? filter_mode : 0;
    if (texture_state) memcpy(d.texture_state, texture_state, sizeof d.texture_state);
    d.band_top = top, d.band_rows = rows;
    d.snapshot = -1;
    if (textured) {
        d.depth_flags[0] = gl_depth_batch.world, d.depth_flags[1] = gl_depth_batch.layer;
        d.depth_flags[2] = gl_depth_batch.ordered ? 1 : 0;
        d.sprite_hold = gl_depth_batch.hold ? (gl_depth_batch.hold > 1 ? 2 : 1) : 0;
        d.snapshot = interp_record_vram_snapshot(&r);
        // Leaving before draw_count goes up keeps the half-filled record out of the list; the
        // snapshot call has already set the abandon reason.
        if (d.snapshot < 0) return;
    }
    ++r.draw_count;
    const Layout& l = textured ? kTextured : kUntextured;
    for (int i = 0; i < vertex_count; ++i) {
        float* v = r.vertices + size_t(r.vertex_count + i) * RECORD_VERTEX_FLOATS;
        // An untextured vertex brings 10 floats, so the other 20 slots must be cleared of what an
        // earlier frame left there.
        memset(v, 0, RECORD_VERTEX_FLOATS * sizeof(float));
        memcpy(v, vertices + size_t(i) * l.floats, size_t(l.floats) * sizeof(float));
        if (textured && (v[l.mark] < -1.5f || !r.world_state_set)) note_world(r, v, fill);
        interp_record_place_vertex(v, textured, widescreen_mode, fill);
    }
    // Mode 4 is GL_TRIANGLES. Lines (mode 1) are recorded as vertices without faces.
    if (mode == 4) {
        const uint64_t key = draw_key(textured != 0, blend_mode, set_mask, d.filter_mode, texture_state);
        // One or two vertices left over at the end make no face. The face array needs no check of
        // its own: 49152 vertices make at most 16384 triangles, which is RECORD_FACES.
        for (int t = 0; t + 3 <= vertex_count; t += 3) {
            const int first = r.vertex_count + t;
            if (textured)
                for (int j = 0; j < 3; ++j) note_material(r, r.vertices + size_t(first + j) * RECORD_VERTEX_FLOATS);
            face_of(r, first, vertex_tags ? vertex_tags + t : nullptr, face_states ? face_states + 4 * (t / 3) : nullptr,
                    textured != 0, key, r.faces[r.face_count]);
            ++r.face_count;
        }
    }
    // Advanced last, because both loops above use the old count as the base of this draw's
    // vertices.
    r.vertex_count += vertex_count;
}
