// The GTE's 22 commands: fixed-point arithmetic with the console's saturation limits,
// FLAG bits and quirks. A command runs on an unpacked working copy, except NCLIP and
// AVSZ3/AVSZ4, which touch so few registers that they work on the stored words.
#include "core/report/picture_events.h"
#include <algorithm>
#include <array>
#include <cstdio>

#include "devices/gte/gte_hooks.h"
#include "devices/gte/gte_internal.h"

namespace {

enum Funct : uint32_t {
    RTPS = 0x01, NCLIP = 0x06, OP = 0x0C, DPCS = 0x10, INTPL = 0x11, MVMVA = 0x12,
    NCDS = 0x13, CDP = 0x14, NCDT = 0x16, NCCS = 0x1B, CC = 0x1C, NCS = 0x1E, NCT = 0x20,
    SQR = 0x28, DCPL = 0x29, DPCT = 0x2A, AVSZ3 = 0x2D, AVSZ4 = 0x2E, RTPT = 0x30,
    GPF = 0x3D, GPL = 0x3E, NCCT = 0x3F,
};

constexpr uint64_t known_mask() {
    constexpr uint32_t all[] = {RTPS, NCLIP, OP, DPCS, INTPL, MVMVA, NCDS, CDP, NCDT, NCCS, CC,
                                NCS, NCT, SQR, DCPL, DPCT, AVSZ3, AVSZ4, RTPT, GPF, GPL, NCCT};
    uint64_t m = 0;
    for (uint32_t f : all) m |= uint64_t(1) << f;
    return m;
}
constexpr uint64_t kKnown = known_mask();

constexpr int64_t kMacMax = int64_t(1) << 43;

int64_t clamp64(int64_t v, int64_t lo, int64_t hi, uint32_t bit, uint32_t* flag) {
    if (v < lo) { *flag |= bit; return lo; }
    if (v > hi) { *flag |= bit; return hi; }
    return v;
}

// MAC0 range check of a 64-bit value; the value itself goes on unchanged.
int64_t check_mac0(int64_t v, uint32_t* flag) {
    if (v > INT32_MAX) *flag |= GTE_FLAG_MAC0_POS;
    else if (v < INT32_MIN) *flag |= GTE_FLAG_MAC0_NEG;
    return v;
}

// Moves a FIFO's entries one place towards its head, the last left for the new entry.
// Element by element: a library copy of a few bytes becomes a call.
template <typename T, size_t N>
void push_fifo(T (&fifo)[N]) {
    for (size_t e = 0; e + 1 < N; ++e) fifo[e] = fifo[e + 1];
}
template <typename T, size_t N, size_t K>
void push_fifo(T (&fifo)[N][K]) {
    for (size_t e = 0; e + 1 < N; ++e)
        for (size_t k = 0; k < K; ++k) fifo[e][k] = fifo[e + 1][k];
}

void finish_flag(uint32_t* flag) {
    if (*flag & GTE_FLAG_ERROR_MASK) *flag |= GTE_FLAG_ERROR;
}

// One command on the working copy. Component indexes i are 1..3 (MAC1..3, IR1..3).
struct Cmd {
    gte_work& w;
    int shift;      // 12 with sf, else 0
    bool lm;

    // A partial MAC sum: overflow bits, then the 44-bit wrap of the accumulator.
    int64_t check(int i, int64_t sum) {
        if (sum >= kMacMax) w.flag |= GTE_FLAG_MAC1_POS >> (i - 1);
        else if (sum < -kMacMax) w.flag |= GTE_FLAG_MAC1_NEG >> (i - 1);
        return int64_t(uint64_t(sum) << 20) >> 20;
    }
    int32_t mac_of(int64_t sum) const { return int32_t(sum >> shift); }
    int16_t sat_ir(int i, int32_t v, bool lm_bounds) {
        return int16_t(clamp64(v, lm_bounds ? 0 : -0x8000, 0x7FFF, GTE_FLAG_IR1_SAT >> (i - 1), &w.flag));
    }
    void set_mac_ir(int i, int64_t sum) {
        w.mac[i] = mac_of(sum);
        w.ir[i] = sat_ir(i, w.mac[i], lm);
    }

