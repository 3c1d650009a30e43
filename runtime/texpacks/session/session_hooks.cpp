// The GPU's hooks: uploads hashed from a copy of their texels, writes and copies cutting
// the tracking, textured draws offered to the tree pack while dumping is on.
#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "texpacks/session/session_state.h"
#include "texpacks/tree_tracking.h"
#include "texpacks/upload_tracking.h"

using texpack::current_session;
using texpack::Session;

namespace {

// Borrowed from whoever calls texpack_set_vram and not freed here; null until then.
uint16_t* vram = nullptr;

constexpr uint32_t kWidth = TEXPACK_VRAM_WIDTH, kHeight = TEXPACK_VRAM_HEIGHT;

// The conversion to unsigned lets negative coordinates wrap as well: with a width that is a power
// of two, -1 becomes the last column.
uint32_t wrap_x(int x) { return uint32_t(x) % kWidth; }
uint32_t wrap_y(int y) { return uint32_t(y) % kHeight; }

bool fits(int w, int h) { return w >= 1 && w <= int(kWidth) && h >= 1 && h <= int(kHeight); }

void reset(Session& s) {
    // Any begun copy is forgotten along with the tracking, so a copy end that arrives later
    // commits nothing.
    s.copy_pending = false;
    texpack_hashes_pack_reset_tracking(s.hashes);
    texpack_tree_reset_tracking(s.tree);
}

void upload(Session& s, int x, int y, int w, int h) {
    // An upload over the whole VRAM is not tracked as a picture; it replaces everything, so all
    // tracking is dropped.
    if (w == int(kWidth) && h == int(kHeight)) return reset(s);
    // Kept between uploads: most are small and alike, so the copy rarely allocates.
    static std::vector<uint16_t> texels;
    try {
        // Without the copy this upload could not be hashed, and the old tracking would describe
        // texels that are gone, so a failed allocation resets.
        texels.resize(size_t(w) * h);
    } catch (const std::bad_alloc&) {
        return reset(s);
    }
    // Each row in at most two runs: up to the right edge, then from column 0.
    const uint32_t x0 = wrap_x(x), first = std::min<uint32_t>(uint32_t(w), kWidth - x0);
    // In a VRAM 1024 texels wide, a 64-wide upload at x 1000 copies 24 texels from column 1000 and
    // 40 from column 0. Without a wrap the second run is empty. Rows wrap from the bottom to the
    // top through wrap_y.
    for (int i = 0; i < h; ++i) {
        const uint16_t* row = vram + size_t(wrap_y(y + i)) * kWidth;
        uint16_t* out = texels.data() + size_t(i) * w;
        std::memcpy(out, row + x0, first * sizeof *row);
        std::memcpy(out + first, row, (uint32_t(w) - first) * sizeof *row);
    }
    uint32_t hash = 0;
    // The Hashes.ini side gets the unwrapped copy, the tree side the VRAM itself, so this must run
    // while the uploaded texels are in place.
    texpack_track_upload(s.hashes, wrap_x(x), wrap_y(y), w, h, texels.data(), size_t(w) * h, &hash);
    texpack_tree_track_upload(s.tree, wrap_x(x), wrap_y(y), w, h, vram, TEXPACK_VRAM_TEXELS);
}

// u mapped through the texture window's mask and offset (in units of 8 texels).
int window_map(int u, int mask, int offset) { return (u & ~(mask * 8)) | ((offset & mask) * 8); }

// Every coordinate is mapped, because the ends alone do not give the range. With mask 1 and offset
// 0, 6 to 9 map to 6, 7, 0, 1: the range is 0 to 7, although the ends map to 6 and 1.
void window_range(int from, int to, int mask, int offset, uint8_t* lo, uint8_t* hi) {
    int least = 255, most = 0;
    for (int u = from; u <= to; ++u) {
        const int m = window_map(u, mask, offset);
        least = m < least ? m : least;
        most = m > most ? m : most;
    }
    *lo = uint8_t(least);
    *hi = uint8_t(most);
}

}  // namespace

bool texpack::texpage_record(int texpage, int palette_x, int palette_y, const int* bounds, uint32_t window,
                             uint16_t* vram, texpack_texpage_draw* d) {
    // Bits 7 and 8 hold the depth; the value 3 is refused.
    const int depth = (texpage >> 7) & 3;
    if (!vram || !bounds || depth == 3) return false;
    const int u0 = bounds[0], v0 = bounds[1], u1 = bounds[2], v1 = bounds[3];
    // The bounds are inclusive texel coordinates within a 256 x 256 page. On every refusal the
    // caller's record is left unwritten.
    if (u0 < 0 || v0 < 0 || u1 > 255 || v1 > 255 || u0 > u1 || v0 > v1) return false;
    // For texpage 0x9A the low four bits are 10, giving x 640; bit 4 is set, giving y 256; the
    // depth is 1.
    d->page_x = uint16_t((texpage & 0xF) * 64);
    d->page_y = uint16_t(((texpage >> 4) & 1) * 256);
    d->mode = uint8_t(depth);
    // The window packs four 5-bit fields from bit 0 up: u mask, v mask, u offset, v offset.
    window_range(u0, u1, window & 0x1F, (window >> 10) & 0x1F, &d->first_u, &d->last_u);
    window_range(v0, v1, (window >> 5) & 0x1F, (window >> 15) & 0x1F, &d->first_v, &d->last_v);
    d->clut_x = uint16_t(palette_x);
    d->clut_y = uint16_t(palette_y);
    d->vram = vram;
    d->vram_texels = TEXPACK_VRAM_TEXELS;
    return true;
}

