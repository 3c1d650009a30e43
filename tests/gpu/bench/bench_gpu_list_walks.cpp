// Display-list walks per second with the pre-walk on (auto UI at 16:9 squash, HUD
// squash) against off (the same picture without auto UI). The list is an ordering
// table of empty nodes with a frame's worth of packets hung off it: polygons at every
// depth and the HUD's sprites and rectangles in the last ranks. Each walk runs the list
// start, as DMA channel 2 does, and then every packet through the GP0 port with the
// renderer's draws left empty (fill rate is the renderers' own benchmark). A program,
// not a test: it prints the rates and fails when the ratio is below 0.5.
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <vector>

#include "core/bus/mem.h"
#include "gpu/display/gpu_display.h"
#include "gpu/gpu.h"
#include "gpu/renderer/renderer.h"
#include "gpu/renderer/renderer_ops.h"
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_model.h"
#include "gpu/wide/ws_prewalk.h"
#include "gpu/wide/ws_squash.h"

namespace {

constexpr uint32_t kBase = 0x40000, kEnd = 0xFFFFFF;
constexpr int kRanks = 512, kPolygons = 1200, kHud = 160;
constexpr int kWalks = 60, kRepeats = 7;

int no_movie(uint32_t) { return 0; }
uint32_t vertex(int x, int y) { return uint32_t(y & 0x7FF) << 16 | uint32_t(x & 0x7FF); }
uint32_t& ram_word(uint32_t offset) { return *(uint32_t*)(mem_ram() + offset); }

struct Node {
    uint32_t address;
    std::vector<uint32_t> words;
};
std::vector<Node> nodes;  // in walk order

RendererOps quiet;

void setup(bool prewalk) {
    renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
    quiet = *renderer_current();
    quiet.draw_textured_triangle = [](int, int, int, int, int, int, int, int, int, int, int, int, int, int, int) {};
    quiet.draw_sprite = [](int, int, int, int, int, int, int, int, int, int) {};
    quiet.draw_sprite_uv = [](int, int, int, int, int, int, int, int, int, int, int, int) {};
    quiet.draw_rect = [](int, int, int, int, uint16_t) {};
    renderer_set_current(&quiet, RENDERER_KIND_SOFTWARE);
    gpu_reset(1);
    ws_set_movie_probe(no_movie);
    gpu_gp1_write(0x08000001u);
    gpu_gp1_write(0x03000000u);
    gpu_gp0_write(0xE3000000u);
    gpu_gp0_write(0xE4000000u | 239u << 10 | 319u);
    gpu_set_widescreen_mode(16, 9, 0, 0, 1);
    ws_set_hud_squash(1);
    ws_set_auto_ui(prewalk ? 1 : 0);
    ws_set_gte_game_mode(1);
    ws_note_gte_vertices(600);
}

// The ordering table and its packets, each packet its own node after its table entry.
void place_list() {
    nodes.clear();
    uint32_t at = kBase;
    auto add = [&](std::vector<uint32_t> words) {
        nodes.push_back({at, std::move(words)});
        at += 4 * uint32_t(nodes.back().words.size() + 1);
    };
    int polygon = 0, hud = 0;
    for (int rank = 0; rank < kRanks; ++rank) {
        add({});
        const bool hud_rank = rank >= kRanks - 4;
        const int here = hud_rank ? kHud / 4 : (kPolygons * (rank + 1)) / (kRanks - 4) - (kPolygons * rank) / (kRanks - 4);
        for (int k = 0; k < here; ++k) {
            if (hud_rank) {
                const int x = (hud * 29) % 300, y = (hud * 17) % 220;
                if (hud++ % 3 == 0) add({0x60202020u, vertex(x, y), 12u << 16 | 40u});
                else add({0x64808080u, vertex(x, y), 0x78000000u, 16u << 16 | 16u});
            } else {
                const int x = (polygon * 37) % 300, y = (polygon * 53) % 220;
                ++polygon;
                add({0x2C808080u, vertex(x, y), 0x78001010u, vertex(x + 9, y + 1), 0x00851014u, vertex(x + 1, y + 9),
                     0x1410u, vertex(x + 10, y + 10), 0x1414u});
            }
        }
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        const uint32_t next = i + 1 < nodes.size() ? nodes[i + 1].address : kEnd;
        ram_word(nodes[i].address) = uint32_t(nodes[i].words.size()) << 24 | next;
        for (size_t k = 0; k < nodes[i].words.size(); ++k) ram_word(nodes[i].address + 4 + 4 * uint32_t(k)) = nodes[i].words[k];
    }
}

double walks_per_second(bool prewalk) {
    setup(prewalk);
    place_list();
    const auto start = std::chrono::steady_clock::now();
    for (int w = 0; w < kWalks; ++w) {
        gpu_coverage_frame_end(kBase);
        for (const Node& n : nodes)
            if (!n.words.empty())
                gpu_gp0_write_packet(n.address + 4, (const uint32_t*)(mem_ram() + n.address + 4), uint32_t(n.words.size()));
        ws_end_frame();
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return kWalks / s;
}

double best(double a, double b) { return a > b ? a : b; }

}  // namespace

int main() {
    walks_per_second(false);  // warm the caches
    // The runs alternate and each rate is its best, so that a busy machine slows both.
    double on = 0, off = 0;
    for (int i = 0; i < kRepeats; ++i) {
        on = best(on, walks_per_second(true));
        off = best(off, walks_per_second(false));
    }
    const double ratio = on / off;
    printf("list walks: pre-walk on %.0f/s, off %.0f/s, ratio %.3f (%d packets a list)\n", on, off, ratio,
           kPolygons + kHud);
    ws_set_auto_ui(0);
    ws_set_hud_squash(0);
    renderer_set_current(nullptr, RENDERER_KIND_SOFTWARE);
    ws_set_movie_probe(nullptr);
    return ratio >= 0.5 ? 0 : 1;
}
