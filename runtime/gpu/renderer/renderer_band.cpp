// Draw-band pieces: a textured polygon that reaches past its packet's screen band is
// drawn once per piece, so a renderer can treat the parts outside the band apart.
#include "gpu/renderer/renderer.h"

#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/meta/gpu_precise.h"

extern "C" {

int gpu_band_pieces_for(int32_t band_lo, int32_t band_hi, int32_t offset_x, int32_t area_x1,
                        int32_t area_x2, const int32_t xs[3], const int32_t sub_xs[3], int sub_flag,
                        int perspective, GpuBandPiece out[3]) {
    if (band_hi < band_lo) return 0;
    const int32_t L = band_lo <= GPU_BAND_MINUS_INF ? GPU_BAND_MINUS_INF : band_lo + offset_x;
    const int32_t H = band_hi >= GPU_BAND_PLUS_INF ? GPU_BAND_PLUS_INF : band_hi + offset_x;
    if (sub_flag && !perspective) {
        const int64_t inner_lo = ((int64_t)L + 1) * 65536;
        const int64_t inner_hi = (int64_t)H * 65536 - 65536;
        bool inside = true;
        for (int i = 0; i < 3; ++i)
            if (!(sub_xs[i] > inner_lo && sub_xs[i] < inner_hi)) inside = false;
        if (inside) return 0;
    }
    const int32_t E = L == GPU_BAND_MINUS_INF ? L : (area_x1 > L ? area_x1 : L);
    const int32_t F = H == GPU_BAND_PLUS_INF ? H : (area_x2 + 1 < H ? area_x2 + 1 : H);
    int32_t min_x = xs[0], max_x = xs[0];
    for (int i = 1; i < 3; ++i) {
        if (xs[i] < min_x) min_x = xs[i];
        if (xs[i] > max_x) max_x = xs[i];
    }
    const int32_t outside_kind = (perspective || (min_x < E && max_x > F)) ? 3 : 2;
    int n = 0;
    if (L != GPU_BAND_MINUS_INF) out[n++] = {GPU_BAND_MINUS_INF, L, 1};
    if (L < H) out[n++] = {L, H, 0};
    if (H != GPU_BAND_PLUS_INF) {
        if (n > 0 && out[n - 1].kind == 1 && out[n - 1].hi == H)
            out[n - 1].hi = GPU_BAND_PLUS_INF;
        else
            out[n++] = {H, GPU_BAND_PLUS_INF, 1};
    }
    for (int i = 0; i < n; ++i)
        if (out[i].kind != 0) out[i].kind = outside_kind;
    return n;
}

// The band of the packet's range, while the precise vertex cache is on and the renderer
// takes bands.
int gpu_polygon_band_pieces(const int32_t xs[3], const int32_t sub_xs[3], int sub_flag, GpuBandPiece out[3]) {
    if (!gpu_precise_cache_on() || !renderer_has_draw_band()) return 0;
    const GpuPacketRange* r = gpu_prim_packet_range();
    if (!r || r->band_hi < r->band_lo) return 0;
    const GpuState& g = gpu_state;
    return gpu_band_pieces_for(r->band_lo, r->band_hi, g.offset_x, g.area_x1, g.area_x2, xs, sub_xs, sub_flag,
                               gpu_precise_perspective(), out);
}

}  // extern "C"
