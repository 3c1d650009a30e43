// The HUD text overlay: a bolder, outlined copy of the HUD page's text at VRAM (512, 0),
// with the text rows of the page inpainted under it. Everything uploaded is remembered so
// a restore gives back only the halfwords nobody has written since.
#include "gpu/meta/gpu_hud_overlay.h"

#include <string.h>

#include "gpu/gpu.h"
#include "gpu/gpu_state.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/renderer/renderer.h"
#include "gpu/wide/ws_model.h"

namespace {

// Replaces the text of an 8-bit paletted HUD picture in VRAM while a squash ratio is in force. A
// picture upload arms the overlay if enough texels have text colours; an update then reads page
// and palette, sorts the texels into a mask, builds the overlay image from it and fills the masked
// texels from their surroundings. The start of a draw area only requests a restore, which the next
// draw carries out unless it is one of the two HUD sprites. The single static ov holds all of
// this, and its flags record what is in VRAM, so they must change together with the uploads.
constexpr int kRows = HUD_TEXT_ROWS, kCols = HUD_TEXT_COLS, kTexels = 2 * HUD_PAGE_W;
enum Mask : uint8_t { kNone = 0, kText = 1, kShadow = 2, kOutline = 3 };

struct Overlay {
    HudOverlayState s{};
    uint16_t page[HUD_PAGE_H][HUD_PAGE_W];
    uint16_t clut[256];
    uint8_t mask[kRows][kCols];
    uint16_t image[kRows][kCols], saved_image[kRows][kCols];
    uint16_t rows[kRows][HUD_PAGE_W], saved_rows[kRows][HUD_PAGE_W];
};
Overlay ov;

void reset_clut_position() {
    ov.s.clut_x = 0;
    ov.s.clut_y = 480;
}

// Defined after ov, so ov is already constructed when this sets the palette position at program
// start.
struct Init {
    Init() { reset_clut_position(); }
} init;

// A 1:1 ratio counts as off, since the text would then keep its shape without help.
bool squash_on() {
    int num, den;
    ws_squash_ratio(&num, &den);
    return ws_mode() == 1 && num != den;
}

void load_clut() {
    const int x = ov.s.clut_x & 0x3FF, y = ov.s.clut_y & 0x1FF;
    // A palette that runs past the right VRAM edge continues at x 0 of the same row: at x 800, 224
    // entries are read there and the other 32 from x 0.
    const int first = x + 256 <= 1024 ? 256 : 1024 - x;
    renderer_vram_transfer_out(x, y, first, 1, ov.clut);
    if (first < 256) renderer_vram_transfer_out(0, y, 256 - first, 1, ov.clut + first);
}

int texel(int row, int col) {
    // Two texels share a halfword, the even column in the low byte.
    const uint16_t h = ov.page[row][col >> 1];
    return col & 1 ? h >> 8 : h & 0xFF;
}

void set_texel(int row, int col, int v) {
    uint16_t& h = ov.page[row][col >> 1];
    h = col & 1 ? uint16_t((h & 0x00FF) | v << 8) : uint16_t((h & 0xFF00) | v);
}

bool text_colour(uint16_t c) {
    const int r = c & 31, g = (c >> 5) & 31, b = (c >> 10) & 31;
    // Red above green passes at once; equal red and green need blue no more than one step lower
    // and a sum above 12. So (5, 5, 4) is text with sum 14, while (4, 4, 4) is not with sum 12.
    return r > g || (r == g && b >= g - 1 && r + g + b > 12);
}

bool masked(int row, int col) {
    const int r = row - HUD_TEXT_ROW, c = col - HUD_TEXT_COL;
    // Positions outside the text rectangle count as unmasked, which is what ends the walks in
    // inpaint at its border.
    return r >= 0 && r < kRows && c >= 0 && c < kCols && ov.mask[r][c] != kNone;
}

void build_mask() {
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            ov.mask[r][c] = text_colour(ov.clut[texel(HUD_TEXT_ROW + r, HUD_TEXT_COL + c)]) ? kText : kNone;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            // Text within two texels in either direction makes an empty texel outline. Only kText
            // is looked for, so outlines written earlier in this pass do not spread further.
            if (ov.mask[r][c] != kNone) continue;
            bool near = false;
            for (int dr = -2; dr <= 2 && !near; ++dr)
                for (int dc = -2; dc <= 2 && !near; ++dc) {
                    const int rr = r + dr, cc = c + dc;
                    near = rr >= 0 && rr < kRows && cc >= 0 && cc < kCols && ov.mask[rr][cc] == kText;
                }
            if (near) ov.mask[r][c] = kOutline;
        }
    // An outline texel directly below and right of text becomes shadow, which build_image copies
    // from the page instead of leaving at zero.
    for (int r = 1; r < kRows; ++r)
        for (int c = 1; c < kCols; ++c)
            if (ov.mask[r][c] == kOutline && ov.mask[r - 1][c - 1] == kText) ov.mask[r][c] = kShadow;
    // In these three rows everything right of the last text texel is turned into shadow, so it
    // keeps its own colours in the image and is inpainted in the page. A row without text is left
    // alone.
    for (int r = 14; r <= 16; ++r) {
        int last = -1;
        for (int c = 0; c < kCols; ++c)
            if (ov.mask[r][c] == kText) last = c;
        if (last >= 0)
            for (int c = last + 1; c < kCols; ++c) ov.mask[r][c] = kShadow;
    }
}