    // Checked row sums of t x 0x1000 + M x c (t may be null: no translation). Where no
    // partial sum of a row leaves the 44-bit range, the checks set nothing and the wraps
    // change nothing, so the plain sum is the checked one.
    [[gnu::always_inline]] void mat_vec(const int16_t (*m)[3], const int32_t c[3], const int32_t* t, int64_t out[3]) {
        for (int r = 0; r < 3; ++r) {
            const int64_t s0 = t ? int64_t(t[r]) * 0x1000 : 0;
            const int64_t s1 = s0 + int64_t(m[r][0]) * c[0];
            const int64_t s2 = s1 + int64_t(m[r][1]) * c[1];
            const int64_t s3 = s2 + int64_t(m[r][2]) * c[2];
            if (!((uint64_t(s1 + kMacMax) | uint64_t(s2 + kMacMax) | uint64_t(s3 + kMacMax)) >> 44)) [[likely]] {
                out[r] = s3;
                continue;
            }
            const int i = r + 1;
            int64_t s = check(i, s1);
            s = check(i, s + int64_t(m[r][1]) * c[1]);
            out[r] = check(i, s + int64_t(m[r][2]) * c[2]);
        }
    }
    void transform(const int16_t (*m)[3], const int32_t c[3], const int32_t* t) {
        int64_t s[3];
        mat_vec(m, c, t, s);
        for (int i = 1; i <= 3; ++i) set_mac_ir(i, s[i - 1]);
    }

    void push_colour() {
        uint8_t c[3];
        for (int i = 1; i <= 3; ++i)
            c[i - 1] = uint8_t(clamp64(w.mac[i] >> 4, 0, 255, GTE_FLAG_R_SAT >> (i - 1), &w.flag));
        push_fifo(w.rgb);
        w.rgb[2][0] = c[0];
        w.rgb[2][1] = c[1];
        w.rgb[2][2] = c[2];
        w.rgb[2][3] = w.rgbc[3];
    }

    int32_t vec_v(int n, int k) const { return w.v[n][k]; }
    void light(int n) {
        const int32_t c[3] = {vec_v(n, 0), vec_v(n, 1), vec_v(n, 2)};
        transform(w.mtx[GTE_MTX_LLM], c, nullptr);
    }
    void colour() {
        const int32_t c[3] = {w.ir[1], w.ir[2], w.ir[3]};
        transform(w.mtx[GTE_MTX_LCM], c, w.bk);
    }
    // a_i = (R, G, B)_i x IR_i << 4
    void colour_times_ir(int64_t a[3]) const {
        for (int i = 1; i <= 3; ++i) a[i - 1] = int64_t(w.rgbc[i - 1]) * w.ir[i] * 16;
    }
    // Interpolates a towards the far colour by IR0, then pushes the colour FIFO.
    void depth_cue(const int64_t a[3]) {
        for (int i = 1; i <= 3; ++i) {
            w.ir[i] = sat_ir(i, mac_of(check(i, int64_t(w.fc[i - 1]) * 0x1000 - a[i - 1])), false);
            set_mac_ir(i, check(i, a[i - 1] + int64_t(w.ir[0]) * w.ir[i]));
        }
        push_colour();
    }
    void colour_mul_push() {
        int64_t a[3];
        colour_times_ir(a);
        for (int i = 1; i <= 3; ++i) set_mac_ir(i, check(i, a[i - 1]));
        push_colour();
    }
    void colour_depth_push() {
        int64_t a[3];
        colour_times_ir(a);
        depth_cue(a);
    }

