// The sector-edge routine's pass: each polygon's packets marked with the screen band of its
// sector's portal, outcodes derived again past the far plane, facing flags mended for
// precise geometry, and the game's span records adjusted.
#include "game/far/edge_pass.h"

#include <algorithm>

#include "game/far/far_internal.h"
#include "game/far/far_rendering.h"
#include "game/far/level_fixes.h"
#include "game/far/view_runtime.h"
#include "game/far/vista.h"

namespace vantorque::far_rendering {
namespace {

// Works beside the game's sector-edge routine as the guest runs it. At the routine's entry
// sector_edges_begin closes the range left from the sector before, resets the shared pass and
// loads it with the screen limits the portal walk holds for the new sector. At the outcode site a
// polygon first closes the range of the one before and may then open its own at t9, so marking
// runs one polygon late and close_packet_band has to end the last range. The span sites rewrite
// words in guest memory and leave the pass alone.
constexpr uint32_t kClipLeft = 0x1F80004Cu, kClipRight = 0x1F800050u, kBlockWord = 0x1F800054u;
constexpr uint32_t kLevel = 0x80071354u, kLoadedLevel = 0x80071518u;
// As the pair (lo, hi) these mean no band, since lo is above hi. Crossed over, lo = kOpenHi or hi
// = kOpenLo opens one side of a band: -0x100000 and 0x100000 lie beyond any 16-bit screen
// position.
constexpr int32_t kOpenLo = 0x100000, kOpenHi = int32_t(0xFFF00000u);
enum Reg { kAt = 1, kA0 = 4, kA1 = 5, kA2 = 6, kA3 = 7, kT0 = 8, kT4 = 12, kS1 = 17, kS7 = 23, kT8 = 24, kT9 = 25, kFp = 30 };

struct EdgePass {
    // Start address of the packets still to be marked; 0 when no range is open. lo and hi belong
    // to that range, so they may change only after it is closed.
    uint32_t pending = 0;
    int32_t lo = kOpenLo, hi = kOpenHi;
    bool edge_mode = false, outside = false;
    int32_t left = 0, right = kFullWidth;
    uint32_t special = 0;
};
// The guest's thread alone keeps it, between the locked steps.
EdgePass& pass() {
    static EdgePass p;
    return p;
}

int32_t screen_x(uint32_t word) { return int16_t(word & 0xFFFF); }
int32_t screen_y(uint32_t word) { return int16_t(word >> 16); }

// The four vertices' screen words.
void screen_words(const cpu_state* ctx, uint32_t out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = ctx->read32(ctx->r[kT0 + i] + 4);
}

void mark(uint32_t start, uint32_t end) {
    const EdgePass& p = pass();
    if (p.lo > p.hi)
        view::runtime().mark_range(start, end);
    else
        view::runtime().mark_range_band(start, end, p.lo, p.hi);
}

// One of the four polygons of the one block the game draws without a band.
enum class Known { kNo, kBandless, kSkip };
Known known_polygon(const cpu_state* ctx, const screens::Memory& m) {
    static const uint32_t polygons[4][2] = {{0x2609911Cu, 0x26C9D200u},
                                            {0x2789F12Cu, 0x26498200u},
                                            {0x284A2124u, 0x27C9E200u},
                                            {0x290A511Cu, 0x288A1200u}};
    for (uint32_t i = 0; i < 4; ++i) {
        if (ctx->r[kA2] != polygons[i][0] || ctx->r[kA3] != polygons[i][1]) continue;
        // The address bound leaves 0x760 bytes below 0x80200000, and 483583 is 0x760 << 8 | 0xFF,
        // the same header form fix_edge_winding tests. a0 must also stand at the polygon's own
        // place in the block, so an equal pair of words elsewhere does not match.
        const uint32_t l = m.read32(kBlockWord);
        if (!aligned_ram(l) || l > 0x801FF8A0u || ctx->r[kA0] != l + 8 * i + 1476 || m.read32(l) != 483583 ||
            m.read32(l + 4) != 232)
            return Known::kNo;
        return m.read8(kPlayerSector) == 229 ? Known::kSkip : Known::kBandless;
    }
    return Known::kNo;
}

void note_edge_polygon(const cpu_state* ctx, const screens::Memory& m) {
    EdgePass& p = pass();
    const uint32_t t9 = ctx->r[kT9];
    // The packets between pending and t9 came from the polygon before, so they are marked with its
    // lo and hi before this polygon replaces them.
    if (p.pending && p.pending < t9) mark(p.pending, t9);
    p.pending = 0;
    // A nonzero at is a rejected polygon. Returning with pending at 0 leaves what follows unmarked
    // until the next polygon opens a range.
    if (!p.edge_mode || ctx->r[kAt] != 0) return;
    const uint32_t a0 = ctx->r[kA0];
    if (p.special) {
        // Unsigned, so an a0 below the block wraps to a huge offset and fails both ranges. The
        // entries passed over lie 8 bytes apart: 1180, 1188 and so on to 1652, then 2468 to 2556.
        const uint32_t o = a0 - p.special;
        if (o % 8 == 4 && ((o >= 1180 && o <= 1652) || (o >= 2468 && o <= 2556))) return;
    }
    const Known known = known_polygon(ctx, m);
    if (known == Known::kSkip) return;
    if (!p.outside) {
        uint32_t s[4];
        screen_words(ctx, s);
        bool left_of = true, right_of = true;
        for (uint32_t w : s) left_of = left_of && screen_x(w) < p.left, right_of = right_of && screen_x(w) > p.right;
        // A polygon wholly to one side of the limits falls through to the mark without a band.
        // With limits 100 and 200, corners at x 90 to 120 get the band 100..200, while corners all
        // below 100 get the plain mark.
        if (!left_of && !right_of) {
            p.lo = p.left <= 0 ? kOpenHi : p.left;
            p.hi = p.right >= kFullWidth ? kOpenLo : p.right;
            // With both sides open there is nothing to limit, so no range is opened at all, not
            // even a plain one.
            if ((p.left <= 0 && p.right >= kFullWidth) || known == Known::kBandless) return;
            p.pending = t9;
            return;
        }
    }
    p.lo = kOpenLo, p.hi = kOpenHi;
    p.pending = t9;
}

// ANDs the corners' outcodes, so a nonzero result means all four share a side. Only corners with
// bit 31 set get a new code; the others keep the game's.
uint32_t far_outcode(const cpu_state* ctx, int32_t lo, int32_t hi) {
    uint32_t s[4], at = 0xFFFFFFFFu;
    screen_words(ctx, s);
    for (int i = 0; i < 4; ++i) {
        const uint32_t c = ctx->r[kT4 + i];
        // Masking one corner is enough to keep the whole AND within the low six bits.
        uint32_t code = i == 3 ? c & 0x3F : c;
        if (int32_t(c) < 0) {
            const int32_t x = screen_x(s[i]), y = screen_y(s[i]);
            // 0x3F is neutral in the AND, so such a corner leaves the decision to the others. If
            // all four are like this the result stays 0x3F and the polygon remains rejected.
            if (x > -224 && x < 544)
                code = 0x3F;
            else if ((c & 0x7FFF0000u) <= 0x100000u)
                code = 1;
            else
                code = (y < 0 ? 16u : 0u) | (y > 240 ? 32u : 0u) | (x < lo ? 4u : 0u) | (x > hi ? 8u : 0u);
        }
        at &= code;
    }
    return at;
}

// Screen signed area terms of the quad e f g h (the game's winding).
bool back_facing(int64_t v, bool flipped) { return (flipped ? -v : v) < 0; }

// Flips bit 0x200 of a3, the facing flag, in two cases: the polygon belongs to a known block whose
// contents match, or its screen shape faces back across one diagonal and front across the other.
// The second test sees the flag as the first left it.
void fix_edge_winding(cpu_state* ctx, const screens::Memory& m) {
    uint32_t& a3 = ctx->r[kA3];
    if (ctx->r[kAt] != 0 || ctx->r[kS7] != 0 || !view::runtime().geometry_correction() || shadow_pass() ||
        (ctx->r[kFp] & 1) || (a3 & 0x800))
        return;
    if (const FacingBlock* b = facing_block(ctx->r[kA2], a3)) {
        const uint32_t l = m.read32(kBlockWord);
        // The header and check words are compared because a2 and a3 alone do not prove which block
        // is loaded.
        if ((l & 3) == 0 && in_ram(l, b->size) && m.read32(l) == (b->size << 8 | 0xFF) && m.read32(l + 4) == b->second &&
            std::all_of(b->checks, b->checks + b->check_count,
                        [&](const FacingCheck& c) { return m.read32(l + c.offset) == c.value; }))
            a3 ^= 0x200;
    }
    for (int i = 0; i < 4; ++i)
        if (ctx->r[kT4 + i] & 0x80000001u) return;
    if (a3 & 0x800) return;
    uint32_t s[4];
    screen_words(ctx, s);
    // Differences of 16-bit positions reach 65535 and their products pass 32 bits, hence the
    // 64-bit terms.
    const int64_t xe = screen_x(s[0]), ye = screen_y(s[0]), xf = screen_x(s[1]), yf = screen_y(s[1]),
                  xg = screen_x(s[2]), yg = screen_y(s[2]), xh = screen_x(s[3]), yh = screen_y(s[3]);
    const bool flipped = a3 & 0x200;
    // w is the triangle e f g and a the triangle e g h, the two halves across the diagonal e-g.
    // Bit 0x400 wants both to face back, 0x100 looks at a alone, and otherwise w decides.
    const int64_t w = (yg - yf) * (xe - xf) - (xg - xf) * (ye - yf);
    const int64_t a = (yh - yg) * (xe - xg) - (ye - yg) * (xh - xg);
    const bool back = (a3 & 0x400)   ? back_facing(w, flipped) && back_facing(a, flipped)
                      : (a3 & 0x100) ? back_facing(a, flipped)
                                     : back_facing(w, flipped);
    if (!back) return;
    // o and b are the halves across the other diagonal, f-h. With e (0,0), f (6,4), g (10,10), h
    // (10,0) and the three flag bits clear, w is -20 and faces back, but o and b are both 40, so
    // the flag flips.
    const int64_t o = (xe - xf) * (yh - yf) - (xh - xf) * (ye - yf);
    const int64_t b = (xh - xf) * (yg - yf) - (xg - xf) * (yh - yf);
    if ((flipped ? -o : o) > 0 || (flipped ? -b : b) > 0) a3 ^= 0x200;
}

void outcode_site(cpu_state* ctx) {
    const screens::Memory m = screens::memory(ctx);
    bool negative = false;
    for (int i = 0; i < 4; ++i) negative = negative || int32_t(ctx->r[kT4 + i]) < 0;
    // Only a rejection is looked at again, and only when a corner has bit 31 set. at must be
    // settled first because both calls below read it, and the polygon is noted before the winding
    // step because known_polygon compares a3 whole, facing flag included.
    if (ctx->r[kAt] != 0 && negative)
        ctx->r[kAt] = far_outcode(ctx, int32_t(m.read32(kClipLeft)), int32_t(m.read32(kClipRight)));
    note_edge_polygon(ctx, m);
    fix_edge_winding(ctx, m);
}

// t1 and t3 each pack three 10-bit fields. Eight times the sum of two fields is sixteen times
// their midpoint: 100 and 104 give 1632. The first word is that less at, while the other two are
// v0 and v1 less theirs, cut to 16 bits so a negative low half cannot spill into the high one.
void span_start_site(cpu_state* ctx) {
    const uint32_t t1 = ctx->r[9], t3 = ctx->r[11], a1 = ctx->r[kA1];
    const auto field = [](uint32_t v, int at) { return (v >> at) & 0x3FF; };
    ctx->write32(a1, 8 * (field(t1, 20) + field(t3, 20)) - ctx->r[kAt]);
    const uint32_t low = (ctx->r[2] - 8 * (field(t1, 10) + field(t3, 10))) & 0xFFFF;
    const uint32_t high = (ctx->r[3] - 8 * (field(t1, 0) + field(t3, 0))) & 0xFFFF;
    ctx->write32(a1 + 4, high << 16 | low);
}

}  // namespace

// Rewrites the low halves of the words at t9 + 12, 24, 36 and 48 as c plus an offset, keeping the
// high halves; an offset of 0 leaves its word alone. For kind 0 and c = 0x2040 the last three
// become 0x2050, 0x3040 and 0x3050.
void extend_span_depths(cpu_state* ctx, int kind) {
    static const uint32_t added[3][4] = {{0, 16, 4096, 4112}, {0, 0, 4112, 4127}, {0, 4112, 0, 7952}};
    const uint32_t b = (ctx->r[kA2] & 0xFFC) * 2 + ctx->r[kT8];
    const uint32_t c = ctx->read16(b), d = ctx->read16(b + 4);
    // Both bytes of c are at most 0xE0, so offsets of up to 0x1F in either byte cannot carry: 0xE0
    // + 0x1F is 0xFF.
    if (d != c + 31 || (c & 0xFF) > 224 || c > 57599) return;
    const uint32_t t9 = ctx->r[kT9];
    for (int i = 0; i < 4; ++i) {
        if (!added[kind][i]) continue;
        const uint32_t at = t9 + 12 * uint32_t(i + 1);
        ctx->write32(at, (ctx->read32(at) & 0xFFFF0000u) | ((c + added[kind][i]) & 0xFFFF));
    }
}

// Must run before clear_edge_pass, which would throw the open range away unmarked.
void close_packet_band(uint32_t cursor) {
    EdgePass& p = pass();
    if (p.pending && p.pending < cursor) mark(p.pending, cursor);
    p.pending = 0;
}

void clear_edge_pass() { pass() = EdgePass{}; }

bool& in_extra_call() {
    thread_local bool calling = false;
    return calling;
}

// sector_edges_begin comes first so that the extra edges, which run the routine again from here,
// find the pass already set for this sector. They come last so that they also draw with the
// widened limits at a1.
void sector_edges_hook(cpu_state* ctx, uint32_t) {
    if (!ctx || !ctx->read32 || !ctx->write32 || !ctx->read8 || !ctx->write8 || in_extra_call()) return;
    if (shadow_pass()) {
        std::lock_guard<std::mutex> hold(lock());
        abort_in_shadow(screens::memory(ctx));
        return;
    }
    sector_edges_begin(ctx);
    const screens::Memory m = screens::memory(ctx);
    const uint32_t a0 = ctx->r[kA0], a1 = ctx->r[kA1];
    fix_signature_block(m, a0);
    fix_level_edges(m, a0);
    widen_fog_bands(m, a0);
    if (view::runtime().geometry_correction() && in_ram(a1, 20)) {
        // Only limits lying exactly on the screen's edge move out by 8; a limit inside the screen
        // stays. sector_edges_begin widens its own left and right the same way.
        if (ctx->read32(a1 + 12) == 0) ctx->write32(a1 + 12, uint32_t(-8));
        if (ctx->read32(a1 + 16) == uint32_t(kFullWidth)) ctx->write32(a1 + 16, kFullWidth + 8);
    }
    add_level_edges(ctx);
    add_gap_edge(ctx);
}

bool is_sector_entry(const screens::Memory& m, uint32_t a) {
    // The list's end is read from guest memory, so it is checked for alignment and range as well
    // as the entry.
    const uint32_t end = m.read32(kListEnd);
    return (a & 7) == 0 && a >= kListStart && a < end && (end & 7) == 0 && in_ram(end, 0);
}

void sector_edges_begin(cpu_state* ctx) {
    const screens::Memory m = screens::memory(ctx);
    const uint32_t cursor = m.read32(kPacketCursor);
    // The order matters: the old range needs the old limits, and the reset must happen even when a
    // return below leaves edge_mode off for this sector.
    close_packet_band(cursor);
    clear_edge_pass();
    std::lock_guard<std::mutex> hold(lock());
    State& s = state();
    drop_cache_from(cursor);
    vista_raise(ctx, m);
    const uint32_t s1 = ctx->r[kS1], a0 = ctx->r[kA0];
    if (!s.frame.active || !s.frame.portal_reach || !walk_usable(s.walk) || !is_sector_entry(m, s1)) return;
    // Entries from old_end up to new_end are those the swap record covers; they get no band.
    if (s.swap.count > 0 && s1 >= s.swap.old_end && s1 < s.swap.new_end) return;
    const uint32_t d = m.read8(s1 + 4);
    if (d != kNone && int(d) == s.swap.neighbour) return;
    if (d == 130 && m.read8(kLoadedLevel) == 14 && holds(m, a0, {{0, 27649}, {4, 16}, {1140, 0x07C20368u}})) return;
    EdgePass& p = pass();
    // A sector the walk did not set has no limits, so its polygons get the plain mark. An entry
    // with sector kNone is not outside: it takes the full width, and its polygons are mostly left
    // unmarked.
    p.outside = d != kNone && !s.walk.set[d];
    p.edge_mode = true;
    const bool known = d != kNone && s.walk.set[d];
    p.left = known ? s.walk.left[d] : 0;
    p.right = known ? s.walk.right[d] : kFullWidth;
    if (p.left == 0) p.left = -8;
    if (p.right == kFullWidth) p.right = kFullWidth + 8;
    if (!p.outside && d == 152 && m.read8(kLevel) == 5 &&
        holds(m, a0, {{0, 688383}, {4, 296}, {1172, 8564}, {2552, 0x1C08D300u}}))
        p.special = a0;
}

bool run_edge_site(cpu_state* ctx, uint32_t pc, uint32_t word) {
    const struct {
        uint32_t pc, word;
        int kind;  // -2 outcode, -1 span start, 0..2 span depths
    } sites[] = {{0x80046C18u, 0x3021003Fu, -2},
                 {0x8004791Cu, 0xACAD0004u, -1},
                 {0x80047AD0u, 0xAF290030u, 0},
                 {0x80047B90u, 0xAF290030u, 1},
                 {0x80047D18u, 0xAF290030u, 2}};
    const auto* site = std::find_if(std::begin(sites), std::end(sites), [&](const auto& r) { return r.pc == pc; });
    if (site == std::end(sites)) return false;
    // The address is one of ours but the guest has other code there, so nothing runs; true still
    // tells the caller to look no further.
    if (site->word != word) return true;
    {
        std::lock_guard<std::mutex> hold(lock());
        abort_in_shadow(screens::memory(ctx));
    }
    if (shadow_pass()) return true;
    if (site->kind == -2)
        outcode_site(ctx);
    else if (site->kind == -1)
        span_start_site(ctx);
    else
        extend_span_depths(ctx, site->kind);
    return true;
}

}  // namespace vantorque::far_rendering
