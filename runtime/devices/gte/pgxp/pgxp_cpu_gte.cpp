// The CPU-mode shadow at the GTE: SXY writes, the precise projection of every vertex,
// precise NCLIP, and the hook tables it installs in the interpreter and the bus.
#include <cmath>
#include <cstdlib>

#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/interp/interp_track.h"
#include "devices/gte/gte_services.h"
#include "devices/gte/pgxp/pgxp_cpu_state.h"
#include "devices/gte/pgxp/pgxp_sites.h"

using namespace pgxp_cpu_detail;

namespace {

// In 16.16 this is 4096 pixels, the limit for projected positions on either side of zero.
constexpr int64_t kClamp = int64_t(1) << 28;

// Integer division truncates toward zero, so an inexact quotient with operands of opposite sign is
// lowered by one: -7 / 2 gives -4, not -3. Negative positions then round the same way as positive
// ones.
int64_t floor_div(__int128 a, __int128 b) {
    __int128 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return int64_t(q);
}

int64_t clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Drops the 12 fraction bits of a sum. Comparing both forms with the real IR value tells whether
// it was saturated: 0x12345000 gives 74565 unsaturated and 0x7FFF saturated.
int32_t ir_of(int64_t sum, bool saturate) {
    const int64_t v = sum >> 12;
    return int32_t(saturate ? clamp(v, -0x8000, 0x7FFF) : v);
}

// Entry 12 must be filled before 13 is overwritten. The caller then has to write the new entry to
// 14 and 15, which still hold the old one.
void shift_fifo() {
    pgxp_cs.gd[12] = pgxp_cs.gd[13];
    pgxp_cs.gd[13] = pgxp_cs.gd[14];
}

// The distance of a coordinate from its integer, in pixels.
double distance(int32_t p, int32_t i, bool fine) {
    const double v = p / 65536.0;
    // A fine coordinate may lie anywhere in the pixel that starts at its integer, so for 10 the
    // position 10.7 is at distance 0 and 11.5 at 0.5. Without the flag, 10.7 is 0.7 away.
    if (fine) return v < i ? i - v : v > i + 1 ? v - (i + 1) : 0.0;
    return std::fabs(v - i);
}

// One MVMVA input: its exact value, or its record's coordinate for a 16-bit half, when
// consistent with the integer; else the integer.
double input(const precise_reg& r, const pgxp_exact* e, bool high, int32_t integer, bool* any) {
    double p = 0;
    bool fine = false, found = false;
    if (e && e->generation == pgxp_cs.generation && e->value == uint32_t(integer)) {
        p = e->v;
        fine = true;
        found = true;
    } else if (current(r)) {
        const uint16_t valid = high ? PGXP_Y_VALID : PGXP_X_VALID;
        const uint32_t half = high ? r.value >> 16 : r.value & 0xFFFF;
        if ((r.flags & valid) && half == (uint32_t(integer) & 0xFFFF)) {
            p = (high ? r.y : r.x) / 65536.0;
            fine = (r.flags & (high ? PGXP_Y_FINE : PGXP_X_FINE)) != 0;
            found = true;
        }
    }
    const double d = p - integer;
    // A fine value may stray up to one unit outside its integer's own unit; others must have that
    // integer as their floor. For integer 10, a fine 11.5 is used, while a coarse 11.5 falls back
    // to 10.
    if (!found || !(std::floor(p) == integer || (fine && d > -1 && d < 2))) return integer;
    *any = true;
    return p;
}

}  // namespace

