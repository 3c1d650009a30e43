// Textured polygons: the triangle path with its precise metadata, w values and band
// pieces, and the textured quad drawn as a (facing) sprite.
#include "gpu/gpu.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/gpu_precise.h"
#include "gpu/port/gp0_polygon.h"
#include "gpu/renderer/probe_lighting_services.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_squash.h"

namespace {

// v lists three corner indices into the polygon's arrays, so both halves of a quad can draw from
// the same data.
void draw_triangle(const Polygon& p, const int* v) {
    const int a = v[0], b = v[1], c = v[2];
    if (p.shaded)
        renderer_draw_shaded_textured_triangle(p.xs[a], p.ys[a], p.us[a], p.vs[a], p.colors[a], p.xs[b], p.ys[b],
                                               p.us[b], p.vs[b], p.colors[b], p.xs[c], p.ys[c], p.us[c], p.vs[c],
                                               p.colors[c], p.clut_x, p.clut_y, p.texpage, p.raw);
    else
        renderer_draw_textured_triangle(p.xs[a], p.ys[a], p.us[a], p.vs[a], p.xs[b], p.ys[b], p.us[b], p.vs[b],
                                        p.xs[c], p.ys[c], p.us[c], p.vs[c], p.clut_x, p.clut_y, p.texpage);
}

// Holds references and pointers into the caller's polygon and local arrays and owns nothing, so it
// must not outlive the call that built it. The arrays x16, y16 and w are indexed by corner number
// through v, not by position in the triangle.
struct Triangle {
    const Polygon& p;
    const int* v;
    int found;
    const int32_t *x16, *y16;
    bool have_w;
    const float* w;
};

// The metadata and w values must reach the renderer before draw_triangle.
void draw_piece(const Triangle& t) {
    gpu_emit_vertex_metadata(t.found, t.x16, t.y16, t.v[0], t.v[1], t.v[2]);
    if (t.have_w) {
        renderer_set_perspective_w(1, t.w[t.v[0]], t.w[t.v[1]], t.w[t.v[2]]);
        // Counted per piece, so a triangle split over three bands adds three.
        gpu_count_perspective_triangle();
    } else {
        // Switches perspective off explicitly, so a triangle without w values doesn't inherit
        // those of an earlier one.
        renderer_set_perspective_w(0, 0.0f, 0.0f, 0.0f);
    }
    draw_triangle(t.p, t.v);
}

// One triangle, once per band piece of its packet's range.
void draw_banded(const Triangle& t, bool oversize) {
    const int32_t xs[3] = {t.p.xs[t.v[0]], t.p.xs[t.v[1]], t.p.xs[t.v[2]]};
    const int32_t sub[3] = {t.x16[t.v[0]], t.x16[t.v[1]], t.x16[t.v[2]]};
    GpuBandPiece pieces[3];
    const int n = gpu_polygon_band_pieces(xs, sub, t.found, pieces);
    // With no piece or a single one, the triangle is drawn once over an unlimited band. The index
    // is the piece's kind, or -1 when there is none.
    if (n < 2) {
        renderer_set_draw_band(GPU_BAND_MINUS_INF, GPU_BAND_PLUS_INF, 2);
        gpu_set_band_index(n == 1 ? pieces[0].kind : -1);
        draw_piece(t);
    } else {
        for (int i = 0; i < n; ++i) {
            // The whole triangle is sent again for each piece and only the band limits differ. The
            // last argument is 1 for the first piece and 0 for later ones, but 2 for them all when
            // the triangle is oversize.
            renderer_set_draw_band(pieces[i].lo, pieces[i].hi, oversize ? 2 : (i == 0 ? 1 : 0));
            gpu_set_band_index(pieces[i].kind);
            draw_piece(t);
        }
    }
    // Puts the index back to -1 so that later draws don't carry this triangle's band.
    gpu_set_band_index(-1);
}

// The object metadata of a facing sprite, or the slots cleared.
bool send_object_metadata(const Polygon& p, const GpuObjectRecord* record) {
    const int x = p.xs[0], y = p.ys[0], w = p.xs[1] - p.xs[0], h = p.ys[2] - p.ys[0];
    float plane[4] = {};
    float transform[10] = {};
    const bool has_plane = record && gpu_object_sprite_plane(record, x, y, w, h, plane);
    const bool has_transform = record && gpu_facing_sprites_enabled() &&
                               gpu_object_transform(record, x, y, w, h, p.us[0], p.vs[0], ws_squash_factor(), transform);
    renderer_set_object_scale(record ? record->scale : 0.0f, record ? record->scale : 0.0f);
    renderer_set_object_plane(has_plane ? 1.0f : 0.0f, plane[0], plane[1], plane[2], plane[3]);
    renderer_set_object_transform(transform, has_transform ? 1 : 0);
    return has_plane;
}

}  // namespace