    void project(int n, bool last);
    void mvmva(uint32_t command);
};

void Cmd::project(int n, bool last) {
    const int32_t c[3] = {vec_v(n, 0), vec_v(n, 1), vec_v(n, 2)};
    int64_t s[3];
    mat_vec(w.mtx[GTE_MTX_RT], c, w.tr, s);
    for (int i = 1; i <= 3; ++i) w.mac[i] = mac_of(s[i - 1]);
    w.ir[1] = sat_ir(1, w.mac[1], lm);
    w.ir[2] = sat_ir(2, w.mac[2], lm);
    // IR3 takes the lm bounds, but its flag looks at the depth before any sf shift.
    const int64_t depth = s[2] >> 12;
    uint32_t ignored = 0;
    w.ir[3] = int16_t(clamp64(w.mac[3], lm ? 0 : -0x8000, 0x7FFF, 0, &ignored));
    if (depth < -0x8000 || depth > 0x7FFF) w.flag |= GTE_FLAG_IR3_SAT;

    push_fifo(w.sz);
    w.sz[3] = uint16_t(clamp64(depth, 0, 0xFFFF, GTE_FLAG_SZ_OTZ_SAT, &w.flag));

    const uint16_t h = gte_hook_effective_h(w.h);
    const int64_t q = gte_divide(h, w.sz[3], &w.flag);
    gte_x_factor factor;
    const int64_t xp = gte_hook_projection_x(q * w.ir[1], w.sz[3], &factor);
    const int64_t x = check_mac0(xp + w.ofx, &w.flag);
    const int64_t y = check_mac0(q * w.ir[2] + w.ofy, &w.flag);
    push_fifo(w.sxy);
    w.sxy[2][0] = int16_t(clamp64(x >> 16, -0x400, 0x3FF, GTE_FLAG_SX2_SAT, &w.flag));
    w.sxy[2][1] = int16_t(clamp64(y >> 16, -0x400, 0x3FF, GTE_FLAG_SY2_SAT, &w.flag));

    if (!gte_hook_tracking_suspended()) gte_view_capture(&w, factor.aspect, factor.num, factor.den);
    const gte_projection p = {x, y, h, factor, {s[0], s[1], s[2]}, uint8_t(shift != 0), uint8_t(lm)};
    gte_hook_projected_vertex(&w, n, &p);

    if (last) {
        // IR0 comes from the whole sum; MAC0 keeps only its low 32 bits.
        const int64_t cue = check_mac0(q * w.dqa + w.dqb, &w.flag);
        w.mac[0] = int32_t(cue);
        w.ir[0] = int16_t(clamp64(cue >> 12, 0, 0x1000, GTE_FLAG_IR0_SAT, &w.flag));
    }
}

void Cmd::mvmva(uint32_t command) {
    const uint32_t mx = GTE_CMD_MX(command), v = GTE_CMD_V(command), cv = GTE_CMD_CV(command);
    int16_t sub[3][3];
    const int16_t (*m)[3];
    if (mx < 3) {
        m = w.mtx[mx];
    } else {
        // mx 3 is no matrix of its own: the hardware reads this mix of values.
        const int16_t r = int16_t(w.rgbc[0] << 4);
        const int16_t rt13 = w.mtx[GTE_MTX_RT][0][2], rt22 = w.mtx[GTE_MTX_RT][1][1];
        const int16_t rows[3][3] = {{int16_t(-r), r, w.ir[0]}, {rt13, rt13, rt13}, {rt22, rt22, rt22}};
        std::copy(&rows[0][0], &rows[0][0] + 9, &sub[0][0]);
        m = sub;
    }
    int32_t c[3];
    for (int k = 0; k < 3; ++k) c[k] = v < 3 ? w.v[v][k] : w.ir[k + 1];
    const int32_t* t = cv == 0 ? w.tr : cv == 1 ? w.bk : cv == 2 ? w.fc : nullptr;
    if (cv != 2) {
        transform(m, c, t);
    } else {
        // The far-colour column is summed and flagged, then lost.
        for (int r = 0; r < 3; ++r) {
            const int i = r + 1;
            sat_ir(i, mac_of(check(i, int64_t(w.fc[r]) * 0x1000 + int64_t(m[r][0]) * c[0])), false);
            int64_t s = check(i, int64_t(m[r][1]) * c[1]);
            set_mac_ir(i, check(i, s + int64_t(m[r][2]) * c[2]));
        }
    }
    if (!gte_hook_tracking_suspended()) gte_hook_mvmva(command, c, &w);
}

void run(Cmd& k, uint32_t command) {
    gte_work& w = k.w;
    int64_t a[3];
    switch (GTE_CMD_FUNCT(command)) {
    case RTPS: k.project(0, true); break;
    case RTPT: k.project(0, false); k.project(1, false); k.project(2, true); break;
    case MVMVA: k.mvmva(command); break;
    case OP: {
        const int64_t d1 = w.mtx[GTE_MTX_RT][0][0], d2 = w.mtx[GTE_MTX_RT][1][1], d3 = w.mtx[GTE_MTX_RT][2][2];
        const int64_t p[3] = {d2 * w.ir[3] - d3 * w.ir[2], d3 * w.ir[1] - d1 * w.ir[3], d1 * w.ir[2] - d2 * w.ir[1]};
        for (int i = 1; i <= 3; ++i) k.set_mac_ir(i, p[i - 1]);
        break;
    }
    case SQR:
        for (int i = 1; i <= 3; ++i) k.set_mac_ir(i, int64_t(w.ir[i]) * w.ir[i]);
        break;
    case NCS: k.light(0); k.colour(); k.push_colour(); break;
    case NCT: for (int n = 0; n < 3; ++n) { k.light(n); k.colour(); k.push_colour(); } break;
    case NCCS: k.light(0); k.colour(); k.colour_mul_push(); break;
    case NCCT: for (int n = 0; n < 3; ++n) { k.light(n); k.colour(); k.colour_mul_push(); } break;
    case NCDS: k.light(0); k.colour(); k.colour_depth_push(); break;
    case NCDT: for (int n = 0; n < 3; ++n) { k.light(n); k.colour(); k.colour_depth_push(); } break;
    case CC: k.colour(); k.colour_mul_push(); break;
    case CDP: k.colour(); k.colour_depth_push(); break;
    case DCPL: k.colour_depth_push(); break;
    case DPCS:
        for (int i = 0; i < 3; ++i) a[i] = int64_t(w.rgbc[i]) << 16;
        k.depth_cue(a);
        break;
    case DPCT:
        for (int n = 0; n < 3; ++n) {
            for (int i = 0; i < 3; ++i) a[i] = int64_t(w.rgb[0][i]) << 16;
            k.depth_cue(a);
        }
        break;
    case INTPL:
        for (int i = 0; i < 3; ++i) a[i] = int64_t(w.ir[i + 1]) * 0x1000;
        k.depth_cue(a);
        break;
    case GPF:
        for (int i = 1; i <= 3; ++i) k.set_mac_ir(i, int64_t(w.ir[0]) * w.ir[i]);
        k.push_colour();
        break;
    case GPL:
        for (int i = 1; i <= 3; ++i)
            k.set_mac_ir(i, (int64_t(w.mac[i]) << k.shift) + int64_t(w.ir[0]) * w.ir[i]);
        k.push_colour();
        break;
    }
}

int16_t sx_of(uint32_t sxy) { return int16_t(sxy); }
int16_t sy_of(uint32_t sxy) { return int16_t(sxy >> 16); }

// NCLIP, AVSZ3, AVSZ4: only the screen and depth FIFOs and ZSF3/ZSF4 are read, and
// only MAC0, OTZ and FLAG written.
void run_fast(cpu_state* cpu, uint32_t funct) {
    uint32_t* d = cpu->gte_data;
    const uint32_t* c = cpu->gte_ctrl;
    uint32_t flag = 0;
    if (funct == NCLIP) {
        const int64_t x0 = sx_of(d[GTE_SXY0]), y0 = sy_of(d[GTE_SXY0]);
        const int64_t x1 = sx_of(d[GTE_SXY1]), y1 = sy_of(d[GTE_SXY1]);
        const int64_t x2 = sx_of(d[GTE_SXY2]), y2 = sy_of(d[GTE_SXY2]);
        const int64_t s = check_mac0(x0 * y1 + x1 * y2 + x2 * y0 - x0 * y2 - x1 * y0 - x2 * y1, &flag);
        d[GTE_MAC0] = uint32_t(gte_hook_nclip(cpu, int32_t(s)));
    } else {
        int64_t sum = int64_t(d[GTE_SZ1] & 0xFFFF) + (d[GTE_SZ2] & 0xFFFF) + (d[GTE_SZ3] & 0xFFFF);
        int64_t zsf = int16_t(c[GTE_ZSF3]);
        if (funct == AVSZ4) {
            sum += d[GTE_SZ0] & 0xFFFF;
            zsf = int16_t(c[GTE_ZSF4]);
        }
        // OTZ comes from the whole product; MAC0 keeps only its low 32 bits.
        const int64_t depth = check_mac0(zsf * sum, &flag);
        d[GTE_MAC0] = uint32_t(int32_t(depth));
        d[GTE_OTZ] = uint32_t(clamp64(depth >> 12, 0, 0xFFFF, GTE_FLAG_SZ_OTZ_SAT, &flag));
    }
    finish_flag(&flag);
    cpu->gte_ctrl[GTE_FLAG] = flag;
}

}  // namespace