namespace {

void texpage_draw(Session& s, int texpage, int palette_x, int palette_y, const int* bounds, uint32_t window,
                  int semi) {
    texpack_texpage_draw draw;
    if (!texpack::texpage_record(texpage, palette_x, palette_y, bounds, window, vram, &draw)) return;
    ++s.counters.draw_queries;
    if (!s.dumping || s.dump_error) return;
    char error[texpack::kMessageSize] = "";
    // The first failed dump sets dump_error and keeps its message; later draws of this session
    // then return before they reach the tree.
    if (texpack_tree_note_texpage_draw(s.tree, &draw, semi, error, sizeof error) < 0) {
        s.dump_error = true;
        s.last_error = error;
    }
}

// Runs a hook with a session; a failure inside forgets the tracking, which can no
// longer be trusted.
template <typename Hook>
void with_session(Hook&& hook) {
    Session* s = current_session();
    if (!s) return;
    try {
        hook(*s);
    } catch (...) {
        // The reset can throw as well. Swallowing that keeps exceptions from leaving the C hooks.
        try {
            reset(*s);
        } catch (...) {
        }
    }
}

}  // namespace

uint16_t* texpack::session_vram() { return vram; }

extern "C" {

void texpack_set_vram(uint16_t* texels) {
    vram = texels;
    // What was tracked belongs to the previous buffer, so it is forgotten once the pointer has
    // changed.
    texpack_reset_tracking();
}

int texpack_upload_hook_active(void) {
    const Session* s = current_session();
    return s && (s->replacements || s->dumping);
}

int texpack_dumping_enabled(void) {
    const Session* s = current_session();
    return s && s->dumping;
}

void texpack_reset_tracking(void) {
    with_session([](Session& s) { reset(s); });
}

void texpack_note_vram_upload(int x, int y, int w, int h) {
    if (!vram || !fits(w, h)) return;
    with_session([&](Session& s) { upload(s, x, y, w, h); });
}

void texpack_note_vram_write(int x, int y, int w, int h) {
    if (w < 1 || h < 1) return;
    with_session([&](Session& s) {
        // A write larger than the VRAM in either direction cannot be cut out as a rectangle, so
        // everything is forgotten.
        if (w > int(kWidth) || h > int(kHeight)) return reset(s);
        texpack_track_vram_write(s.hashes, wrap_x(x), wrap_y(y), w, h);
        texpack_tree_note_vram_write(s.tree, wrap_x(x), wrap_y(y), w, h);
    });
}

void texpack_note_vram_copy_begin(int sx, int sy, int dx, int dy, int w, int h) {
    if (!vram) return;
    with_session([&](Session& s) {
        // A copy whose end never came is dropped before the new one begins.
        s.copy_pending = false;
        if (!fits(w, h)) return reset(s);
        texpack_track_vram_write(s.hashes, wrap_x(dx), wrap_y(dy), w, h);
        // The tree either takes the copy, to be committed at the end hook, or the destination is
        // cut like a plain write. Begin must come before the texels move and end after, since each
        // hands over the VRAM as it is then.
        if (texpack_tree_begin_copy(s.tree, wrap_x(sx), wrap_y(sy), wrap_x(dx), wrap_y(dy), w, h, vram,
                                    TEXPACK_VRAM_TEXELS) == 1)
            s.copy_pending = true;
        else
            texpack_tree_note_vram_write(s.tree, wrap_x(dx), wrap_y(dy), w, h);
    });
}

void texpack_note_vram_copy_end(void) {
    with_session([](Session& s) {
        if (!s.copy_pending) return;
        s.copy_pending = false;
        texpack_tree_commit_copies(s.tree, vram, TEXPACK_VRAM_TEXELS);
    });
}

void texpack_note_texpage_draw(int texpage, int palette_x, int palette_y, const int uv_rect[4],
                               uint32_t texture_window, int semi) {
    with_session([&](Session& s) {
        if (!s.dumping || s.dump_error) return;
        texpage_draw(s, texpage, palette_x, palette_y, uv_rect, texture_window, semi);
    });
}

}  // extern "C"