extern "C" {

// A write to register 15 pushes the FIFO, while 14 only replaces the top. Both registers show the
// newest entry, so their records are kept equal.
void pgxp_cpu_sxy_written(uint32_t reg, uint32_t value) {
    pgxp_cpu_shadow& cs = pgxp_cs;
    if (!cs.active || reg < 12 || reg > 15) return;
    if (reg == 15) shift_fifo();
    cs.gd[reg] = blank(value);
    if (reg >= 14) cs.gd[reg == 14 ? 15 : 14] = cs.gd[reg];
}

// Runs after the integer projection, since it reads the finished vertex from w. The record pushed
// is tied to that integer word, and it falls back to the clamped p->x and p->y when no better
// position can be confirmed.
void pgxp_cpu_project(const gte_work* w, const gte_projection* p) {
    pgxp_cpu_shadow& cs = pgxp_cs;
    if (!cs.active) return;
    ++cs.counters.vertices;
    const int32_t sx = w->sxy[2][0], sy = w->sxy[2][1];
    const uint32_t word = (uint32_t(uint16_t(sy)) << 16) | uint16_t(sx);
    int64_t x = clamp(p->x, -0x10000000, 0x10000000), y = clamp(p->y, -0x10000000, 0x10000000);
    bool extended = false;
    const int64_t z = p->sum[2];
    const int64_t zi = z >> 12;
    // The division is redone only for a depth of at least 1 that agrees with the stored, possibly
    // saturated, Z, and with h below twice that depth, where the GTE's own divide does not
    // overflow. For a depth of 256, h may be 511 but not 512.
    if (p->sf && z > 4095 && w->sz[3] == uint16_t(zi > 0xFFFF ? 0xFFFF : zi) && int64_t(p->h) < 2 * zi) {
        const bool normal = w->ir[1] == ir_of(p->sum[0], false) && w->ir[2] == ir_of(p->sum[1], false) &&
                            z < 0x10000000;
        // This is the signed 44-bit range of the GTE's MAC sums.
        const int64_t room = int64_t(1) << 43;
        const bool saturated = !normal && cs.extended && p->sum[0] >= -room && p->sum[0] < room &&
                               p->sum[1] >= -room && p->sum[1] < room && w->ir[1] == ir_of(p->sum[0], true) &&
                               w->ir[2] == ir_of(p->sum[1], true);
        if (normal || saturated) {
            // The sums and z both carry 12 fraction bits, which cancel in the division. With sum
            // 100, z 1000, h 256 and a factor of 1, X is 25.6 pixels, or 1677721 in 16.16 after
            // the floor, before ofx is added. The factor scales X alone.
            const __int128 hx = __int128(p->sum[0]) * p->h * 65536 * p->factor.num;
            const int64_t px = clamp(floor_div(hx, __int128(z) * p->factor.den) + w->ofx, -kClamp, kClamp - 1);
            const int64_t py = clamp(floor_div(__int128(p->sum[1]) * p->h * 65536, z) + w->ofy, -kClamp, kClamp - 1);
            bool use = saturated;
            if (normal) {
                // An unsaturated position must agree with the integer one to be used. A saturated
                // one is taken unchecked, since it is expected to leave the integer's range, and
                // it is marked extended so that later steps can tell.
                use = coord_matches(int32_t(px), sx, false) && coord_matches(int32_t(py), sy, false);
                ++(use ? cs.counters.position_pass : cs.counters.position_fail);
            }
            if (use) {
                x = px;
                y = py;
                extended = saturated;
            }
        }
    }
    shift_fifo();
    precise_reg r = blank(word);
    r.x = int32_t(x);
    r.y = int32_t(y);
    r.z = extended ? uint16_t(zi > 0xFFFF ? 0xFFFF : zi) : w->sz[3];
    r.flags = uint16_t(w->sz[3] ? 7 : 3);
    if (extended) r.flags |= PGXP_EXTENDED;
    // X and Y are kept multiplied by depth, so dividing by the third value gives the screen
    // position. With an offset of 160, MAC1 100, h 256, depth 1000 and f 1, X is 185600, which is
    // 185.6 after the division.
    if (cs.persp && p->sf && !p->lm && p->h) {
        const double zp = double(zi), f = double(p->factor.num) / p->factor.den;
        r.persp[0] = float(w->ofx / 65536.0 * zp + double(w->mac[1]) * p->h * f);
        r.persp[1] = float(w->ofy / 65536.0 * zp + double(w->mac[2]) * p->h);
        r.persp[2] = float(zp);
        r.persp[3] = float(p->h / 2.0);
        r.flags |= PGXP_PERSP_VALID;
    }
    cs.gd[14] = cs.gd[15] = r;
}

// Returns mac0 untouched unless all three vertices have trustworthy records and the precise
// winding contradicts it.
int32_t pgxp_precise_nclip(const cpu_state* cpu, int32_t mac0) {
    pgxp_cpu_shadow& cs = pgxp_cs;
    if (!gte_geometry_correction_enabled() || !cs.active || pgxp_tracking_suspended() || gte_overlay_in_shadow())
        return mac0;
    int64_t px[3], py[3];
    for (int i = 0; i < 3; ++i) {
        const precise_reg& r = cs.gd[12 + i];
        const uint32_t v = cpu->gte_data[12 + i];
        if (!current(r) || (r.flags & 3) != 3 || r.value != v) return mac0;
        const int32_t ix = int16_t(v), iy = int16_t(v >> 16);
        const bool fx = r.flags & PGXP_X_FINE, fy = r.flags & PGXP_Y_FINE;
        // An extended position is meant to differ from its clipped integer, so it skips the match
        // test. The tolerance test below still applies to it; a negative tolerance turns that test
        // off.
        const bool lenient = (r.flags & PGXP_EXTENDED) && cs.extended;
        if (!lenient && (!coord_matches(r.x, ix, fx) || !coord_matches(r.y, iy, fy))) return mac0;
        if (cs.tolerance >= 0 && (distance(r.x, ix, fx) > cs.tolerance || distance(r.y, iy, fy) > cs.tolerance))
            return mac0;
        px[i] = r.x;
        py[i] = r.y;
    }
    ++cs.counters.nclip_evaluated;
    const int64_t area = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
    const int sign = area > 0 ? 1 : area < 0 ? -1 : 0;
    const int mac_sign = mac0 > 0 ? 1 : mac0 < 0 ? -1 : 0;
    // A zero precise area gives no winding to prefer, so the integer result stands.
    if (sign == 0 || sign == mac_sign) return mac0;
    ++cs.counters.nclip_disagree;
    if (!cs.culling) return mac0;
    ++cs.counters.nclip_override;
    // The area has 32 fraction bits and is rounded to whole units, but never below 1, so that its
    // sign survives. An area of 0.25 rounds to 0 and is returned as 1 or -1.
    const uint64_t mag = (uint64_t(area < 0 ? -area : area) + (uint64_t(1) << 31)) >> 32;
    const int64_t m = mag < 1 ? 1 : mag > 0x7FFFFFFF ? 0x7FFFFFFF : int64_t(mag);
    return int32_t(sign * m);
}

void pgxp_precise_mvmva(uint32_t command, const int32_t vec[3], const gte_work* w) {
    // Cleared before any early return, so that results of the previous MVMVA cannot be taken for
    // this one's.
    pgxp_precise_mvmva_clear();
    pgxp_cpu_shadow& cs = pgxp_cs;
    const uint32_t mx = GTE_CMD_MX(command), v = GTE_CMD_V(command), cv = GTE_CMD_CV(command);
    if (!cs.active || !cs.cpu_mode || mx > 2 || cv == 2) return;
    bool any = false;
    double m[3][3], c[3], t[3] = {0, 0, 0};
    for (int k = 0; k < 9; ++k) {
        // Matrix elements sit two to a control register, low half first.
        const uint32_t reg = mx * 8 + uint32_t(k) / 2;
        // The ninth element has a control register to itself, so it alone may use a whole-register
        // exact value. For matrix 1, k = 5 reads the high half of register 10 and k = 8 reads
        // register 12.
        m[k / 3][k % 3] = input(cs.gc[reg], reg % 8 == 4 ? &cs.ex_gc[reg] : nullptr, k & 1, w->mtx[mx][k / 3][k % 3], &any);
    }
    for (int i = 0; i < 3; ++i) {
        if (v < 3) {
            const uint32_t reg = 2 * v + (i == 2);
            c[i] = input(cs.gd[reg], i == 2 ? &cs.ex_gd[reg] : nullptr, i == 1, vec[i], &any);
        } else {
            c[i] = input(cs.gd[9 + i], &cs.ex_gd[9 + i], false, vec[i], &any);
        }
        if (cv < 2) {
            const uint32_t reg = (cv == 0 ? 5 : 13) + uint32_t(i);
            const int32_t ti = cv == 0 ? w->tr[i] : w->bk[i];
            t[i] = input(cs.gc[reg], &cs.ex_gc[reg], false, ti, &any);
        }
    }
    // With nothing but plain integers as input, the result would add no precision.
    if (!any) return;
    const bool sf = GTE_CMD_SF(command) != 0;
    static const uint32_t kOverflow[3] = {GTE_FLAG_MAC1_POS | GTE_FLAG_MAC1_NEG, GTE_FLAG_MAC2_POS | GTE_FLAG_MAC2_NEG,
                                          GTE_FLAG_MAC3_POS | GTE_FLAG_MAC3_NEG};
    static const uint32_t kIrSat[3] = {GTE_FLAG_IR1_SAT, GTE_FLAG_IR2_SAT, GTE_FLAG_IR3_SAT};
    for (int r = 0; r < 3; ++r) {
        const int32_t tr = cv == 0 ? w->tr[r] : cv == 1 ? w->bk[r] : 0;
        int64_t sum = int64_t(tr) * 4096;
        for (int k = 0; k < 3; ++k) sum += int64_t(w->mtx[mx][r][k]) * vec[k];
        // The integer sum is rebuilt and must equal the real MAC without overflow; otherwise the
        // exact sum would describe a different number, and the row is skipped.
        if ((w->flag & kOverflow[r]) || int32_t(sum >> (sf ? 12 : 0)) != w->mac[r + 1]) continue;
        // A matrix element of 4096 (1.0) times 10.5 gives 10.5 here with sf set, while MAC holds
        // 10. All inputs were read before this loop, which matters when the vector is IR1-3, whose
        // exact values are replaced below.
        const double exact = (t[r] * 4096 + m[r][0] * c[0] + m[r][1] * c[1] + m[r][2] * c[2]) / (sf ? 4096.0 : 1.0);
        const uint32_t mac = uint32_t(w->mac[r + 1]);
        set_exact(cs.mv_mac[r + 1], exact, mac);
        set_exact(cs.ex_gd[25 + r], exact, mac);
        // IR shares the exact value only when it was not saturated and equals MAC.
        if (!(w->flag & kIrSat[r]) && w->ir[r + 1] == w->mac[r + 1]) {
            set_exact(cs.mv_ir[r + 1], exact, mac);
            set_exact(cs.ex_gd[9 + r], exact, mac);
        }
    }
}

void pgxp_precise_mvmva_clear(void) {
    for (int i = 0; i < 4; ++i) {
        drop_exact(pgxp_cs.mv_mac[i]);
        drop_exact(pgxp_cs.mv_ir[i]);
    }
}

}  // extern "C"