void build_image() {
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            const uint8_t m = ov.mask[r][c];
            uint16_t v = 0;
            if (m == kText || m == kShadow) {
                v = ov.clut[texel(HUD_TEXT_ROW + r, HUD_TEXT_COL + c)];
                // A halfword of 0 is transparent to the GPU, so black text and shadow texels
                // become 0x8000 to stay visible. Outline and empty texels both remain 0 and differ
                // only in the mask.
                if (v == 0) v = 0x8000;
            }
            ov.image[r][c] = v;
        }
}

// Depends on the position alone, so ties in inpaint fall the same way each time the page is
// rebuilt.
bool hash_bit(int row, int col) {
    uint32_t h = uint32_t(row) * 0x85EBCA77u - uint32_t(col) * 0x61C8864Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return (((h >> 12) ^ h) & 1) != 0;
}

// Each masked texel takes the texel mirrored across the nearest mask edge.
void inpaint() {
    static const int kStep[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int row = HUD_TEXT_ROW; row < HUD_TEXT_ROW + kRows; ++row)
        for (int col = HUD_TEXT_COL; col < HUD_TEXT_COL + kCols; ++col) {
            if (!masked(row, col)) continue;
            int best = -1, best_n = 0, best_r = 0, best_c = 0;
            for (int d = 0; d < 4; ++d) {
                int n = 0, r = row, c = col;
                // Ends on the first unmasked texel, with n the number of steps taken. From column
                // 10 with 11 masked and 12 free, n is 2 and the source is column 13, the mirror of
                // 10 across the edge between 11 and 12.
                while (masked(r, c)) {
                    r += kStep[d][0];
                    c += kStep[d][1];
                    ++n;
                }
                const int sr = r + (n - 1) * kStep[d][0], sc = c + (n - 1) * kStep[d][1];
                // A source must lie on the page and be unmasked. Because masked texels are never
                // sources, filling the page in place cannot pick up a texel filled earlier. If all
                // four directions fail, the texel keeps its value.
                if (sr < 0 || sr >= HUD_PAGE_H || sc < 0 || sc >= kTexels || masked(sr, sc)) continue;
                // The shortest walk wins; on a tie the hash bit decides whether the later
                // direction replaces the earlier one, which mixes the sides instead of favouring
                // one.
                if (best < 0 || n < best_n || (n == best_n && hash_bit(row, col))) {
                    best = d;
                    best_n = n;
                    best_r = sr;
                    best_c = sc;
                }
            }
            if (best >= 0) set_texel(row, col, texel(best_r, best_c));
        }
}

// Halfwords still holding what was uploaded get their earlier value back.
template <int W>
void put_back(int x, int y, const uint16_t (*uploaded)[W], const uint16_t (*saved)[W]) {
    uint16_t area[kRows][W];
    renderer_vram_transfer_out(x, y, W, kRows, &area[0][0]);
    bool changed = false;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < W; ++c)
            if (area[r][c] == uploaded[r][c] && area[r][c] != saved[r][c]) {
                area[r][c] = saved[r][c];
                changed = true;
            }
    if (changed) renderer_vram_upload(x, y, W, kRows, &area[0][0]);
}

