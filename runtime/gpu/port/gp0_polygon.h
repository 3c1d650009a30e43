// One decoded GP0 polygon (0x20-0x3F) as the polygon handlers pass it between their
// steps: integer vertices (screen x, then with the draw offset), colours, texels and the
// command words its vertices came from.
#pragma once
#include <stdint.h>

struct Polygon {
    uint32_t opcode;
    int n;
    bool shaded, textured, semi, raw;
    int32_t xs[4], ys[4];
    uint32_t colors[4];  // 24-bit
    int us[4], vs[4];
    int words[4];        // vertex word indices in cmd_words
    int clut_x, clut_y, texpage;
    bool half_ok[2];
};

// The two triangles of a quad: (P0, P1, P2) and (P2, P1, P3).
constexpr int kHalves[2][3] = {{0, 1, 2}, {2, 1, 3}};

bool polygon_axis_aligned(const Polygon& p);
// Draws the triangles of a textured polygon (metadata, w, band pieces); `halves` 1 or
// 2; `forced` marks quad halves drawn although they failed the size test.
void polygon_draw_textured(Polygon& p, int halves, bool forced);
// The textured quad's sprite-candidate path; true when the quad was drawn (or taken).
bool polygon_textured_sprite(Polygon& p);
// A rejected sprite candidate is kept when the view is scaled down and the packet has an
// object record.
bool polygon_keep_rejected_sprite();
