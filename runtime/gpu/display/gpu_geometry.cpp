// The displayed picture's geometry from the display mode and the two display ranges.
#include "gpu/display/gpu_display.h"

#include <atomic>

#include "gpu/gpu_state.h"

namespace {

int min_int(int a, int b) { return a < b ? a : b; }
int max_int(int a, int b) { return a > b ? a : b; }

// The vertical range clipped to the lines the video standard shows.
struct VerticalRange {
    bool usable;
    bool picture;  // usable with at least one line
    int lines, top, cut, centre;
};

VerticalRange vertical_range(const GpuState& g) {
    const int first = g.pal ? 20 : 16, last = g.pal ? 308 : 256;
    VerticalRange r{};
    if (!(g.vrange_y1 < g.vrange_y2)) return r;
    r.usable = true;
    const int a = min_int(last, max_int(g.vrange_y1, first));
    const int b = min_int(last, max_int(g.vrange_y2, first));
    if (a >= b) return r;
    r.picture = true;
    r.lines = b - a;
    r.top = a - first;
    r.cut = g.vrange_y1 < first ? first - g.vrange_y1 : 0;
    r.centre = (a + b + (g.pal ? 0 : 54) - 326) / 2;
    return r;
}

int display_width(const GpuState& g) {
    static const int kWidths[4] = {256, 320, 512, 640}, kDividers[4] = {10, 8, 5, 4};
    int width = g.hres2 ? 368 : kWidths[g.hres1 & 3];
    const int divider = g.hres2 ? 7 : kDividers[g.hres1 & 3];
    if (g.hrange_x1 < g.hrange_x2) {
        width = ((g.hrange_x2 - g.hrange_x1) / divider + 2) & ~3;
        if (width == 0) width = 4;
    }
    return min_int(width, 640);
}

GpuDisplayInfo compute_info(const GpuState& g) {
    const int scale = g.vres ? 2 : 1;
    const VerticalRange r = vertical_range(g);
    const int h = (r.usable ? r.lines : 240) * scale;
    GpuDisplayInfo info{};
    info.start_x = g.display_x;
    info.start_y = g.display_y;
    info.width = display_width(g);
    info.depth24 = g.depth24;
    info.display_off = g.display_off;
    if (!g.depth24) {
        info.visible_height = info.output_height = min_int(h, 512);
    } else {
        const int nominal = r.usable ? (g.pal ? 288 : 240) : 240;
        info.output_height = min_int(nominal * scale, 576);
        info.top_offset = r.picture ? min_int(info.output_height, r.top * scale) : 0;
        info.vram_crop = r.cut * scale;
        info.visible_height = info.top_offset >= info.output_height
                                  ? 0
                                  : min_int(h, info.output_height - info.top_offset);
    }
    info.centre_offset = r.picture ? r.centre * scale : 0;
    return info;
}

// The handlers ask for the geometry per primitive, so it is worked out again only when
// the display mode may have changed: every writer of the display fields bumps the
// generation (per thread: the render thread asks too).
std::atomic<uint32_t> generation{1};
struct InfoCache {
    uint32_t generation = 0;
    GpuDisplayInfo info;
};
thread_local InfoCache cache;

const GpuDisplayInfo& cached_info() {
    InfoCache& c = cache;
    const uint32_t now = generation.load(std::memory_order_relaxed);
    if (c.generation != now) {
        c.info = compute_info(gpu_state);
        c.generation = now;
    }
    return c.info;
}

}  // namespace

extern "C" {

void gpu_display_changed(void) { generation.fetch_add(1, std::memory_order_relaxed); }

int gpu_display_width(void) { return cached_info().width; }

const GpuDisplayInfo* gpu_display_geometry(void) { return &cached_info(); }

void gpu_display_info(GpuDisplayInfo* out) {
    if (out) *out = cached_info();
}

int gpu_visible_height(void) { return cached_info().visible_height; }

int gpu_recent_display_starts(int32_t out[4]) {
    const GpuState& g = gpu_state;
    for (int i = 0; out && i < g.recent_display_count; ++i) out[i] = g.recent_display_x[i];
    return g.recent_display_count;
}

}  // extern "C"
