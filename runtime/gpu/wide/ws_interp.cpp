// How interpreted guest code meets the widescreen site lists: per instruction kind, the
// lists in their order, the first match deciding the widened outcome.
#include "core/dispatch/wide_site_hooks.h"
#include "gpu/meta/gpu_meta.h"
#include "gpu/wide/ws_hooks.h"
#include "gpu/wide/ws_sites.h"
#include "gpu/wide/ws_site_records.h"

namespace {

// Decides, for each interpreted instruction offered to it, whether a widescreen site replaces the
// normal outcome. before_counted takes the registers, the address and the instruction word, lets
// before choose a handler by opcode, and returns a kind that tells how the written value is to be
// used. Loaded values go through after_load_counted instead. Both wrappers compare the widened
// outcome with the ordinary one and report a difference to the frame capture. The lists overlap in
// what they could accept, so the order of tests inside each handler is part of the behaviour.
constexpr int32_t kPlain = WIDE_SITE_PLAIN, kResult = WIDE_SITE_RESULT, kBranch = WIDE_SITE_BRANCH;

uint32_t rs_of(uint32_t w) { return (w >> 21) & 31; }
uint32_t rt_of(uint32_t w) { return (w >> 16) & 31; }
// The cast through int16_t sign-extends the immediate: 0xFFF0 becomes -16.
int32_t simm(uint32_t w) { return int16_t(w & 0xFFFFu); }

// Writes the replacement and returns its kind in one expression. Paths that return kPlain skip
// this, so they leave *value untouched.
int32_t give(uint32_t* value, uint32_t v, int32_t kind = kResult) {
    *value = v;
    return kind;
}

// The first two tests replace the result outright, while the bias lists shift the ordinary sum.
// The sums are unsigned, so they wrap as the guest's 32-bit registers do.
int32_t add_immediate(const uint32_t* r, uint32_t pc, uint32_t w, uint32_t* value) {
    int32_t angle = 0;
    if (ws_angle_site(pc, w, &angle)) return give(value, uint32_t(angle));
    // Only ADDIU from register 0 into a real register qualifies, the form that loads a signed
    // constant; the immediate itself is then the bound to push out.
    if ((w >> 26) == 9 && rs_of(w) == 0 && rt_of(w) != 0 && ws_is_signed_x_bound(pc, w))
        return give(value, uint32_t(ws_push_out_by_margin(simm(w))));
    const uint32_t base = r[rs_of(w)] + uint32_t(simm(w));
    if (ws_is_bias_lower_sites(pc)) return give(value, base - uint32_t(ws_activation_margin()));
    if (ws_is_bias_sites(pc)) return give(value, base + uint32_t(ws_activation_margin()));
    return kPlain;
}

int32_t special(const uint32_t* r, uint32_t pc, uint32_t w, uint32_t* value) {
    const uint32_t s = r[rs_of(w)], t = r[rt_of(w)];
    int res = 0;
    switch (w & 63) {
    case 34: case 35:  // SUB, SUBU
        // With register 0 as the first operand the subtraction is a negation, and the margin moves
        // it further down: t = 160 with a margin of 53 yields -213.
        if (rs_of(w) == 0 && ws_is_negsub_sites(pc)) return give(value, 0u - t - uint32_t(ws_margin()));
        return kPlain;
    case 36:  // AND
        if (ws_sxy_group_count()) {
            // The answer is a register number, or negative for no match. Whichever operand it
            // names is passed second to ws_mask_packed_x, with the other operand first.
            const int x = ws_sxy_fold_register(pc, w);
            if (x >= 0 && uint32_t(x) == rs_of(w)) return give(value, ws_mask_packed_x(t, s));
            if (x >= 0 && uint32_t(x) == rt_of(w)) return give(value, ws_mask_packed_x(s, t));
        }
        return kPlain;
    case 42: {  // SLT
        // The ordinary comparison is worked out beforehand because the cone and keep sites take it
        // as an input to their own decision.
        const int unwidened = int32_t(s) < int32_t(t);
        if (ws_scale_site(pc, w, int32_t(s), int32_t(t), &res)) return give(value, res);
        if (ws_aspect_cone_site(r, pc, w, unwidened, &res)) return give(value, res);
        if (ws_keep_site(pc, w, unwidened, &res)) return give(value, res);
        return kPlain;
    }
    case 43: {  // SLTU
        if (ws_packed_x_site(pc, w, s, t, &res)) return give(value, res);
        if (ws_scale_site(pc, w, int32_t(s), int32_t(t), &res)) return give(value, res);
        if (ws_keep_site(pc, w, s < t, &res)) return give(value, res);
        if (ws_is_screen_x_sites(pc)) return give(value, ws_x_in_wide_range(s, t));
        return kPlain;
    }
    default: return kPlain;
    }
}

int32_t set_less_immediate(const uint32_t* r, uint32_t pc, uint32_t w, uint32_t* value) {
    // SLTIU also sign-extends its immediate and only then compares unsigned, so one conversion
    // serves both opcodes.
    const uint32_t s = r[rs_of(w)], imm = uint32_t(simm(w));
    int res = 0;
    if ((w >> 26) == 10) {  // SLTI
        const int unwidened = int32_t(s) < int32_t(imm);
        if (ws_aspect_cone_site(r, pc, w, unwidened, &res)) return give(value, res);
        if (ws_keep_site(pc, w, unwidened, &res)) return give(value, res);
        if (ws_is_depth_sites(pc)) return give(value, int32_t(s) < ws_scale_by_aspect(int32_t(imm)));
        // For a listed site only a comparison with zero, a sign test, is widened. Other immediates
        // return plain here, so the lists below are not tried for them.
        if (ws_is_screen_x_sites(pc)) return imm == 0 ? give(value, ws_packed_x_left_of(int32_t(s))) : kPlain;
        if (ws_is_slti_lower_sites(pc)) return give(value, ws_x_below_left_edge(int32_t(s), int32_t(imm)));
        if (ws_is_slti_sites(pc)) return give(value, ws_x_below_right_edge(int32_t(s), int32_t(w & 0xFFFFu)));
        // The detector comes after the explicit lists so that a listed site wins, and it is asked
        // only when the immediate passes as a screen width.
        if (ws_auto_screen_x() && ws_is_screen_w_imm(w) && interp_detect_screen_x(pc, w))
            return give(value, ws_x_below_right_edge(int32_t(s), int32_t(w & 0xFFFFu)));
        return kPlain;
    }
    if (ws_keep_site(pc, w, s < imm, &res)) return give(value, res);
    if (ws_is_depth_sites(pc)) return give(value, s < uint32_t(ws_scale_by_aspect(int32_t(imm))));
    if (ws_is_vxrange_sites(pc)) return give(value, ws_x_in_vx_range(s, w));
    // The bound grows by two margins: 320 with a margin of 53 becomes 426. For an x already raised
    // by one margin, this accepts -53 up to 372 in unraised terms.
    if (ws_is_range_sites(pc)) return give(value, s < imm + 2u * uint32_t(ws_activation_margin()));
    if (ws_is_screen_x_sites(pc)) return give(value, ws_x_in_range(s, imm));
    if (ws_auto_screen_x() && ws_is_screen_w_imm(w) && interp_detect_screen_x(pc, w))
        return give(value, ws_x_in_range(s, imm));
    return kPlain;
}

// BLTZ and BGEZ sites, then branch keeps and masked rejects of every conditional branch.
int32_t conditional_branch(const uint32_t* r, uint32_t pc, uint32_t w, uint32_t* value) {
    const uint32_t op = w >> 26, s = r[rs_of(w)];
    // Opcode 1 keeps its condition in the rt field: 0 is BLTZ and 1 is BGEZ.
    if (op == 1 && rt_of(w) == 0) {
        if (ws_is_bltz_sites(pc)) return give(value, ws_x_left_of_left(int32_t(s)), kBranch);
        if (ws_is_screen_x_sites(pc)) return give(value, ws_packed_x_left_of(int32_t(s)), kBranch);
        if (ws_auto_screen_x() && interp_detect_screen_x(pc, w))
            return give(value, ws_x_left_of_left(int32_t(s)), kBranch);
    }
    if (op == 1 && rt_of(w) == 1 && ws_is_bgez_sites(pc)) return give(value, ws_x_at_least_left(int32_t(s)), kBranch);
    // The linking forms have rt of 16 or more. They leave here, before the keep and reject lists,
    // and run unwidened.
    if (op == 1 && rt_of(w) >= 16) return kPlain;
    // A value of 0 means not taken, so a kept branch falls through for as long as there is a
    // margin.
    if (ws_is_branch_keep_sites(pc) && ws_margin() > 0) return give(value, 0, kBranch);
    if (op == 5 || op == 1) {
        bool taken = op == 5 ? s != r[rt_of(w)] : (rt_of(w) == 0 ? int32_t(s) < 0 : int32_t(s) >= 0);
        // The site receives the ordinary verdict and returns its own. Only a changed verdict is
        // reported as a branch outcome; an equal one ends as kPlain.
        const int decided = ws_masked_reject_site(pc, w, s, taken ? 1 : 0);
        if (decided != int(taken)) return give(value, uint32_t(decided), kBranch);
    }
    return kPlain;
}

// Automatic push sites: ADDI, ADDIU, ADDU and OR that the interpreter's detector classifies.
bool push_site(const uint32_t* r, uint32_t pc, uint32_t w, uint32_t* value) {
    const uint32_t op = w >> 26;
    const bool kind = op == 8 || op == 9 || (op == 0 && ((w & 63) == 33 || (w & 63) == 37));
    // The cheap instruction test comes first, so most opcodes never reach the mode and 2D-frame
    // checks or the detector.
    if (!kind || !ws_auto_backdrop() || ws_mode() != 2 || ws_frame_is_2d(0)) return false;
    int32_t magnitude = 0;
    const int32_t push = interp_detect_push(pc, w, &magnitude);
    if (push == 0) return false;
    // For ADDU and OR a single operand is read, rt unless that is register 0, which is the value
    // of a register move: ADDU a0, s1, zero gives s1.
    const uint32_t v = op != 0 ? r[rs_of(w)] + uint32_t(simm(w)) : (rt_of(w) ? r[rt_of(w)] : r[rs_of(w)]);
    const int32_t out = ws_push_add_site(int32_t(v), push == 2, magnitude);
    *value = uint32_t(out);
    return true;
}

int32_t before(const uint32_t* r, uint32_t pc, uint32_t w, uint32_t* value) {
    // Detected pushes take precedence over the site lists for the same instruction.
    if (push_site(r, pc, w, value)) return kResult;
    switch (w >> 26) {
    case 0: return special(r, pc, w, value);
    case 1: case 4: case 5: case 6: case 7: return conditional_branch(r, pc, w, value);
    case 8: case 9: return add_immediate(r, pc, w, value);
    case 10: case 11: return set_less_immediate(r, pc, w, value);
    case 13:  // ORI
        if (rs_of(w) == 0 && rt_of(w) != 0 && ws_is_signed_x_bound(pc, w))
            return give(value, uint32_t(ws_push_out_by_margin(int32_t(w & 0xFFFFu))));
        return kPlain;
    case 15:  // LUI
        if (ws_is_signed_x_bound(pc, w)) return give(value, uint32_t(ws_scale_x_by_margin(int32_t(w << 16))));
        if (ws_is_screen_x_sites(pc)) return give(value, ws_widen_packed_x(w));
        return kPlain;
    case 41:  // SH
        // The store kind marks the value as the data to be written to memory, not as a register
        // result.
        if (ws_is_backdrop_x_site(pc)) return give(value, uint32_t(ws_widen_store_x16(int32_t(r[rt_of(w)]))), WIDE_SITE_STORE);
        return kPlain;
    default: return kPlain;
    }
}

// What the instruction yields unwidened (a branch: 1 when taken); false for kinds no
// site widens.
bool unwidened(const uint32_t* r, uint32_t w, uint32_t* out) {
    const uint32_t s = r[rs_of(w)], t = r[rt_of(w)], imm = uint32_t(simm(w));
    switch (w >> 26) {
    case 0:
        switch (w & 63) {
        case 33: *out = s + t; return true;
        case 34: case 35: *out = s - t; return true;
        case 36: *out = s & t; return true;
        case 37: *out = s | t; return true;
        case 42: *out = int32_t(s) < int32_t(t); return true;
        case 43: *out = s < t; return true;
        default: return false;
        }
    // Linking and other rt forms write *out too but return false, so the caller must not use it
    // then.
    case 1: *out = rt_of(w) == 0 ? int32_t(s) < 0 : int32_t(s) >= 0; return rt_of(w) <= 1;
    case 4: *out = s == t; return true;
    case 5: *out = s != t; return true;
    case 6: *out = int32_t(s) <= 0; return true;
    case 7: *out = int32_t(s) > 0; return true;
    case 8: case 9: *out = s + imm; return true;
    case 10: *out = int32_t(s) < int32_t(imm); return true;
    case 11: *out = s < imm; return true;
    case 13: *out = s | (w & 0xFFFFu); return true;
    case 15: *out = w << 16; return true;
    case 41: *out = t & 0xFFFFu; return true;
    default: return false;
    }
}

uint32_t after_load(uint32_t pc, uint32_t w, uint32_t v) {
    // The three lists in this block apply to LW alone; the clip-edge list below is open to the
    // other load widths as well.
    if ((w >> 26) == 35) {
        if (ws_is_viewport_width_site(pc)) return uint32_t(ws_viewport_width(int32_t(v)));
        if (ws_is_plane_nx_sites(pc)) return uint32_t(ws_scale_loaded_value(int32_t(v)));
        if (ws_is_xclip_load_sites(pc)) return ws_unbounded_if_wide(v);
    }
    if (!ws_is_clip_edge_x_load_sites(pc)) return v;
    const uint32_t widened = uint32_t(ws_widen_clip_edge(int32_t(v), ws_clip_edge_width()));
    // LHU keeps a halfword.
    return (w >> 26) == 37 ? widened & 0xFFFFu : widened;
}

// A site whose widened outcome differs from the unwidened one counts as a site change
// for the frame-capture slots.
int32_t before_counted(const uint32_t* r, uint32_t pc, uint32_t w, uint32_t* value) {
    const int32_t kind = before(r, pc, w, value);
    uint32_t plain = 0;
    if (kind == kPlain || !unwidened(r, w, &plain)) return kind;
    // SH stores only the low halfword, so a widened -53 is compared as 0xFFCB; the upper bits
    // would otherwise count as a change.
    const uint32_t got = (w >> 26) == 41 ? *value & 0xFFFFu : *value;
    if (got != plain) gpu_capture_note_site_change();
    return kind;
}

uint32_t after_load_counted(uint32_t pc, uint32_t w, uint32_t v) {
    const uint32_t out = after_load(pc, w, v);
    if (out != v) gpu_capture_note_site_change();
    return out;
}

int32_t match_pair(const uint32_t* words, int32_t count) { return ws_site_match_pair(words, count); }
int32_t screen_x_window(const uint32_t* words, int32_t count, int32_t index) {
    return ws_screen_x_window(words, count, index);
}

// The entries are matched by position, so their order must follow the fields of wide_site_hooks.
// Static storage keeps the table valid after its address is handed over.
const wide_site_hooks kHooks = {before_counted, after_load_counted, match_pair, screen_x_window};

}  // namespace

extern "C" void ws_install_interp_hooks(void) {
    wide_site_hooks_install(&kHooks);
    ws_rearm_interp_hooks();
}