bool draw_area_touches() {
    const GpuState& g = gpu_state;
    const int x1 = g.area_x1, y1 = g.area_y1, x2 = g.area_x2, y2 = g.area_y2;
    // Corners outside VRAM are treated as touching, without working out what they would cover. The
    // corners are inclusive, unlike the width and height form in gpu_hud_overlay_touches.
    if (x2 > 1023 || y2 > 511 || x1 > 1023 || y1 > 511) return true;
    if (x1 < HUD_PAGE_X + HUD_PAGE_W && x2 >= HUD_PAGE_X && y1 < HUD_PAGE_H) return true;
    return x1 <= HUD_OVERLAY_X + kCols - 1 && x2 >= HUD_OVERLAY_X && y1 <= kRows - 1;
}

}  // namespace

extern "C" {

// These pointers lead into the static overlay, so the next update changes what they show.
const HudOverlayState* gpu_hud_overlay_state(void) { return &ov.s; }
const uint8_t* gpu_hud_overlay_mask(void) { return &ov.mask[0][0]; }
const uint16_t* gpu_hud_overlay_image(void) { return &ov.image[0][0]; }
const uint16_t* gpu_hud_overlay_rows(void) { return &ov.rows[0][0]; }

int gpu_hud_text_colour(uint16_t colour) { return text_colour(colour) ? 1 : 0; }

void gpu_hud_text_overlay_picture_uploaded(void) {
    // The new picture has replaced the inpainted rows. Were the flag left set, the update would
    // copy the old saved rows over the new page.
    ov.s.rows_up = 0;
    load_clut();
    const uint16_t* vram = gpu_vram();
    int count = 0;
    for (int r = HUD_TEXT_ROW; r < HUD_TEXT_ROW + kRows; ++r)
        for (int c = HUD_TEXT_COL; c < HUD_TEXT_COL + kCols; ++c) {
            const uint16_t h = vram[r * 1024 + HUD_PAGE_X + (c >> 1)];
            count += text_colour(ov.clut[c & 1 ? h >> 8 : h & 0xFF]);
        }
    // Arming depends on how many texels of the text rectangle have a text colour under the current
    // palette.
    ov.s.armed = count >= HUD_TEXT_COUNT ? 1 : 0;
    gpu_hud_text_overlay_update();
}

void gpu_hud_text_overlay_update(void) {
    if (!ov.s.armed || !squash_on()) {
        gpu_hud_text_overlay_restore();
        return;
    }
    // Saved only while the overlay is down; otherwise our own image would be saved as the earlier
    // contents and a restore could not remove it.
    if (!ov.s.overlay_up) renderer_vram_transfer_out(HUD_OVERLAY_X, HUD_OVERLAY_Y, kCols, kRows, &ov.saved_image[0][0]);
    renderer_vram_transfer_out(HUD_PAGE_X, 0, HUD_PAGE_W, HUD_PAGE_H, &ov.page[0][0]);
    // With our rows still up the page shows them: work from the game's own rows.
    if (ov.s.rows_up)
        memcpy(&ov.page[HUD_TEXT_ROW][0], ov.saved_rows, sizeof ov.saved_rows);
    else
        memcpy(ov.saved_rows, &ov.page[HUD_TEXT_ROW][0], sizeof ov.saved_rows);
    load_clut();
    build_mask();
    build_image();
    renderer_vram_upload(HUD_OVERLAY_X, HUD_OVERLAY_Y, kCols, kRows, &ov.image[0][0]);
    // Runs after build_image, which needs the original text texels that this overwrites in
    // ov.page.
    inpaint();
    memcpy(ov.rows, &ov.page[HUD_TEXT_ROW][0], sizeof ov.rows);
    renderer_vram_upload(HUD_PAGE_X, HUD_TEXT_ROW, HUD_PAGE_W, kRows, &ov.rows[0][0]);
    ov.s.overlay_up = ov.s.rows_up = ov.s.saved = 1;
}

// Clears the flags at the end, so a repeated call writes nothing.
void gpu_hud_text_overlay_restore(void) {
    if (ov.s.overlay_up && ov.s.saved) put_back<kCols>(HUD_OVERLAY_X, HUD_OVERLAY_Y, ov.image, ov.saved_image);
    if (ov.s.rows_up) put_back<HUD_PAGE_W>(HUD_PAGE_X, HUD_TEXT_ROW, ov.rows, ov.saved_rows);
    ov.s.overlay_up = ov.s.rows_up = ov.s.saved = 0;
}

// Returns 0 after taking the overlay down and disarming it, else the top of the drawing area,
// which may itself be 0.
int gpu_hud_text_overlay_check_draw_area(void) {
    if (draw_area_touches()) {
        gpu_hud_text_overlay_restore();
        ov.s.armed = 0;
        return 0;
    }
    return gpu_state.area_y1;
}

int gpu_hud_overlay_touches(int x, int y, int w, int h) {
    // Right and bottom edges are exclusive here. A rectangle reaching past VRAM counts as touching
    // wherever it would wrap to.
    return x + w > 1024 || y + h > 512 || (x < HUD_PAGE_X + HUD_PAGE_W && x + w > HUD_PAGE_X && y < HUD_PAGE_H) ||
           (x < HUD_OVERLAY_X + kCols && x + w > HUD_OVERLAY_X && y < kRows);
}

// Without disarm the overlay only comes down, and the next update may put it up again; with disarm
// it stays down until a picture upload arms it.
void gpu_hud_text_overlay_touch(int x, int y, int w, int h, int disarm) {
    if (!gpu_hud_overlay_touches(x, y, w, h)) return;
    gpu_hud_text_overlay_restore();
    if (disarm) ov.s.armed = 0;
}

void gpu_hud_overlay_set_clut(int x, int y) {
    ov.s.clut_x = x;
    ov.s.clut_y = y;
}

void gpu_hud_overlay_note_draw_area_start(void) {
    ov.s.parts_seen = 0;
    // The restore waits for the first draw, because a HUD sprite coming first cancels it and keeps
    // the overlay up.
    ov.s.restore_pending = 1;
}

void gpu_hud_overlay_first_draw(void) {
    if (!ov.s.restore_pending) return;
    ov.s.restore_pending = 0;
    gpu_hud_text_overlay_restore();
}

int gpu_hud_overlay_sprite(int x, int y, int w, int h, int clut_x, int clut_y) {
    const GpuState& g = gpu_state;
    int part = 0;
    // The picture is drawn as two sprites, 256 and 64 wide, from pages 5 and 7; at 8 bits 256
    // texels span two page steps. The palette limit of 768 keeps its 256 entries within one VRAM
    // row.
    if (g.tex_depth == 1 && g.texpage_y == 0 && clut_x <= 768 && y == 0 && h == 240) {
        if (x == 0 && w == 256 && g.texpage_x == 5) part = 1;
        if (x == 256 && w == 64 && g.texpage_x == 7) part = 2;
    }
    if (!part) {
        if (ov.s.restore_pending) {
            ov.s.restore_pending = 0;
            gpu_hud_text_overlay_restore();
        }
        return 0;
    }
    ov.s.restore_pending = 0;
    gpu_hud_overlay_set_clut(clut_x, clut_y);
    // The palette position has to be set before this, since the update loads its colours from
    // there. An unarmed overlay stays down, and the sprite is then reported as no part.
    if (!ov.s.overlay_up) gpu_hud_text_overlay_update();
    if (!ov.s.overlay_up) return 0;
    if (squash_on()) gpu_capture_mark_squeezed();
    return part;
}

int gpu_hud_overlay_part_drawn(int part) {
    const int bit = part == 2 ? 2 : 1;
    // A part seen twice starts the pair again: parts 1, 1, 2 give 0, 0, 1, and the order of the
    // two does not matter.
    ov.s.parts_seen = ov.s.parts_seen & bit ? bit : ov.s.parts_seen | bit;
    if (ov.s.parts_seen != 3) return 0;
    ov.s.parts_seen = 0;
    return 1;
}

// Drops the state without writing to VRAM, so nothing uploaded is given back.
void gpu_hud_overlay_forget(void) {
    ov.s = HudOverlayState{};
    reset_clut_position();
}

}  // extern "C"
