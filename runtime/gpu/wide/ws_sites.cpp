// The widescreen site lists: sorted address lists, paired lists and the small lists.
#include "gpu/wide/ws_sites.h"
#include <algorithm>
#include <cstdio>
#include "core/dispatch/wide_site_hooks.h"
#include "gpu/wide/ws_site_records.h"

// Keeps one global table of guest instruction sites and answers whether a program counter, or an
// address together with its instruction word, belongs to a given kind. Setters bound their input,
// mask addresses to physical and store the result; ws_rearm_interp_hooks then decides from the
// whole table whether the interpreter hooks run. Plain address lists are sorted for binary search,
// while paired and small lists keep input order and are scanned. Two scanners at the end read raw
// instruction words instead of addresses and compare their immediates with the configured screen
// sizes.
WsSites ws_sites;

namespace {

// Drops the top three address bits, so the cached and uncached views of one location compare
// equal: 0x80012340 and 0xA0012340 both become 0x00012340.
constexpr uint32_t kPhys = 0x1FFFFFFFu;

// The binary search relies on ws_build_site_list having left the addresses masked, sorted and
// unique; an entry written any other way could be missed.
bool in_list(const WsSiteList& l, uint32_t pc) {
    const uint32_t a = pc & kPhys;
    const uint32_t* end = l.addr + l.count;
    const uint32_t* it = std::lower_bound(l.addr, end, a);
    return it != end && *it == a;
}

// Compares whole values and masks nothing, so a caller must first bring the value into the form
// the list was stored in.
bool in_small(const uint32_t* list, int count, uint32_t value) {
    for (int i = 0; i < count; ++i)
        if (list[i] == value) return true;
    return false;
}

// A null array or a negative count becomes an empty list, which lets the setters below use null to
// clear.
int count_of(const void* array, int n) { return !array || n < 0 ? 0 : n; }

// Paired records: up to Cap, physical address and word, then the record's own data.
template <int Cap, typename Fill>
void set_pairs(WsPairList<Cap, WsPairSite>& list, const uint32_t* a, const uint32_t* words, int n, Fill fill) {
    // Entries past Cap are dropped without a message, and the first Cap in input order are kept.
    n = std::min(count_of(a, n), Cap);
    // A record matches on address and word together, so without the words there is nothing usable
    // to store.
    if (!words) n = 0;
    list.count = n;
    for (int i = 0; i < n; ++i) {
        // Both data fields start at zero, so a fill that does nothing leaves no value from an
        // earlier list. Duplicates stay, and ws_find_pair returns the first of them.
        list.item[i] = WsPairSite{a[i] & kPhys, words[i], 0, 0};
        fill(list.item[i], i);
    }
    ws_rearm_interp_hooks();
}

// With physical set the values are addresses and get masked; otherwise they are immediates and are
// stored whole.
void set_small(uint32_t* list, int* count, int cap, const uint32_t* a, int n, bool physical) {
    n = std::min(count_of(a, n), cap);
    *count = n;
    for (int i = 0; i < n; ++i) list[i] = physical ? a[i] & kPhys : a[i];
    ws_rearm_interp_hooks();
}

// MIPS keeps the major opcode in the top six bits and the immediate in the low sixteen: 0x28420140
// gives opcode 0x0A and immediate 0x0140, which is 320.
uint32_t opcode(uint32_t w) { return w >> 26; }
uint32_t imm16(uint32_t w) { return w & 0xFFFFu; }
// 0x0A is slti and 0x0B is sltiu; a bounds test may use either the signed or the unsigned compare.
bool is_slti_kind(uint32_t w) { return opcode(w) == 0x0A || opcode(w) == 0x0B; }

}  // namespace

