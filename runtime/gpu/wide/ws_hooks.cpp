// The widescreen site hooks: widened compares, coordinates, angles and the list forms.
#include "gpu/wide/ws_hooks.h"
#include <climits>
#include <cmath>
#include "gpu/wide/gpu_enhance.h"
#include "gpu/wide/ws_internal.h"
#include "gpu/wide/ws_site_records.h"

namespace {

// Recomputes the results of the game's screen-edge compares, coordinates and view angles so that
// they suit a picture wider on both sides. Most functions read the current margin at each call and
// hand back the plain result when it is not positive. The site forms first look up the
// instruction's address and word in ws_sites and report 0 if it is not listed, leaving the
// caller's own result in force. The angle counters are the only state kept here.
constexpr double kTau = 6.283185307179586;

struct AngleCounters {
    uint64_t calls = 0, identity = 0;
    int32_t max_vanilla = 0, max_widened = 0;
} angle_counters;

int32_t sx16(uint32_t v) { return int16_t(v & 0xFFFFu); }

// (value +- divisor/2) / divisor with the sign of the value: halves away from zero.
int64_t div_half_away(int64_t value, int64_t divisor) {
    return value >= 0 ? (value + divisor / 2) / divisor : (value - divisor / 2) / divisor;
}

int32_t clamp_int(int64_t v) { return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : int32_t(v)); }

}  // namespace