void polygon_draw_textured(Polygon& p, int halves, bool forced) {
    int32_t x16[4] = {}, y16[4] = {};
    int drawn = 0;
    // Counts the halves that will be drawn; forced makes a rejected half count too.
    for (int h = 0; h < halves; ++h) drawn += p.half_ok[h] || forced;
    const int found = gpu_precise_vertices(p.words, p.n, drawn, p.xs, p.ys, x16, y16);
    if (gpu_precise_cache_on()) gpu_count_geometry_polygon(found);
    // A forced polygon is drawn only if the precise lookup found something. This comes after the
    // geometry count, so the dropped polygon is still counted there.
    if (forced && !found) return;
    if (p.semi && p.n == 4) {
        // Averages the four corner colours channel by channel, rounding down: 10, 20, 30 and 41
        // give 101 / 4 = 25. A channel's mean can't exceed 255, so nothing carries into the next
        // one.
        uint32_t mean = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            uint32_t sum = 0;
            for (int i = 0; i < 4; ++i) sum += (p.colors[i] >> shift) & 0xFF;
            mean |= (sum / 4) << shift;
        }
        const int32_t us[4] = {p.us[0], p.us[1], p.us[2], p.us[3]}, vs[4] = {p.vs[0], p.vs[1], p.vs[2], p.vs[3]};
        ddgi_note_additive_polygon(p.xs, p.ys, us, vs, int(gpu_state.cmd_words[p.words[0] + 1] >> 16), p.texpage, mean,
                                   p.raw, found, p.half_ok[0], p.half_ok[1]);
    }
    float w[4] = {};
    // Fetched once for the whole polygon, so both halves use the same w at the corners they share.
    const bool have_w = gpu_perspective_w(1, p.words, p.n, w);
    for (int h = 0; h < halves; ++h) {
        if (!p.half_ok[h] && !forced) continue;
        // A half that failed its check gets here only when forced, and it is then passed on as
        // oversize.
        draw_banded(Triangle{p, kHalves[h], found, x16, y16, have_w, w}, !p.half_ok[h]);
    }
}

bool polygon_keep_rejected_sprite() {
    return gpu_view_scale() < 1.0 && gpu_object_packet() != nullptr;
}

// True means the quad has been dealt with here. False means it isn't handled as a sprite, and it
// is returned before any metadata is sent or anything is drawn.
bool polygon_textured_sprite(Polygon& p) {
    // Corners 0 and 2 must share u, 1 and 3 share u, 0 and 1 share v, and 2 and 3 share v. A
    // rotated or skewed texture mapping therefore fails.
    if (p.us[0] != p.us[2] || p.us[1] != p.us[3] || p.vs[0] != p.vs[1] || p.vs[2] != p.vs[3]) return false;
    if (gpu_precise_cache_on() && gpu_state.cmd_packet_address != 0xFFFFFFFFu) {
        int found = 0;
        for (int i = 0; i < 4; ++i) {
            int32_t x16, y16;
            found += gpu_precise_word_position(p.words[i], &x16, &y16);
        }
        // With precise positions for all four corners the quad is refused as a sprite, since the
        // sprite calls below take whole-pixel positions and sizes. A partial match is only counted
        // and the quad goes on.
        if (found == 4) {
            gpu_count_sprite_precision(1);
            return false;
        }
        if (found > 0) gpu_count_sprite_precision(0);
    }
    const int w = p.xs[1] - p.xs[0], h = p.ys[2] - p.ys[0];
    // A quad mirrored on screen or without area has no usable sprite size.
    if (w <= 0 || h <= 0) return false;
    gpu_precision_note_textured_quad(p.opcode);
    const GpuObjectRecord* record = gpu_object_packet();
    // Must come before the draws below, which rely on the object state it sends; its result also
    // decides whether the flash call is made.
    const bool has_plane = send_object_metadata(p, record);
    const uint32_t colour = gpu_state.cmd_words[0] & 0xFFFFFF;
    const uint32_t clut = gpu_state.cmd_words[2] >> 16;
    ddgi_object object;
    if (ddgi_packet_object(&object)) {
        float insets[4] = {};  // zeros when the sprite has no plane
        gpu_object_sprite_plane(record, p.xs[0], p.ys[0], w, h, insets);
        // When the light card is accepted it takes the place of the sprite draw, so the function
        // ends here.
        if (ddgi_add_light_card(&object, p.xs[0], p.ys[0], w, h, insets, object.depth, p.us[0], p.vs[0], p.us[1],
                                p.vs[2], int(clut), p.texpage, colour, p.semi, p.raw, 0, has_plane))
            return true;
    }
    if (p.semi && !has_plane)
        ddgi_accumulate_flash_sprite(p.xs[0], p.ys[0], w, h, p.us[0], p.vs[0], p.us[1], p.vs[2], int(clut), p.texpage,
                                     colour, p.raw, 1.0f);
    const int tw = p.us[1] - p.us[0], th = p.vs[2] - p.vs[0];
    // The plain call needs a texel span equal to the screen size. A mirrored texture, say u from
    // 31 down to 0, has a span of -31 and takes the other call, which passes both ends.
    if (tw == w && th == h)
        renderer_draw_sprite(p.xs[0], p.ys[0], w, h, p.us[0], p.vs[0], p.clut_x, p.clut_y, p.texpage, 0);
    else
        renderer_draw_sprite_uv(p.xs[0], p.ys[0], w, h, p.us[0], p.vs[0], p.us[1], p.vs[2], p.clut_x, p.clut_y,
                                p.texpage, 0);
    return true;
}
