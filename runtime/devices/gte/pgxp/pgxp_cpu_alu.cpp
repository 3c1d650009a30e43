// The CPU-mode shadow's arithmetic: how ALU, shift, HI/LO and MULT/DIV results carry
// their operands' precise halves and exact values.
#include <cmath>

#include "devices/gte/pgxp/pgxp_cpu_state.h"

using namespace pgxp_cpu_detail;

namespace {

inline uint32_t rs_of(uint32_t w) { return (w >> 21) & 31; }
inline uint32_t rt_of(uint32_t w) { return (w >> 16) & 31; }
inline uint32_t rd_of(uint32_t w) { return (w >> 11) & 31; }

const precise_reg kEmpty{};

// An operand's record: r0 is the empty record; null when not current.
const precise_reg* operand(uint32_t reg) {
    if (reg == 0) return nullptr;
    const precise_reg& r = pgxp_cs.cpu[reg];
    return current(r) ? &r : nullptr;
}

// The two halves are checked apart: a record still serves for X when its Y half no longer agrees
// with the register's real value, and the other way round in y_usable.
bool x_usable(const precise_reg* r, uint32_t v) {
    return r && (r->flags & PGXP_X_VALID) && (r->value & 0xFFFF) == (v & 0xFFFF);
}
bool y_usable(const precise_reg* r, uint32_t v) {
    return r && (r->flags & PGXP_Y_VALID) && (r->value >> 16) == (v >> 16);
}
bool has_z(const precise_reg* r) { return r && (r->flags & PGXP_Z_VALID) && r->z != 0; }

// One half of the logic combination: 0 X, 1 Y. Returns whether it was filled.
bool logic_half(int half, const precise_reg* a, uint32_t av, const precise_reg* b, uint32_t bv, uint32_t result,
                precise_reg& out, int* from) {
    const uint16_t valid = half ? PGXP_Y_VALID : PGXP_X_VALID, fine = half ? PGXP_Y_FINE : PGXP_X_FINE;
    const auto part = [half](uint32_t v) { return half ? v >> 16 : v & 0xFFFF; };
    const precise_reg* ops[2] = {a, b};
    const uint32_t vals[2] = {av, bv};
    // The first operand that qualifies wins, so the caller's order of a and b decides which record
    // is used when both would do.
    for (int k = 0; k < 2; ++k) {
        const precise_reg* r = ops[k];
        if (!r || (r->flags & PGXP_EXTENDED) || !(r->flags & valid) || part(r->value) != part(vals[k])) continue;
        const int32_t coord = half ? r->y : r->x;
        const int32_t i = int32_t(int16_t(part(vals[k])));
        if (!coord_matches(coord, i, (r->flags & fine) != 0)) continue;
        // The low 11 bits of the half must come through unchanged; the bits above may differ, and
        // the next step moves the coordinate by that difference. Example: half 0x0123 (291) at
        // 291.5 with result half 0xF923 (-1757) shifts by -2048 and gives -1756.5.
        if (((part(result) ^ part(vals[k])) & 0x7FF) != 0) continue;
        const int32_t p = coord + int32_t((int32_t(int16_t(part(result))) - i) * 65536);
        (half ? out.y : out.x) = p;
        out.flags |= valid | (r->flags & fine);
        *from = k;
        return true;
    }
    // A zero half needs no source record, since its coordinate is exactly 0. The source index -1
    // keeps it from counting as an operand when logic() decides on depth.
    if (part(result) == 0) {
        (half ? out.y : out.x) = 0;
        out.flags |= valid;
        *from = -1;
        return true;
    }
    return false;
}

// Combines the halves independently, so packing 0x00500000 with 0x00000030 can take Y from one
// record and X from the other.
precise_reg logic(const precise_reg* s, uint32_t sv, const precise_reg* t, uint32_t tv, uint32_t result) {
    precise_reg out = blank(result);
    // The one operand with a depth goes first.
    const bool swap = has_z(t) && !has_z(s);
    const precise_reg* a = swap ? t : s;
    const precise_reg* b = swap ? s : t;
    const uint32_t av = swap ? tv : sv, bv = swap ? sv : tv;
    int fx = -2, fy = -2;
    logic_half(0, a, av, b, bv, result, out, &fx);
    logic_half(1, a, av, b, bv, result, out, &fy);
    // Depth belongs to a whole vertex, so it is kept only if both halves came from the same
    // operand and the other operand has no depth of its own. A mixed pair, or one with a half
    // filled as plain zero, gets none.
    if (fx >= 0 && fx == fy) {
        const precise_reg* src = fx == 0 ? a : b;
        const precise_reg* other = fx == 0 ? b : a;
        if (has_z(src) && !has_z(other)) {
            out.z = src->z;
            out.flags |= PGXP_Z_VALID;
        }
    }
    return out;
}

bool xyz(const precise_reg* r, uint32_t v) { return x_usable(r, v) && y_usable(r, v) && has_z(r); }

// ADD/ADDU/SUB/SUBU with both operands' precise halves.
precise_reg add_sub(const precise_reg* s, uint32_t sv, const precise_reg* t, uint32_t tv, uint32_t result, bool sub,
                    bool z_from_rt) {
    const int32_t lo = sub ? int32_t(sv & 0xFFFF) - int32_t(tv & 0xFFFF) : int32_t(sv & 0xFFFF) + int32_t(tv & 0xFFFF);
    const bool sx = x_usable(s, sv), sy = y_usable(s, sv), tx = x_usable(t, tv), ty = y_usable(t, tv);
    // A carry or borrow between the halves would make the high half of the result differ from the
    // sum of the high halves, so such results get a blank record. Example: low halves 0xFFFF and
    // 0x0001 add to 0x10000 and are refused.
    if (lo < 0 || lo > 0xFFFF || !(sx || sy || tx || ty)) return blank(result);
    // A half without a usable coordinate takes part as its integer in 16.16. X at 10.25 plus a
    // plain 5 is 671744 + 327680 = 999424, which is 15.25.
    const int64_t ax = sx ? s->x : int64_t(half_lo(sv)) << 16, bx = tx ? t->x : int64_t(half_lo(tv)) << 16;
    const int64_t ay = sy ? s->y : int64_t(half_hi(sv)) << 16, by = ty ? t->y : int64_t(half_hi(tv)) << 16;
    precise_reg out = blank(result);
    out.x = int32_t(sub ? ax - bx : ax + bx);
    out.y = int32_t(sub ? ay - by : ay + by);
    // The 3 marks X and Y valid. A half is fine as soon as one operand that supplied its
    // coordinate was fine.
    out.flags = uint16_t(3 | (sx && (s->flags & PGXP_X_FINE) ? PGXP_X_FINE : 0) |
                         (tx && (t->flags & PGXP_X_FINE) ? PGXP_X_FINE : 0) |
                         (sy && (s->flags & PGXP_Y_FINE) ? PGXP_Y_FINE : 0) |
                         (ty && (t->flags & PGXP_Y_FINE) ? PGXP_Y_FINE : 0));
    // Depth survives when exactly one operand is a full vertex and the other has no depth, as when
    // an offset is added. The rt operand may supply it only if z_from_rt is set, which the caller
    // does for additions and not for subtractions.
    if (xyz(s, sv) && !has_z(t)) {
        out.z = s->z;
        out.flags |= PGXP_Z_VALID;
    } else if (z_from_rt && xyz(t, tv) && !has_z(s)) {
        out.z = t->z;
        out.flags |= PGXP_Z_VALID;
    }
    return out;
}

// r0 counts as an exact zero, so arithmetic against it can still give an exact result.
bool value_of(uint32_t reg, uint32_t v, double* out) {
    if (reg == 0) {
        *out = 0;
        return true;
    }
    return precise_value(pgxp_cs.cpu[reg], pgxp_cs.ex_cpu[reg], v, out);
}

// The exact value of a result, when it follows from exact or precise inputs.
bool exact_result(uint32_t w, uint32_t result, uint32_t sv, uint32_t tv, double* out) {
    const uint32_t op = w >> 26, f = w & 63, sa = (w >> 6) & 31;
    double a = 0, b = 0;
    if (op == 8 || op == 9) {
        const int32_t k = int16_t(w & 0xFFFF);
        if (!value_of(rs_of(w), sv, &a)) return false;
        *out = a + k;
        // The integer sum must reproduce the result, and adding k must move the floor by exactly
        // k, so that rounding in the double cannot leave the exact value in a different unit from
        // the integer.
        return int32_t(sv) + k == int32_t(result) && std::floor(*out) == std::floor(a) + k;
    }
    // ORI with a zero immediate, like OR with r0 below, is a register move, so the source's exact
    // value passes through unchanged.
    if (op == 13 && (w & 0xFFFF) == 0) return value_of(rs_of(w), sv, out);
    if (op != 0) return false;
    if (f == 37 && (rt_of(w) == 0 || rs_of(w) == 0)) return value_of(rt_of(w) == 0 ? rs_of(w) : rt_of(w),
                                                                      rt_of(w) == 0 ? sv : tv, out);
    if (f == 0 || f == 2 || f == 3) {
        if (!value_of(rt_of(w), tv, &a)) return false;
        if (f == 0) {
            // Shifting back must restore the operand; otherwise significant bits were lost and
            // scaling by a power of two would not describe the result. Example: 0x40000000 shifted
            // left by 1 comes back as 0xC0000000 and is refused.
            if (sa && (int32_t(tv << sa) >> sa) != int32_t(tv)) return false;
            *out = std::ldexp(a, int(sa));
            return true;
        }
        // A logical right shift of a negative word brings in zero bits and so is not a division.
        // In the other cases the exact value keeps the fraction that the integer drops: 5 shifted
        // right by 1 is 2 in the register and 2.5 here.
        if (f == 2 && int32_t(tv) < 0 && sa) return false;
        *out = std::ldexp(a, -int(sa));
        return true;
    }
    if (f >= 32 && f <= 35) {
        if (!value_of(rs_of(w), sv, &a) || !value_of(rt_of(w), tv, &b)) return false;
        const bool sub = f >= 34;
        *out = sub ? a - b : a + b;
        // The signed sum is formed in double, which holds any sum of two 32-bit integers exactly,
        // so a wrapped result shows up as unequal. 0x7FFFFFFF + 1 gives 2147483648 against
        // -2147483648 and yields no exact value.
        const double whole = sub ? double(int32_t(sv)) - int32_t(tv) : double(int32_t(sv)) + int32_t(tv);
        return whole == double(int32_t(result));
    }
    return false;
}

}  // namespace

