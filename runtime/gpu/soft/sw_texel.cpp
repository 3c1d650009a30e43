// Drawing targets and texel fetch of the software renderer.
#include <math.h>

#include "gpu/renderer/renderer.h"
#include "gpu/soft/sw_internal.h"

// Lists the buffers a primitive is drawn to and turns texture coordinates into 5:5:5 pixels.
// Drawing code asks for the targets, maps its vertices to each one and then samples texels, which
// come from native VRAM whatever the target. Filtered sampling blends several plain fetches and
// relies on texture limits that must be set beforehand. The fetches do not test the VRAM pointer;
// an empty target list is what keeps drawing from reaching them without it.
int sw_targets(SwTarget out[3]) {
    if (!sw.vram) return 0;  // before the GPU hands over its VRAM nothing is drawn
    int n = 0;
    out[n++] = {SwTargetKind::native, sw.vram,    1024,       512,       1,
                sw.area_x1,           sw.area_y1, sw.area_x2, sw.area_y2};
    const int s = sw.scale;
    // Clip edges are inclusive, so the last one covers its whole scaled block: at scale 2, bottom
    // row 239 becomes 240 * 2 - 1 = 479.
    const int y1 = sw.area_y1 * s, y2 = (sw.area_y2 + 1) * s - 1;
    if (sw.scaled)
        out[n++] = {
            SwTargetKind::scaled,     sw.scaled, sw.scaled_w, sw.scaled_h, s, sw.area_x1 * s, y1,
            (sw.area_x2 + 1) * s - 1, y2};
    // The wide target takes its horizontal limits from its own side clips, not from the draw area.
    if (sw.wide_current >= 0 && sw.wide[sw.wide_current].buffer)
        out[n++] = {SwTargetKind::wide,
                    sw.wide[sw.wide_current].buffer,
                    sw.wide_width * s,
                    512 * s,
                    s,
                    sw.wide_left_clip * s,
                    y1,
                    (sw.wide_width - sw.wide_right_clip) * s - 1,
                    y2};
    return n;
}

int sw_target_x(const SwTarget& t, int x) {
    // With margin 40, shift 0, display x 320 and scale 2, x = 330 maps to (330 + 40 - 320) * 2 =
    // 100.
    if (t.kind == SwTargetKind::wide)
        return (x + sw.wide_margin + sw.wide_shift - sw.wide_display_x) * t.scale;
    return x * t.scale;
}

uint16_t sw_fetch_texel(int u, int v, int texpage, int palette_x, int palette_y) {
    if (sw.window_mask_x || sw.window_mask_y) {
        // Masked bits of the coordinate are replaced by those of the offset. With mask 1 and
        // offset 1, u = 5 becomes 13 and u = 20 becomes 28.
        u = (u & ~(sw.window_mask_x * 8)) | ((sw.window_offset_x & sw.window_mask_x) * 8);
        v = (v & ~(sw.window_mask_y * 8)) | ((sw.window_offset_y & sw.window_mask_y) * 8);
    }
    const int base_x = (texpage & 0xF) * 64;
    const int row = (v + 256 * ((texpage >> 4) & 1)) & 0x1FF;
    const uint16_t* line = &sw.vram[(size_t)row * 1024];
    int index;
    switch ((texpage >> 7) & 3) {
    // Four indices share a word, lowest bits first: u = 6 reads word 1, shifted by 8.
    case 0: index = (line[(base_x + u / 4) & 0x3FF] >> ((u & 3) * 4)) & 0xF; break;
    case 1: index = (line[(base_x + u / 2) & 0x3FF] >> ((u & 1) * 8)) & 0xFF; break;
    default: return line[(base_x + u) & 0x3FF];
    }
    return sw.vram[(size_t)(palette_y & 0x1FF) * 1024 + (size_t)((palette_x + index) & 0x3FF)];
}

uint16_t sw_fetch_texel_filtered(float u, float v, int texpage, int palette_x, int palette_y) {
    // floorf keeps the fraction non-negative: -0.25 gives texel -1 and fraction 0.75, where a cast
    // would give texel 0.
    const float fu = floorf(u), fv = floorf(v);
    int u0 = (int)fu & 0xFF, v0 = (int)fv & 0xFF;
    const int ku = (int)(256.0f * (u - fu)), kv = (int)(256.0f * (v - fv));
    // The weights measure the distance from the texel's centre, towards the nearer neighbour. For
    // u = 10.75, ku is 192, so texel 11 gets 64/256; for 10.25 it is texel 9 instead.
    const int wu = ku > 128 ? ku - 128 : 128 - ku, wv = kv > 128 ? kv - 128 : 128 - kv;
    int u1 = (ku >= 128 ? u0 + 1 : u0 - 1) & 0xFF;
    int v1 = (kv >= 128 ? v0 + 1 : v0 - 1) & 0xFF;
    // Clamping keeps neighbours from outside the primitive's texture area out of the blend. With a
    // texture window active, sw_fetch_texel remaps the coordinates itself.
    if (!sw.window_mask_x && !sw.window_mask_y) {
        auto clamp = [](int t, int lo, int hi) { return t < lo ? lo : (t > hi ? hi : t); };
        u0 = clamp(u0, sw.uv_min_u, sw.uv_max_u);
        u1 = clamp(u1, sw.uv_min_u, sw.uv_max_u);
        v0 = clamp(v0, sw.uv_min_v, sw.uv_max_v);
        v1 = clamp(v1, sw.uv_min_v, sw.uv_max_v);
    }
    const uint16_t a = sw_fetch_texel(u0, v0, texpage, palette_x, palette_y);
    if (a == 0) return 0;
    const uint16_t samples[4] = {a, sw_fetch_texel(u1, v0, texpage, palette_x, palette_y),
                                 sw_fetch_texel(u0, v1, texpage, palette_x, palette_y),
                                 sw_fetch_texel(u1, v1, texpage, palette_x, palette_y)};
    // Zero neighbours get no weight, so they do not darken edges. The first weight is at least 128
    // * 128, so the total is never zero.
    const int weights[4] = {(256 - wv) * (256 - wu), samples[1] ? (256 - wv) * wu : 0,
                            samples[2] ? wv * (256 - wu) : 0, samples[3] ? wv * wu : 0};
    const int total = weights[0] + weights[1] + weights[2] + weights[3];
    int channels[3] = {}, masked = 0;
    for (int i = 0; i < 4; ++i) {
        for (int c = 0; c < 3; ++c) channels[c] += weights[i] * ((samples[i] >> (5 * c)) & 0x1F);
        if (samples[i] & 0x8000) masked += weights[i];
    }
    uint16_t out = 0;
    for (int c = 0; c < 3; ++c) out |= (uint16_t)((channels[c] / total) << (5 * c));
    // Bit 15 is set when samples carrying it make up at least half the weight.
    if (2 * masked >= total) out |= 0x8000;
    return out;
}

uint16_t sw_sample(const SwTarget& t, float u, float v, int texpage, int palette_x, int palette_y) {
    if (sw.filter) {
        const float o = sw_filter_offset(t.scale);
        return sw_fetch_texel_filtered(u + o, v + o, texpage, palette_x, palette_y);
    }
    return sw_fetch_texel((int)u & 0xFF, (int)v & 0xFF, texpage, palette_x, palette_y);
}

// These limits are shared with triangles and stay until the next call that sets them.
void sw_set_uv_limits_rect(int u0, int v0, int u1, int v1) {
    renderer_uv_axis_range(u0, u1, &sw.uv_min_u, &sw.uv_max_u);
    renderer_uv_axis_range(v0, v1, &sw.uv_min_v, &sw.uv_max_v);
}
