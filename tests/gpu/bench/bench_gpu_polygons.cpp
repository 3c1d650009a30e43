// GP0 polygons per second: 4:3 against 16:9 in mode 2 with every packet recorded in
// the packet cache (packet keys, backdrop answers, HUD shifts on every primitive).
// The GP0 side is timed with the renderer's textured draws left empty, and then with
// the software renderer drawing, whose wide picture fills a second target. A program,
// not a test: it prints the rates and fails when the GP0 side of the wide picture runs
// below 0.7 of the plain one.
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <vector>

#include "core/bus/mem.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/renderer/renderer.h"
#include "gpu/renderer/renderer_ops.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_model.h"

namespace {

constexpr uint32_t kBase = 0x40000;
constexpr int kPackets = 2048, kWords = 10;  // node header and a 9-word textured quad
constexpr int kRounds = 40, kRepeats = 9;

int no_movie(uint32_t) { return 0; }
uint32_t vertex(int x, int y) { return uint32_t(y & 0x7FF) << 16 | uint32_t(x & 0x7FF); }
uint32_t& ram_word(uint32_t offset) { return *(uint32_t*)(mem_ram() + offset); }

RendererOps no_fill;

void setup(bool wide, bool fill) {
    renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
    if (!fill) {
        no_fill = *renderer_current();
        no_fill.draw_textured_triangle = [](int, int, int, int, int, int, int, int, int, int, int, int, int, int,
                                            int) {};
        no_fill.draw_sprite = [](int, int, int, int, int, int, int, int, int, int) {};
        no_fill.draw_sprite_uv = [](int, int, int, int, int, int, int, int, int, int, int, int) {};
        renderer_set_current(&no_fill, RENDERER_KIND_SOFTWARE);
    }
    gpu_reset(1);
    ws_set_movie_probe(no_movie);
    ws_reset_frame_markers();
    gpu_gp1_write(0x08000001u);
    gpu_gp1_write(0x03000000u);
    gpu_gp0_write(0xE3000000u);
    gpu_gp0_write(0xE4000000u | 239u << 10 | 319u);
    gpu_gp0_write(0xE1000000u | 0x85u);  // 8-bit page 5
    if (wide) {
        gpu_set_widescreen_mode(16, 9, 0, 0, 2);
        ws_set_nw_backdrop(1);
        ws_set_nw_hud_corners(1);
    } else {
        gpu_set_widescreen_mode(4, 3, 0, 0, 0);
    }
    ws_set_gte_game_mode(1);
    ws_note_gte_vertices(3);
}

// Small textured quads (4 pixels a side, so the per-primitive path rather than the
// fill dominates; fill rate is the renderers' own benchmark), slanted so that they
// draw as triangles, each its own packet in RAM.
void place_packets() {
    for (int i = 0; i < kPackets; ++i) {
        const uint32_t at = kBase + uint32_t(i) * kWords * 4;
        const int x = (i * 37) % 300, y = (i * 53) % 220;
        const uint32_t words[9] = {0x2C808080u,          vertex(x, y),          0x78000000u | 0x1010u,
                                   vertex(x + 4, y + 1), 0x00850000u | 0x1014u, vertex(x + 1, y + 4),
                                   0x1410u,              vertex(x + 5, y + 5),  0x1414u};
        ram_word(at) = 9u << 24 | 0xFFFFFF;
        for (int k = 0; k < 9; ++k) ram_word(at + 4 + 4 * uint32_t(k)) = words[k];
    }
}

double polygons_per_second(bool wide, bool fill) {
    setup(wide, fill);
    place_packets();
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < kRounds; ++r) {
        gpu_packet_ranges_next_frame();
        for (int i = 0; i < kPackets; ++i) {
            const uint32_t at = kBase + uint32_t(i) * kWords * 4;
            if (wide) gpu_packet_cache_record(at, 0, 0, 0);
            gpu_gp0_write_packet(at + 4, (const uint32_t*)(mem_ram() + at + 4), 9);
        }
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return double(kRounds) * kPackets / s;
}

double best(double a, double b) { return a > b ? a : b; }

}  // namespace

int main(int argc, char** argv) {
    // "wide" runs only the wide GP0 side, for a profiler.
    if (argc > 1 && !strcmp(argv[1], "wide")) {
        for (int i = 0; i < kRepeats; ++i) polygons_per_second(true, false);
        return 0;
    }
    polygons_per_second(false, false);  // warm the caches
    // The runs alternate and each rate is its best, so that a busy machine slows both.
    double plain = 0, wide = 0, plain_fill = 0, wide_fill = 0;
    for (int i = 0; i < kRepeats; ++i) {
        plain = best(plain, polygons_per_second(false, false));
        wide = best(wide, polygons_per_second(true, false));
        plain_fill = best(plain_fill, polygons_per_second(false, true));
        wide_fill = best(wide_fill, polygons_per_second(true, true));
    }
    const double ratio = wide / plain;
    printf("GP0 side: 4:3 %.0f polygons/s, 16:9 mode 2 with full caches %.0f polygons/s, ratio %.3f\n", plain, wide,
           ratio);
    printf("software renderer: 4:3 %.0f polygons/s, 16:9 mode 2 %.0f polygons/s, ratio %.3f\n", plain_fill,
           wide_fill, wide_fill / plain_fill);
    renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
    ws_set_movie_probe(nullptr);
    return ratio >= 0.7 ? 0 : 1;
}
