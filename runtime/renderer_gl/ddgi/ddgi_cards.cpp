// Light cards (quads and sprites of packet objects turned back into world rectangles),
// their texture statistics, additive polygons and the flash sum of additive sprites.
#include <algorithm>
#include <cmath>

#include "gpu/meta/gpu_meta.h"
#include "renderer_gl/ddgi/ddgi_capture_internal.h"
#include "renderer_gl/ddgi/ddgi_vram.h"

namespace {

// Turns screen-space quads and sprites into light cards: world rectangles with a centre, two half
// axes and texture statistics. ddgi_add_light_card undoes the projection with the drawing slot's
// pose, appends the card and has ddgi_card_texture_stats sample its texture. Additive polygons
// arrive through ddgi_note_additive_polygon, which makes a card when the packet has an object and
// otherwise adds to the slot's flash sums. Cards and sums live in the current capture slot, so
// work is refused when that slot does not match the area being drawn.
struct Box {
    float u0 = 1e30f, v0 = 1e30f, u1 = -1e30f, v1 = -1e30f;
    void grow(float s, float t, float r) {
        u0 = std::min(u0, s - r);
        v0 = std::min(v0, t - r);
        u1 = std::max(u1, s + r);
        v1 = std::max(v1, t + r);
    }
};

uint16_t card_texel(const ddgi_card& c, float s, float t) {
    // Maps 0 to 1 across the card onto its texture range: from 64 to 96, s = 0.5 reads column 80.
    // A mirrored card has u1 below u0 and simply steps backwards.
    const int u = c.u0 + int(std::floor(s * float(c.u1 - c.u0)));
    const int v = c.v0 + int(std::floor(t * float(c.v1 - c.v0)));
    return ddgi_texel(u, v, c.clut, c.page);
}

// The mask pass over the loose box: row masks and the tight rectangle inside it.
void mask_pass(ddgi_card& c, Box loose, int stp) {
    loose.u0 = std::clamp(loose.u0, 0.0f, 1.0f);
    loose.v0 = std::clamp(loose.v0, 0.0f, 1.0f);
    loose.u1 = std::clamp(loose.u1, 0.0f, 1.0f);
    loose.v1 = std::clamp(loose.v1, 0.0f, 1.0f);
    // When every visible texel was excluded from the loose box, it is still inverted and clamps to
    // 1 and 0. The mask and both rectangles then stay zero.
    if (!(loose.u1 > loose.u0) || !(loose.v1 > loose.v0)) return;
    int first_col = 32, last_col = -1, first_row = 32, last_row = -1;
    for (int j = 0; j < 32; ++j) {
        uint32_t row = 0;
        const float t = loose.v0 + (float(j) + 0.5f) / 32.0f * (loose.v1 - loose.v0);
        for (int k = 0; k < 32; ++k) {
            const float s = loose.u0 + (float(k) + 0.5f) / 32.0f * (loose.u1 - loose.u0);
            const uint16_t tx = card_texel(c, s, t);
            // Texel value 0 is transparent. In stp mode texels with bit 15 set are left out as
            // well.
            if (tx == 0 || (stp && (tx & 0x8000))) continue;
            // Bit k is column k and entry j is row j of a 32 by 32 grid laid over the loose box,
            // not over the whole card.
            row |= 1u << k;
            first_col = std::min(first_col, k);
            last_col = std::max(last_col, k);
        }
        c.mask[j] = row;
        if (row) {
            first_row = std::min(first_row, j);
            last_row = std::max(last_row, j);
        }
    }
    const float lw = loose.u1 - loose.u0, lh = loose.v1 - loose.v0;
    c.loose[0] = loose.u0;
    c.loose[1] = loose.v0;
    c.loose[2] = loose.u1;
    c.loose[3] = loose.v1;
    // No sample passed, so the tight rectangle stays zero although the loose one is already
    // stored.
    if (last_col < 0) return;
    // Runs from the left edge of the first used column to the right edge of the last. Columns 8 to
    // 23 of a loose box from 0 to 1 give 0.25 to 0.75.
    c.tight[0] = loose.u0 + float(first_col) / 32.0f * lw;
    c.tight[1] = loose.v0 + float(first_row) / 32.0f * lh;
    c.tight[2] = loose.u0 + float(last_col + 1) / 32.0f * lw;
    c.tight[3] = loose.v0 + float(last_row + 1) / 32.0f * lh;
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

extern "C" {

int ddgi_card_texture_stats(ddgi_card* card, int stp_mode, int with_mask) {
    ddgi_card& c = *card;
    // Everything this function fills is cleared first, so a fully transparent texture leaves zeros
    // and not older results.
    c.coverage = c.blended = 0.0f;
    c.mean[0] = c.mean[1] = c.mean[2] = 0.0f;
    for (float& v : c.tight) v = 0.0f;
    for (float& v : c.loose) v = 0.0f;
    for (uint32_t& m : c.mask) m = 0;
    int opaque = 0, marked = 0;
    double sum[3] = {};
    Box tight, loose;
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) {
            const float s = (float(i) + 0.5f) / 16.0f, t = (float(j) + 0.5f) / 16.0f;
            const uint16_t tx = card_texel(c, s, t);
            if (tx == 0) continue;
            for (int a = 0; a < 3; ++a) sum[a] += double((tx >> (5 * a)) & 31) / 31.0;
            ++opaque;
            const bool bit15 = tx & 0x8000;
            marked += bit15;
            // Half a sample cell on each side covers the cell just seen. The loose box adds one
            // more whole cell, so that the finer mask pass can find edges the 16 by 16 grid
            // stepped over.
            tight.grow(s, t, 1.0f / 32.0f);
            if (!(stp_mode && bit15)) loose.grow(s, t, 3.0f / 32.0f);
        }
    if (opaque == 0) return 0;
    // Of the 256 samples, 64 visible ones with 16 marked give a coverage of 0.25 and a blended
    // share of 0.25.
    c.coverage = float(opaque) / 256.0f;
    c.blended = float(marked) / float(opaque);
    for (int a = 0; a < 3; ++a) c.mean[a] = float(sum[a] / opaque);
    if (!with_mask) {
        const float box[4] = {tight.u0, tight.v0, tight.u1, tight.v1};
        std::copy(box, box + 4, c.tight);
        std::copy(box, box + 4, c.loose);
        return opaque;
    }
    mask_pass(c, loose, stp_mode);
    return opaque;
}

int ddgi_add_light_card(const ddgi_object* object, int x, int y, int w, int h, const float* insets, float depth,
                        int u0, int v0, int u1, int v1, int clut, int page, uint32_t colour, int semi, int raw,
                        int sprite, int turn_to_eye) {
    if (!(depth > 0.0f) || w < 1 || h < 1) return 0;
    // The only path that returns 1. It comes before the capture test, so hiding shadow blobs works
    // with capture off; appending a card returns 0 like the refusals do.
    if (object && ddgi_shadows_wanted() && ddgi_blobs_hidden() && object->shadow_blob) return 1;
    if (!ddgi_capture_enabled() || !object) return 0;
    gte_pose pose;
    ddgi_capture_slot* slot = ddgi_drawing_slot(&pose);
    if (!slot || pose.h == 0 || pose.aspect_num <= 0 || pose.aspect_den <= 0) return 0;
    // Appending raises the card count at once, so every check that can refuse the card has to come
    // before this.
    ddgi_card* card = ddgi_slot_new_card(*slot);
    if (!card) return 0;
    ddgi_card& c = *card;

    const float no_insets[4] = {0, 0, 0, 0};
    const float* in = insets ? insets : no_insets;
    const double x0 = x + in[0], x1 = x + w + in[1], y0 = y + in[2], y1 = y + h + in[3];
    const double hx = double(pose.aspect_num) * pose.h / pose.aspect_den, hy = pose.h;
    // Inverts the perspective projection; the screen offsets are 16.16 fixed point. With h 320,
    // equal aspect, a centre 60 pixels right of the offset and depth 640, the view x is 60 * 640 /
    // 320 = 120.
    const double cx = ((x0 + x1) / 2 - pose.ofx / 65536.0) * depth / hx;
    const double cy = ((y0 + y1) / 2 - pose.ofy / 65536.0) * depth / hy;
    const double hw = (x1 - x0) / 2 * depth / hx, hh = (y1 - y0) / 2 * depth / hy;
    double angle = 0.0;
    // Wide cards turn less. The turn is full while half width over depth is at most 0.15, half at
    // 0.25 and gone from 0.35 on.
    if (turn_to_eye && !sprite) angle = std::atan(cx / depth) * clamp01((0.35 - hw / depth) / 0.19999999);

    double inv[9], origin[3];
    ddgi_pose_inverse(&pose, inv);
    ddgi_pose_origin(&pose, origin);
    // Removes the pose's translation; the inverse rotation and the origin below then take the
    // point to world space.
    const double view[3] = {cx - pose.tr[0], cy - pose.tr[1], depth - double(pose.tr[2])};
    for (int r = 0; r < 3; ++r) {
        c.centre[r] = float(inv[3 * r] * view[0] + inv[3 * r + 1] * view[1] + inv[3 * r + 2] * view[2] + origin[r]);
        // Turns the horizontal half axis about the view's vertical axis, which is why half_v needs
        // no angle.
        c.half_u[r] = float(hw * std::cos(angle) * inv[3 * r] - hw * std::sin(angle) * inv[3 * r + 2]);
        c.half_v[r] = float(hh * inv[3 * r + 1]);
    }
    c.depth = depth;
    c.u0 = int16_t(u0);
    c.v0 = int16_t(v0);
    c.u1 = int16_t(u1);
    c.v1 = int16_t(v1);
    c.red = uint8_t(colour & 0xFF);
    c.green = uint8_t((colour >> 8) & 0xFF);
    c.blue = uint8_t((colour >> 16) & 0xFF);
    c.clut = uint16_t(clut);
    c.page = uint16_t(page);
    c.flags = uint8_t((semi ? DDGI_CARD_SEMI : 0) | (raw ? DDGI_CARD_RAW : 0) |
                      (object->shadow_blob ? DDGI_CARD_BLOB : 0) | (object->second_mark ? DDGI_CARD_SECOND_MARK : 0) |
                      (object->sprite_data || sprite ? DDGI_CARD_SPRITE : 0));
    c.light_weight = object->light_weight;
    c.kind = object->kind;
    c.extra = object->kind ? object->extra : 0;
    if (object->sprite_size > 0.0f) {
        c.sprite_size = object->sprite_size;
        // Maps the pivot from 0 to 1 onto -1 to 1 half axes about the centre, so 0.75 becomes 0.5.
        // A mirrored texture changes the sign, since its pivot lies on the other side.
        float pu = 2.0f * object->pivot_u - 1.0f, pv = 2.0f * object->pivot_v - 1.0f;
        if (u1 < u0) pu = -pu;
        if (v1 < v0) pv = -pv;
        for (int r = 0; r < 3; ++r) c.pivot[r] = c.centre[r] + pu * c.half_u[r] + pv * c.half_v[r];
    }
    // Blob and sprite cards skip the mask pass and keep one box for both rectangles.
    ddgi_card_texture_stats(&c, semi, !(c.flags & (DDGI_CARD_BLOB | DDGI_CARD_SPRITE)));
    return 0;
}

void ddgi_note_additive_polygon(const int32_t* xs, const int32_t* ys, const int32_t* us, const int32_t* vs, int clut,
                                int page, uint32_t mean_colour, int raw, int matched, int first_drawn,
                                int second_drawn) {
    if (matched || !ddgi_capture_enabled()) return;
    const int32_t x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
    const int32_t y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
    if (x1 <= x0 || y1 <= y0) return;
    const int u0 = *std::min_element(us, us + 4), u1 = *std::max_element(us, us + 4);
    const int v0 = *std::min_element(vs, vs + 4), v1 = *std::max_element(vs, vs + 4);
    auto area = [xs, ys](int a, int b, int c) {
        return std::fabs(double(xs[b] - xs[a]) * (ys[c] - ys[a]) - double(xs[c] - xs[a]) * (ys[b] - ys[a])) / 2;
    };
    // Counts only the triangles that were drawn, split along the same edge as captured quads. One
    // half of a 40 by 20 rectangle covers 400 of 800, giving 0.5.
    const double covered = (first_drawn ? area(0, 1, 2) : 0.0) + (second_drawn ? area(2, 1, 3) : 0.0);
    const double coverage = std::min(1.0, covered / (double(x1 - x0) * (y1 - y0)));
    ddgi_object object;
    if (!ddgi_packet_object(&object)) {
        ddgi_accumulate_flash_sprite(x0, y0, x1 - x0, y1 - y0, u0, v0, u1, v1, clut, page, mean_colour, raw,
                                     float(coverage));
        return;
    }
    ddgi_capture_slot& slot = ddgi_capture_state().slots[ddgi_capture_state().current];
    const int before = slot.card_count;
    ddgi_add_light_card(&object, x0, y0, x1 - x0, y1 - y0, nullptr, object.depth, u0, v0, u1, v1, clut, page,
                        mean_colour, 1, raw, 1, 0);
    // The return value does not tell whether a card was added, so the count is compared. Without
    // this check the scaling below would shrink an earlier card.
    if (slot.card_count == before) return;
    // Scaling both axes by the root shrinks the area by the coverage itself: 0.25 halves each
    // axis.
    const float k = float(std::sqrt(coverage));
    ddgi_card& c = slot.cards[slot.card_count - 1];
    for (int r = 0; r < 3; ++r) {
        c.half_u[r] *= k;
        c.half_v[r] *= k;
    }
}

int ddgi_packet_object(ddgi_object* out) {
    // The object records keep none of the game layer's depth, light weight, pivot or
    // marks yet: the object is known to exist, nothing more.
    *out = ddgi_object{};
    return gpu_object_packet() != nullptr;
}

void ddgi_accumulate_flash_sprite(int x, int y, int w, int h, int u0, int v0, int u1, int v1, int clut, int page,
                                  uint32_t colour, int raw, float weight) {
    const int mode = ddgi_page_mode(page);
    if (!ddgi_capture_enabled() || w <= 0 || h <= 0 || (mode != 1 && mode != 3)) return;
    gte_pose pose;
    ddgi_capture_slot* slot = ddgi_drawing_slot(&pose);
    if (!slot) return;
    const int aw = slot->area_x1 - slot->area_x0, ah = slot->area_y1 - slot->area_y0;
    if (aw < 0 || ah < 0) return;
    const double cx = x + w / 2.0, cy = y + h / 2.0;
    // Keeps sprites centred in the lower and middle part of the area. For 320 by 240 the centre
    // must be at y 108 or below on the screen and x 48 to 272, with a width of at most 256.
    if (cy < 0.45 * (ah + 1) || cx < 0.15 * (aw + 1) || cx > 0.85 * (aw + 1) || w > (4 * aw + 4) / 5) return;
    ddgi_card c{};
    c.u0 = int16_t(u0);
    c.v0 = int16_t(v0);
    c.u1 = int16_t(u1);
    c.v1 = int16_t(v1);
    c.clut = uint16_t(clut);
    c.page = uint16_t(page);
    // A temporary card is used just for its statistics; it never enters the slot.
    ddgi_card_texture_stats(&c, 1, 0);
    if (c.coverage < 0.02f || c.blended < 0.3f) return;
    // The weight is the sprite's pixel area times its drawn share and its texture coverage, so
    // large solid sprites dominate the sums.
    const double t = double(w) * h * weight * c.coverage;
    double v[3];
    for (int a = 0; a < 3; ++a) {
        // A colour byte of 128 is about neutral, at 1.004, and 255 doubles the texture. The
        // product is capped at 1 below.
        const double scale = raw ? 1.0 : double((colour >> (8 * a)) & 0xFF) * 2.0 / 255.0;
        v[a] = std::min(1.0, scale * c.mean[a]);
        slot->flash_rgb[a] += float(std::pow(std::max(v[a], 0.0), 2.2) * t);
    }
    const double luma = (0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2]) * (mode == 3 ? 0.25 : 1.0) * t;
    slot->flash_luma += float(luma);
    // Positions are summed weighted by luma, so dividing by flash_luma gives the flash's centre.
    // The sum may be zero, which a reader must check first.
    slot->flash_x += float(luma * cx);
    slot->flash_y += float(luma * (h / 2.0 + y));
}

}  // extern "C"