extern "C" {

int gte_command_known(uint32_t command) {
    return int((kKnown >> GTE_CMD_FUNCT(command)) & 1);
}

void gte_execute(cpu_state* cpu, uint32_t command) {
    const uint32_t funct = GTE_CMD_FUNCT(command);
    if (!gte_command_known(command)) {
        char text[64];
        std::snprintf(text, sizeof text, "unknown GTE command 0x%07X (funct 0x%02X)",
                      command & 0x1FFFFFFu, funct);
        gte_fatal_stop(text);
    }
    gte_hook_clear_degenerate();
    if (funct == NCLIP || funct == AVSZ3 || funct == AVSZ4) {
        run_fast(cpu, funct);
        return;
    }
    const bool projection = funct == RTPS || funct == RTPT;
    if (projection && !gte_hook_tracking_suspended()) gte_hook_note_projected(funct == RTPS ? 1 : 3);
    gte_work w;
    gte_unpack(cpu, &w, !projection);
    Cmd k{w, GTE_CMD_SF(command) ? 12 : 0, GTE_CMD_LM(command) != 0};
    run(k, command);
    if (projection && dome_probe_on())
        for (int i = funct == RTPS ? 3 : 1; i <= 3; ++i) dome_probe_note(cpu->r[31], int32_t(w.sz[i]));
    finish_flag(&w.flag);
    if (funct != MVMVA) gte_hook_command_ran(funct);
    gte_pack(cpu, &w, !projection);
}

}  // extern "C"