extern "C" {

int ws_normalised(int pixels) {
    const int h = ws_half_width();
    // Rounds to the nearest: 53 pixels on a half width of 256 become (8480 + 128) / 256 = 33.
    return h == 160 ? pixels : (pixels * 160 + h / 2) / h;
}

int ws_x_below_right_edge(int32_t x, int32_t edge) { return x < edge + ws_margin(); }

int ws_x_below_left_edge(int32_t x, int32_t edge) {
    const int m = ws_margin();
    // The edge is a 16-bit value and may arrive with its upper half clear, so 0xFFF0 has to be
    // read as -16.
    const int32_t e = sx16(uint32_t(edge));
    return m > 0 ? x < e - m : x < e;
}

int ws_x_at_least_left(int32_t x) {
    const int m = ws_margin();
    return m > 0 ? x >= -m : x >= 0;
}

int ws_x_left_of_left(int32_t x) {
    const int m = ws_margin();
    return m > 0 ? x < -m : x < 0;
}

int ws_packed_x_left_of(int32_t x) {
    const int m = ws_margin();
    // The coordinate sits in the upper half, so the bound is shifted up to match and the low half
    // need not be removed.
    return m > 0 ? int64_t(x) < int64_t(-m) * 65536 : x < 0;
}

int ws_x_in_range(uint32_t x, uint32_t imm) {
    const int m = ws_margin();
    const uint32_t i = uint32_t(sx16(imm));
    if (m <= 0) return x < i;
    // One unsigned compare checks both ends, because values left of the margin wrap to huge
    // numbers. With margin 53 and limit 320, -53 becomes 0 and passes, 372 becomes 425 and passes,
    // and 373 becomes 426 and fails.
    return uint32_t(sx16(x) + m) < i + 2u * uint32_t(m);
}

int ws_x_in_vx_range(uint32_t x, uint32_t word) {
    const int m = ws_margin();
    const uint32_t i = uint32_t(sx16(word));
    if (m <= 0) return x < i;
    // Masking the sum to 16 bits drops the upper half of x and any carry: 0xFFCB, which is -53,
    // plus 53 gives 0.
    return ((x + uint32_t(m)) & 0xFFFFu) < i + 2u * uint32_t(m);
}

int ws_x_in_wide_range(uint32_t a, uint32_t b) {
    const int m = ws_margin();
    if (m <= 0) return a < b;
    const int32_t lo = sx16(a);
    // The left bound is four margins out, -212 for a margin of 53, while the right bound stays
    // where it was.
    return -4 * m <= lo && lo < int32_t(b);
}

uint32_t ws_widen_packed_x(uint32_t word) {
    const int m = ws_margin();
    const int32_t imm = sx16(word);
    if (m <= 0 || imm == 0) return uint32_t(imm) << 16;
    // Moves the bound away from zero on its own side: with margin 53, 320 becomes 373 and -16
    // becomes -69. The result sits in the upper half of the word.
    return uint32_t(imm > 0 ? imm + m : imm - m) << 16;
}

uint32_t ws_mask_packed_x(uint32_t mask, uint32_t x) {
    const int m = ws_margin();
    uint32_t r = mask & x;
    // Bit 15 is the sign of x and marks it as off the left side. It is cleared for x from -m to
    // -1, so with margin 53 an x of -53 passes and -54 is still flagged.
    if (m > 0 && (r & 0x8000u) && sx16(x) >= -m) r &= ~0x8000u;
    return r;
}

int32_t ws_push_out_by_margin(int32_t x) {
    const int m = ws_margin();
    return x < 0 ? x - m : (x == 0 ? 0 : x + m);
}

uint32_t ws_unbounded_if_wide(uint32_t v) { return ws_margin() > 0 ? 0x7FFFFFFFu : v; }

int ws_branch_if_narrow(int a, int flag) { return ws_margin() > 0 ? flag != 0 : a; }

int ws_and_if_wide(int a, int b) { return ws_margin() > 0 ? (a & b) != 0 : a; }

int ws_branch_site_decision(uint32_t, uint32_t, uint32_t, int decision) { return decision; }

// A zero base stays as it is: there is nothing to scale it by.
int32_t ws_stretch(int32_t a, int32_t b) {
    const int m = ws_margin();
    if (m <= 0 || b == 0) return a;
    return clamp_int(int64_t(a) * (int64_t(b) + m) / b);
}

int32_t ws_widen_clip_edge(int32_t v, int32_t width) {
    const int m = ws_margin();
    if (m <= 0) return v;
    if (v == 0) return -m;
    // Only values equal to a display edge move; a clip edge inside the picture stays put.
    return v == width ? width + m : v;
}

int32_t ws_scale_x_by_margin(int32_t v) {
    const int m = ws_margin();
    if (m <= 0) return v;
    const int64_t n = ws_normalised(m);
    // Scales by the ratio of the wide to the plain width: a normalised margin of 53 turns 100 into
    // 42600 / 320 = 133.
    return clamp_int((2 * n + 320) * int64_t(v) / 320);
}

int32_t ws_scale_operand(int32_t v, int32_t half_extent) {
    const int m = ws_margin();
    const int n = m > 0 ? ws_normalised(m) : 0;
    if (half_extent <= 0 || n <= 0) return v;
    return clamp_int(int64_t(v) * (half_extent + n) / half_extent);
}

int32_t ws_scale_by_aspect(int32_t v) {
    int num, den;
    ws_aspect(&num, &den);
    if (ws_margin() <= 0 || den <= 0) return v;
    // The scale is the aspect relative to 4:3, so at 16:9 a value of 300 becomes 14400 / 36 = 400.
    return clamp_int(div_half_away(int64_t(v) * 3 * num, 4 * int64_t(den)));
}

int32_t ws_scale_loaded_value(int32_t v) {
    if (ws_margin() <= 0) return v;
    int b = 0, e = 0;
    // Shrinks by the real widths when they are known: base 320 with 53 extra per side turns 426
    // into 320. Otherwise the aspect ratio is used, the inverse of ws_scale_by_aspect.
    if (ws_native_wide_geometry(&b, &e)) return clamp_int(div_half_away(int64_t(v) * b, b + 2 * e));
    int num, den;
    ws_aspect(&num, &den);
    if (num <= 0) return v;
    return clamp_int(div_half_away(int64_t(v) * 4 * den, 3 * int64_t(num)));
}

int32_t ws_viewport_width(int32_t v) {
    int sn, sd;
    ws_squash_ratio(&sn, &sd);
    if (ws_margin() <= 0 || !ws_model.nw_on || ws_mode() != 1 || !ws_split_view_active()) return v;
    // Only a viewport exactly half the display wide is changed. At a ratio of 4 to 3, a 160 on a
    // 320 display becomes 642 / 3 = 214, rounded up.
    if (2 * v != ws_display_width() || sd <= 0) return v;
    return clamp_int((int64_t(v) * sn + sd - 1) / sd);
}

int32_t ws_widen_store_x16(int32_t raw) {
    const int32_t v = sx16(uint32_t(raw));
    if (ws_margin() <= 0) return raw;
    const int w = ws_display_width(), x0 = ws_display_x();
    if (ws_mode() == 2 && !ws_frame_is_2d(0)) {
        int e = 0;
        ws_native_wide_geometry(nullptr, &e);
        const int c = w / 2;
        // Stretches about the display centre. With width 320, origin 0 and 53 extra per side, 0
        // moves to 160 - 213 = -53 and 320 moves to 373.
        return clamp_int(c + x0 + div_half_away(int64_t(v - c - x0) * (w + 2 * e), w));
    }
    int sn, sd;
    ws_squash_ratio(&sn, &sd);
    if (sn != sd && !ws_frame_is_2d(0)) {
        const int d = x0 + w / 2;
        const int64_t t = int64_t(v - d) * sd;
        return clamp_int(d + (t >= 0 ? t + sn / 2 : t - sn / 2) / sn);
    }
    // Returns raw, not v, so the upper half is preserved when nothing is scaled.
    return raw;
}

int32_t ws_scale_screen_x(int32_t x) {
    if (gpu_x_stretch_on()) {
        const double r = 160.0 + std::llround((x - 160) * gpu_x_stretch());
        // Saturates first, because converting a double outside the int range is undefined.
        x = r > INT_MAX ? INT_MAX : (r < INT_MIN ? INT_MIN : int32_t(r));
    }
    int sn, sd;
    ws_squash_ratio(&sn, &sd);
    if (ws_mode() != 1 || sn == sd) return x;
    const int c = ws_display_width() / 2;
    return clamp_int(c + div_half_away(int64_t(sd) * (x - c), sn));
}

int64_t ws_scale_screen_x_fixed(int32_t xi, int32_t frac) {
    const int64_t x = int64_t(xi) * 65536 + frac;
    int sn, sd;
    ws_squash_ratio(&sn, &sd);
    if (ws_mode() != 1 || sn == sd) return x;
    const int64_t c = int64_t(ws_display_width() / 2) * 65536;
    // Works on 16.16 fixed point and truncates toward the centre, where ws_scale_screen_x rounds.
    return sd * (x - c) / sn + c;
}

int ws_keep_result(int unwidened, int forced) { return ws_margin() > 0 ? (forced ? 1 : 0) : unwidened; }

// Without a margin any set bit rejects; with one, only the bits in the mask do.
int ws_masked_reject(uint32_t rs, uint32_t mask) { return ws_margin() > 0 ? (rs & mask) != 0 : rs != 0; }

int ws_frustum_compare(int32_t a, int32_t b) {
    const int m = ws_margin();
    if (ws_frustum_mode() != 2 || m <= 0 || b == 0) return a < b;
    // Lowers the bound instead of raising a: with margin 53 a bound of 1000 becomes 160000 / 213 =
    // 751.
    return a < div_half_away(int64_t(b) * 160, m + 160);
}

int32_t ws_widen_angle(int32_t a, int n) {
    // Angles have 4096 units to a turn. The limit 1023 stays just short of the quarter turn, where
    // the tangent runs off to infinity. A negative angle is huge as unsigned and also becomes
    // 1023.
    const int32_t r = uint32_t(a) < 1024u ? a : 1023;
    if (n <= 0 || a == 0) return r;
    // Widens the tangent, not the angle, as a flat picture needs: 512 with n 53 has tangent 1
    // scaled to 1.33 and gives 604.
    const double t = std::atan(std::tan(r * kTau / 4096.0) * (n + 160) / 160.0);
    const long c = std::lround(t * 4096.0 / kTau);
    return c > 0 ? int32_t(c < 1023 ? c : 1023) : 1;
}

int32_t ws_widen_yaw(int32_t a, int32_t full_turn) {
    if (ws_frustum_mode() == 0) return a;
    const int m = ws_margin();
    if (m <= 0 || a == 0 || full_turn < 4 || full_turn % 4) return a;
    // The largest magnitude allowed, one unit short of a quarter turn: 1023 for a full turn of
    // 4096.
    const int32_t q = full_turn / 4 - 1;
    // The magnitude is taken in 64 bits, since INT32_MIN has no positive 32-bit counterpart. The
    // sign is put back at the end.
    const int64_t mag = a < 0 ? -int64_t(a) : a;
    const double r = double(mag < q ? mag : q);
    long e = std::lround(std::atan(std::tan(r * kTau / full_turn) * (m + 160) / 160.0) * full_turn / kTau);
    if (e <= 0) e = 1;
    const int32_t out = int32_t(e < q ? e : q);
    return a < 0 ? -out : out;
}

int ws_keep_site(uint32_t pc, uint32_t word, int unwidened, int* result) {
    const WsPairSite* s = ws_find_pair(ws_sites.keep, pc, word);
    if (!s) return 0;
    *result = ws_keep_result(unwidened, int(s->data));
    return 1;
}

int ws_packed_x_site(uint32_t pc, uint32_t word, uint32_t rs, uint32_t rt, int* result) {
    if (!ws_find_pair(ws_sites.packed_x, pc, word)) return 0;
    const int m = ws_margin();
    // The widened test applies only when both words hold a pure upper-half value and the limit is
    // 1 to 0x400. Other operands get the plain unsigned compare.
    if (m > 0 && (rs & 0xFFFFu) == 0 && (rt & 0xFFFFu) == 0 && rt != 0 && (rt >> 16) <= 0x400u) {
        // Shifts x by the margin and tests it against the widened limit: margin 53 and limit 320
        // accept -53 up to 372.
        const int32_t v = m + (int32_t(rs) >> 16);
        *result = 0 <= v && v < 2 * m + int32_t(rt >> 16);
    } else {
        *result = rs < rt;
    }
    return 1;
}

int ws_scale_site(uint32_t pc, uint32_t word, int32_t rs, int32_t rt, int* result) {
    const WsPairSite* s = ws_find_pair(ws_sites.scale, pc, word);
    if (!s) return 0;
    // The record says which operand to scale. The compare below is signed when the low six bits of
    // the word are 0x2A, the MIPS slt function, and unsigned otherwise.
    if (s->data) rt = ws_scale_operand(rt, s->extra);
    else rs = ws_scale_operand(rs, s->extra);
    *result = (word & 63) == 0x2A ? rs < rt : uint32_t(rs) < uint32_t(rt);
    return 1;
}

int ws_masked_reject_site(uint32_t pc, uint32_t word, uint32_t rs, int unwidened) {
    const WsPairSite* s = ws_find_pair(ws_sites.masked_reject, pc, word);
    // Unlike the other site forms this returns the decision itself, so an unlisted site and a
    // missing margin look the same to the caller.
    if (!s || ws_margin() <= 0) return unwidened;
    return (rs & s->data) != 0;
}

int ws_terrain_angle(int32_t imm) {
    const int m = ws_margin();
    const int n = m > 0 ? ws_normalised(m) : 0;
    AngleCounters& c = angle_counters;
    ++c.calls;
    // Calls without a margin are counted as identity, yet still pass through ws_widen_angle, which
    // limits the angle to 1023.
    if (n <= 0) ++c.identity;
    const int32_t r = ws_widen_angle(imm, n);
    if (imm > c.max_vanilla) c.max_vanilla = imm;
    if (r > c.max_widened) c.max_widened = r;
    return r;
}

int ws_angle_site(uint32_t pc, uint32_t word, int32_t* result) {
    if (!ws_find_pair(ws_sites.angle, pc, word)) return 0;
    *result = ws_terrain_angle(sx16(word));
    return 1;
}

}  // extern "C"

void ws_angle_counters(WidescreenStatus* st) {
    st->terrain_angle.calls = angle_counters.calls;
    st->terrain_angle.identity_43 = angle_counters.identity;
    st->terrain_angle.max_vanilla = angle_counters.max_vanilla;
    st->terrain_angle.max_widened = angle_counters.max_widened;
}