extern "C" {

// Builds the destination's record from the operands' records, then settles its exact value
// separately. Both are tied to the integer result, which is computed elsewhere and never changed
// here.
void pgxp_cpu_track_alu(cpu_state*, uint32_t w, uint32_t result, uint32_t sv, uint32_t tv) {
    pgxp_cpu_shadow& cs = pgxp_cs;
    if (!cs.active) return;
    const uint32_t op = w >> 26, f = w & 63, rs = rs_of(w), rt = rt_of(w);
    uint32_t dst = op == 0 ? rd_of(w) : rt;
    // These must be handled before the test for destination 0: their target is HI or LO, not the
    // register named by the rd field.
    if (op == 0 && (f == 17 || f == 19)) {  // MTHI, MTLO
        dst = f == 17 ? kPgxpHi : kPgxpLo;
        const precise_reg* s = operand(rs);
        cs.cpu[dst] = cs.cpu_mode && rs != 0 ? carried(s, result) : blank(result);
        if (cs.cpu_mode && rs != 0 && cs.ex_cpu[rs].generation == cs.generation && cs.ex_cpu[rs].value == sv)
            set_exact(cs.ex_cpu[dst], cs.ex_cpu[rs].v, result);
        else
            drop_exact(cs.ex_cpu[dst]);
        return;
    }
    if (dst == 0) return;
    const precise_reg* s = operand(rs);
    const precise_reg* t = operand(rt);
    // The record is built in a local because s and t can point at the destination's own entry, as
    // in an addition of a register to itself. A case that no branch handles stores this blank
    // record, which replaces the old one.
    precise_reg out = blank(result);
    if (op == 8 || op == 9) {
        const int32_t k = int16_t(w & 0xFFFF);
        if (k == 0) {
            out = carried(s, result);
        } else if (cs.cpu_mode && s) {
            const int32_t lo = int32_t(sv & 0xFFFF) + k;
            const bool xu = x_usable(s, sv), yu = y_usable(s, sv);
            // With no carry or borrow out of the low half, the high half stays as it was. For sv
            // 0x0005000A and k -4 the low half becomes 6 and Y is kept; with a low half of 2 the
            // sum is -2 and the record stays blank.
            if (lo >= 0 && lo <= 0xFFFF && uint32_t(lo) == (result & 0xFFFF) && (xu || yu)) {
                out.x = int32_t(uint32_t(k) << 16) + (xu ? s->x : half_lo(sv) * 65536);
                out.y = yu ? s->y : half_hi(sv) * 65536;
                out.flags = uint16_t(3 | (xu ? s->flags & PGXP_X_FINE : 0) | (yu ? s->flags & PGXP_Y_FINE : 0));
                if ((s->flags & 7) == 7 && s->z != 0) {
                    out.z = s->z;
                    out.flags |= PGXP_Z_VALID;
                }
            }
        }
    } else if (op == 15) {
        // LUI gives a known integer in the high half and zero in the low half, so both halves are
        // marked valid without being fine.
        out.y = int32_t(result & 0xFFFF0000u);
        out.flags = 3;
    } else if (op >= 12 && op <= 14) {
        out = logic(s, sv, nullptr, w & 0xFFFF, result);
        // When the register's low half is zero, ORI simply places the immediate there, as in the
        // second step of building a constant. X is then the immediate itself: 0x0030 becomes 48.0.
        if (op == 13 && (sv & 0xFFFF) == 0 && !(out.flags & PGXP_X_VALID)) {
            out.x = int32_t((w & 0xFFFF) << 16);
            out.flags |= PGXP_X_VALID;
        }
    } else if (op == 0 && f >= 36 && f <= 39) {
        out = logic(s, sv, t, tv, result);
    } else if (op == 0 && (f == 0 || f == 2 || f == 3) && ((w >> 6) & 31) == 16 && cs.cpu_mode) {
        // A shift by exactly 16 moves one half into the other's place, so the coordinate and its
        // fine flag change axis with it. The half left behind holds zeros, or sign bits after an
        // arithmetic right shift.
        if (f == 0 && t && x_usable(t, tv)) {
            out.y = t->x;
            out.flags = uint16_t(3 | (t->flags & PGXP_X_FINE ? PGXP_Y_FINE : 0));
        } else if (f != 0 && t && y_usable(t, tv)) {
            out.x = t->y;
            out.y = int32_t(result & 0xFFFF0000u);
            out.flags = uint16_t(3 | (t->flags & PGXP_Y_FINE ? PGXP_X_FINE : 0));
        }
    } else if (op == 0 && f >= 32 && f <= 35) {
        const bool sub = f >= 34;
        // Adding or subtracting r0 is a move and keeps the whole record, even outside CPU mode. r0
        // minus a register is a negation, so it goes to add_sub instead.
        if (rt == 0) out = carried(s, result);
        else if (rs == 0 && !sub) out = carried(t, result);
        else if (cs.cpu_mode) out = add_sub(s, sv, t, tv, result, sub, !sub);
    } else if (op == 0 && (f == 16 || f == 18) && cs.cpu_mode) {
        const uint32_t src = f == 16 ? kPgxpHi : kPgxpLo;
        out = carried(&cs.cpu[src], result);
        // The exact value is copied here and the function returns early, since exact_result has no
        // case for HI or LO and the common ending would drop it.
        if (cs.ex_cpu[src].generation == cs.generation && cs.ex_cpu[src].value == result) {
            cs.cpu[dst] = out;
            cs.ex_cpu[dst] = cs.ex_cpu[src];
            return;
        }
    }
    cs.cpu[dst] = out;
    double e = 0;
    // Without a new exact value the old one must go, or it would outlive the integer it described.
    if (cs.cpu_mode && exact_result(w, result, sv, tv, &e)) set_exact(cs.ex_cpu[dst], e, result);
    else drop_exact(cs.ex_cpu[dst]);
}

// Both records are reset before any early return, so HI and LO never keep what an earlier
// operation left. The operands come from general registers and are not affected by the reset.
void pgxp_cpu_track_muldiv(cpu_state*, uint32_t w, uint32_t hi, uint32_t lo, uint32_t sv, uint32_t tv) {
    pgxp_cpu_shadow& cs = pgxp_cs;
    if (!cs.active) return;
    cs.cpu[kPgxpHi] = blank(hi);
    cs.cpu[kPgxpLo] = blank(lo);
    drop_exact(cs.ex_cpu[kPgxpHi]);
    drop_exact(cs.ex_cpu[kPgxpLo]);
    if (!cs.cpu_mode) return;
    const uint32_t f = w & 63;
    const bool is_signed = f == 24 || f == 26;
    double a = 0, b = 0;
    if (!value_of(rs_of(w), sv, &a) || !value_of(rt_of(w), tv, &b)) return;
    if (f == 24 || f == 25) {
        const int64_t full = is_signed ? int64_t(int32_t(sv)) * int32_t(tv) : int64_t(uint64_t(sv) * tv);
        // LO gets the exact product only if the full 64-bit product fits in it. 300 times 200
        // qualifies; 0x10000 times 0x10000 leaves LO at 0 and does not. HI is left without an
        // exact value.
        if (int64_t(int32_t(lo)) == full || (!is_signed && int64_t(lo) == full)) set_exact(cs.ex_cpu[kPgxpLo], a * b, lo);
        return;
    }
    // Division by zero and the one signed quotient that does not fit, 0x80000000 by -1, have no
    // quotient to shadow. Unsigned operands with the top bit set are left out too, because their
    // signed and unsigned readings differ.
    if (tv == 0 || (is_signed && sv == 0x80000000u && tv == 0xFFFFFFFFu)) return;
    if (!is_signed && ((sv | tv) & 0x80000000u)) return;
    // The exact quotient keeps the fraction: 7 / 2 leaves 3 in LO and 3.5 here.
    set_exact(cs.ex_cpu[kPgxpLo], a / b, lo);
}

}  // extern "C"