extern "C" {

// Returns the number of addresses stored, which can be lower than count because of the cap and
// because duplicates are merged.
int ws_build_site_list(WsSiteList* list, const uint32_t* addresses, int count, const char* key) {
    if (!list) return 0;
    // Emptied before the input is checked, so a null array or a negative count still clears the
    // old list.
    list->count = 0;
    if (count < 0 || !addresses) return 0;
    if (count > WS_SITE_CAP) {
        fprintf(stderr,
                "[widescreen] %s: %d sites exceed the interpreter cap of %d; sites past the cap stay "
                "vanilla in interpreted code\n",
                key ? key : "?", count, WS_SITE_CAP);
        // The cut comes before the sort, so the first WS_SITE_CAP entries of the input survive,
        // not the lowest addresses.
        count = WS_SITE_CAP;
    }
    for (int i = 0; i < count; ++i) list->addr[i] = addresses[i] & kPhys;
    // Masking has to come before sorting, because it changes the order, and sorting before
    // std::unique, which merges only neighbours. For example 0x80010000 and 0xA0010000 end up as
    // one entry.
    std::sort(list->addr, list->addr + count);
    list->count = int(std::unique(list->addr, list->addr + count) - list->addr);
    ws_rearm_interp_hooks();
    return list->count;
}

// Replaces three lists in one call, so passing null for one of them empties it rather than keeping
// its old content.
void ws_set_bias_sites(const uint32_t* bias, int bias_count, const uint32_t* slti, int slti_count,
                       const uint32_t* range, int range_count) {
    ws_build_site_list(&ws_sites.bias, bias, bias_count, "bias_sites");
    ws_build_site_list(&ws_sites.slti, slti, slti_count, "slti_sites");
    ws_build_site_list(&ws_sites.range, range, range_count, "range_sites");
}

void ws_set_slti_lower_sites(const uint32_t* a, int n) { ws_build_site_list(&ws_sites.slti_lower, a, n, "slti_lower_sites"); }
void ws_set_bias_lower_sites(const uint32_t* a, int n) {
    // This list caps without a message.
    ws_build_site_list(&ws_sites.bias_lower, a, std::min(n, WS_SITE_CAP), "bias_lower_sites");
}
void ws_set_negsub_sites(const uint32_t* a, int n) { ws_build_site_list(&ws_sites.negsub, a, n, "negsub_sites"); }
void ws_set_vxrange_sites(const uint32_t* a, int n) { ws_build_site_list(&ws_sites.vxrange, a, n, "vxrange_sites"); }
void ws_set_depth_sites(const uint32_t* a, int n) { ws_build_site_list(&ws_sites.depth, a, n, "depth_sites"); }
void ws_set_plane_nx_sites(const uint32_t* a, int n) { ws_build_site_list(&ws_sites.plane_nx, a, n, "plane_nx_sites"); }
void ws_set_xclip_load_sites(const uint32_t* a, int n) { ws_build_site_list(&ws_sites.xclip_load, a, n, "xclip_load_sites"); }

void ws_set_branch_sites(const uint32_t* bltz, int bltz_count, const uint32_t* bgez, int bgez_count,
                         const uint32_t* keep, int keep_count) {
    ws_build_site_list(&ws_sites.bltz, bltz, bltz_count, "bltz_sites");
    ws_build_site_list(&ws_sites.bgez, bgez, bgez_count, "bgez_sites");
    ws_build_site_list(&ws_sites.branch_keep, keep, keep_count, "branch_keep_sites");
}

void ws_set_clip_edge_sites(const uint32_t* a, int n, int clip_edge_width) {
    ws_build_site_list(&ws_sites.clip_edge, a, n, "clip_edge_x_load_sites");
    // Zero or a negative width selects 320, so readers of the width get a positive number.
    ws_sites.clip_edge_width = clip_edge_width > 0 ? clip_edge_width : 320;
}

void ws_set_screen_x_sites(const uint32_t* a, int n) { ws_build_site_list(&ws_sites.screen_x, a, n, "screen_x_sites"); }

void ws_set_signed_x_bound_sites(const uint32_t* a, const uint32_t* words, int n) {
    set_pairs(ws_sites.signed_x_bound, a, words, n, [](WsPairSite&, int) {});
}

void ws_set_keep_sites(const uint32_t* a, const uint32_t* words, const int* results, int n) {
    // Results are reduced to 0 or 1, and a null array means 0 throughout. The fill runs just for
    // entries that survived the cap, so i stays within the caller's count.
    set_pairs(ws_sites.keep, a, words, n, [&](WsPairSite& s, int i) { s.data = results && results[i] ? 1 : 0; });
}

void ws_set_packed_x_sites(const uint32_t* a, const uint32_t* words, int n) {
    set_pairs(ws_sites.packed_x, a, words, n, [](WsPairSite&, int) {});
}

void ws_set_masked_reject_sites(const uint32_t* a, const uint32_t* words, const uint32_t* masks, int n) {
    // An out-of-range count is reported and capped rather than ending the process.
    if (n > 256 || n < 0) {
        fprintf(stderr, "morvelant: invalid masked reject site count %d\n", n);
        n = n < 0 ? 0 : 256;
    }
    // The mask is stored whole, unlike the flags of the keep and scale sites; a null array gives
    // masks of zero.
    set_pairs(ws_sites.masked_reject, a, words, n, [&](WsPairSite& s, int i) { s.data = masks ? masks[i] : 0; });
}

void ws_set_scale_sites(const uint32_t* a, const uint32_t* words, const int* operands, const int* half_extents,
                        int n) {
    // data becomes a 0 or 1 operand flag and extra the signed half extent; either array may be
    // null and then counts as zeros.
    set_pairs(ws_sites.scale, a, words, n, [&](WsPairSite& s, int i) {
        s.data = operands && operands[i] ? 1 : 0;
        s.extra = half_extents ? half_extents[i] : 0;
    });
}

void ws_set_angle_sites(const uint32_t* a, const uint32_t* words, int n) {
    set_pairs(ws_sites.angle, a, words, n, [](WsPairSite&, int) {});
}

// The fold arrays hold four slots per group even when a group has three folds, so group 2 starts
// at index 8. The consumer arrays hold one entry per group.
void ws_set_sxy_groups(const int* fold_counts, const uint32_t* fold_addresses, const uint32_t* fold_words,
                       const int* fold_registers, const uint32_t* consumer_addresses, const uint32_t* consumer_words,
                       int n) {
    auto& l = ws_sites.sxy;
    l.count = 0;
    n = std::min(count_of(fold_counts, n), 64);
    if (!fold_addresses || !fold_words || !fold_registers || !consumer_addresses || !consumer_words) n = 0;
    for (int i = 0; i < n; ++i) {
        // Groups with another fold count are skipped without leaving a gap, so a stored index can
        // differ from the input index and the final count can be below n.
        if (fold_counts[i] != 3 && fold_counts[i] != 4) continue;
        WsSxyGroup& g = l.item[l.count++];
        // Clears the slot first, so a three-fold group that replaces a four-fold one keeps no old
        // fourth entry.
        g = WsSxyGroup{};
        g.folds = fold_counts[i];
        for (int f = 0; f < g.folds; ++f) {
            g.addr[f] = fold_addresses[i * 4 + f] & kPhys;
            g.word[f] = fold_words[i * 4 + f];
            // Five bits name a MIPS register, so the stored number stays within 0 to 31.
            g.reg[f] = uint8_t(fold_registers[i * 4 + f] & 31);
        }
        g.consumer_addr = consumer_addresses[i] & kPhys;
        g.consumer_word = consumer_words[i];
    }
    ws_rearm_interp_hooks();
}

// Addresses and words are required; without either, the list becomes empty. The other arrays are
// optional and fall back to zero, except the queue guard, which falls back to on.
void ws_set_aspect_cone(const uint32_t* a, const uint32_t* words, const int* thresholds, const int* object_regs,
                        const int* x_regs, const int* z_regs, const int* y_regs, const int* queue_guards, int n,
                        const WsConeTable* table) {
    auto& l = ws_sites.cone;
    n = std::min(count_of(a, n), 256);
    if (!words) n = 0;
    l.count = n;
    auto reg = [](const int* r, int i) { return uint8_t(r ? r[i] & 31 : 0); };
    for (int i = 0; i < n; ++i) {
        WsConeSite& s = l.item[i];
        // A fresh record also zeroes the outcome counters, so counts of an earlier site do not
        // carry over.
        s = WsConeSite{};
        s.addr = a[i] & kPhys;
        s.word = words[i];
        s.threshold = thresholds ? thresholds[i] : 0;
        s.object_reg = reg(object_regs, i);
        s.x_reg = reg(x_regs, i);
        s.z_reg = reg(z_regs, i);
        s.y_reg = reg(y_regs, i);
        s.queue_guard = queue_guards ? (queue_guards[i] ? 1 : 0) : 1;
    }
    // Without a table, the three forward offsets are 0, 2 and 4, and the remaining values are
    // zero.
    ws_sites.cone_table = table ? *table : WsConeTable{0, {0, 2, 4}, 0, 0, 0, {}, {}, {}};
    // Runs after the new sites and table are in place and before the hooks are armed again, so the
    // hooks do not start on state built from the old set.
    ws_cone_reset();
    ws_rearm_interp_hooks();
}

void ws_set_auto_flags(int auto_screen_x, int auto_backdrop) {
    ws_sites.auto_screen_x = auto_screen_x ? 1 : 0;
    ws_sites.auto_backdrop = auto_backdrop ? 1 : 0;
    ws_rearm_interp_hooks();
}

// Unlike the address setters, an empty or null list here keeps the earlier values, so widths can
// be changed without touching heights.
void ws_set_screen_imms(const uint32_t* widths, int width_count, const uint32_t* heights, int height_count) {
    if (count_of(widths, width_count) > 0) set_small(ws_sites.screen_w, &ws_sites.screen_w_count, 8, widths, width_count, false);
    if (count_of(heights, height_count) > 0) set_small(ws_sites.screen_h, &ws_sites.screen_h_count, 8, heights, height_count, false);
}

void ws_set_backdrop_x_sites(const uint32_t* a, int n) {
    set_small(ws_sites.backdrop_x, &ws_sites.backdrop_x_count, 16, a, n, true);
}

void ws_set_viewport_width_sites(const uint32_t* a, int n) {
    set_small(ws_sites.viewport_width, &ws_sites.viewport_width_count, 16, a, n, true);
}

// Computes the answer afresh from the table, so a setter need not know what the other lists hold.
// A newly added list has to be included here, or its sites alone would not arm the hooks.
void ws_rearm_interp_hooks(void) {
    const WsSites& s = ws_sites;
    const WsSiteList* lists[] = {&s.bias,     &s.bias_lower, &s.range,      &s.slti,      &s.slti_lower,
                                 &s.negsub,   &s.vxrange,    &s.depth,      &s.plane_nx,  &s.xclip_load,
                                 &s.bltz,     &s.bgez,       &s.branch_keep, &s.clip_edge, &s.screen_x};
    // Screen widths and heights are left out because they are constants to compare with, not
    // sites; setting them does not arm anything by itself.
    bool any = s.auto_screen_x || s.auto_backdrop || s.keep.count || s.masked_reject.count || s.packed_x.count ||
               s.scale.count || s.angle.count || s.signed_x_bound.count || s.cone.count || s.sxy.count ||
               s.backdrop_x_count || s.viewport_width_count;
    for (const WsSiteList* l : lists) any = any || l->count > 0;
    wide_site_hooks_arm(any);
}

// These tests accept an unmasked program counter, since in_list masks it, and return 1 or 0.
int ws_is_bias_sites(uint32_t pc) { return in_list(ws_sites.bias, pc); }
int ws_is_bias_lower_sites(uint32_t pc) { return in_list(ws_sites.bias_lower, pc); }
int ws_is_range_sites(uint32_t pc) { return in_list(ws_sites.range, pc); }
int ws_is_slti_sites(uint32_t pc) { return in_list(ws_sites.slti, pc); }
int ws_is_slti_lower_sites(uint32_t pc) { return in_list(ws_sites.slti_lower, pc); }
int ws_is_negsub_sites(uint32_t pc) { return in_list(ws_sites.negsub, pc); }
int ws_is_vxrange_sites(uint32_t pc) { return in_list(ws_sites.vxrange, pc); }
int ws_is_depth_sites(uint32_t pc) { return in_list(ws_sites.depth, pc); }
int ws_is_plane_nx_sites(uint32_t pc) { return in_list(ws_sites.plane_nx, pc); }
int ws_is_xclip_load_sites(uint32_t pc) { return in_list(ws_sites.xclip_load, pc); }
int ws_is_bltz_sites(uint32_t pc) { return in_list(ws_sites.bltz, pc); }
int ws_is_bgez_sites(uint32_t pc) { return in_list(ws_sites.bgez, pc); }
int ws_is_branch_keep_sites(uint32_t pc) { return in_list(ws_sites.branch_keep, pc); }
int ws_is_clip_edge_x_load_sites(uint32_t pc) { return in_list(ws_sites.clip_edge, pc); }
int ws_is_screen_x_sites(uint32_t pc) { return in_list(ws_sites.screen_x, pc); }
// Also needs the instruction word, so an address that now holds other code does not match.
int ws_is_signed_x_bound(uint32_t pc, uint32_t word) { return ws_find_pair(ws_sites.signed_x_bound, pc, word) != nullptr; }
// in_small does not mask, so the address is made physical here to match how set_small stored it.
int ws_is_backdrop_x_site(uint32_t pc) { return in_small(ws_sites.backdrop_x, ws_sites.backdrop_x_count, pc & kPhys); }
int ws_is_viewport_width_site(uint32_t pc) {
    return in_small(ws_sites.viewport_width, ws_sites.viewport_width_count, pc & kPhys);
}
// Keeping the low 16 bits lets a sign-extended immediate match as well as a raw one.
int ws_is_screen_w_imm(uint32_t imm) { return in_small(ws_sites.screen_w, ws_sites.screen_w_count, imm & 0xFFFFu); }
int ws_clip_edge_width(void) { return ws_sites.clip_edge_width; }
int ws_auto_screen_x(void) { return ws_sites.auto_screen_x; }
int ws_auto_backdrop(void) { return ws_sites.auto_backdrop; }
int ws_sxy_group_count(void) { return ws_sites.sxy.count; }

// Register 0 is a possible result, so callers must test for a negative value rather than for zero.
int ws_sxy_fold_register(uint32_t pc, uint32_t word) {
    const uint32_t a = pc & kPhys;
    for (int i = 0; i < ws_sites.sxy.count; ++i) {
        const WsSxyGroup& g = ws_sites.sxy.item[i];
        // Stops at the group's own fold count, so the zeroed fourth slot of a three-fold group
        // cannot match address 0.
        for (int f = 0; f < g.folds; ++f)
            if (g.addr[f] == a && g.word[f] == word) return g.reg[f];
    }
    return -1;
}

// Reports whether the words compare against both a known width and a known height, in either
// order. With 320 and 240 configured, an slti by 240 followed later by an sltiu by 320 gives 1.
// Null words or a count of zero give 0.
int ws_site_match_pair(const uint32_t* words, int count) {
    bool width = false, height = false;
    for (int i = 0; words && i < count; ++i) {
        if (!is_slti_kind(words[i])) continue;
        const uint32_t imm = imm16(words[i]);
        width = width || in_small(ws_sites.screen_w, ws_sites.screen_w_count, imm);
        height = height || in_small(ws_sites.screen_h, ws_sites.screen_h_count, imm);
    }
    return width && height;
}

// Recognises a bltz that belongs to a horizontal screen test. Either the next word compares with a
// screen width, or the branch tests a sum whose matching difference is compared with one shortly
// after: addu r2,r3,r4; bltz r2; nop; subu r5,r3,r4; slti r6,r5,320 gives 1 for the bltz.
int ws_screen_x_window(const uint32_t* words, int count, int index) {
    if (!words || index < 0 || index >= count) return 0;
    const uint32_t w = words[index];
    // Opcode 1 covers several branches told apart by the register field at bit 16; zero there is
    // bltz, while bgez has 1.
    if (opcode(w) != 0x01 || ((w >> 16) & 31) != 0) return 0;
    // Checks the upper bound itself, so the loops below may ask for positions beyond the last
    // word.
    auto width_test = [&](int i) { return i < count && is_slti_kind(words[i]) && ws_is_screen_w_imm(imm16(words[i])); };
    if (width_test(index + 1)) return 1;
    // The second form needs the word before the branch, which does not exist at index 0.
    if (index == 0) return 0;
    const uint32_t add = words[index - 1];
    const uint32_t rs = (w >> 21) & 31;
    // Function 0x21 is addu, and its destination must be the register the branch tests.
    if (opcode(add) != 0 || (add & 63) != 0x21 || ((add >> 11) & 31) != rs) return 0;
    const uint32_t ars = (add >> 21) & 31, art = (add >> 16) & 31;
    for (int i = index + 1; i <= index + 4 && i < count; ++i) {
        const uint32_t s = words[i];
        // Function 0x23 is subu; it must use the same two registers in the same order as the addu,
        // since swapping them would negate the difference.
        if (opcode(s) != 0 || (s & 63) != 0x23 || ((s >> 21) & 31) != ars || ((s >> 16) & 31) != art) continue;
        for (int j = i + 1; j <= i + 2; ++j)
            if (width_test(j)) return 1;
    }
    return 0;
}

}  // extern "C"
