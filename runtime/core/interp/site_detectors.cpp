// The interpreter's code-pattern site detectors: push sites (two additions that derive
// two screen values from one quotient of a multiply by 0x66666667 of a scratchpad
// halfword) and pair sites (windows the GPU's pair tests accept), each with a verdict
// cache per PC.
#include "core/interp/site_detectors.h"

#include <cstring>

#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "core/dispatch/wide_site_hooks.h"

namespace {

// Recognises two code patterns around a PC in guest RAM by reading the instruction words near it,
// and remembers the answer per PC. For a push site, interp_push_scan starts at a MULT, traces its
// operands backwards to the constant and the scratchpad load, then follows the quotient forwards
// to two additions with different offsets. For a pair site, the window goes to replaceable match
// functions. Both share one window buffer and scan counter in D, and a cached verdict holds only
// while the PC, the memory generation and the instruction word agree.
constexpr uint32_t kPhys = 0x1FFFFFFFu, kMagic = 0x66666667u, kScratchHalf = 0x1F800176u;

uint32_t op(uint32_t w) { return w >> 26; }
uint32_t rs(uint32_t w) { return (w >> 21) & 31; }
uint32_t rt(uint32_t w) { return (w >> 16) & 31; }
uint32_t rd(uint32_t w) { return (w >> 11) & 31; }
uint32_t sa(uint32_t w) { return (w >> 6) & 31; }
uint32_t fn(uint32_t w) { return w & 63; }
int32_t simm(uint32_t w) { return int16_t(w & 0xFFFF); }
bool special(uint32_t w, uint32_t f) { return op(w) == 0 && fn(w) == f; }
bool cond_branch(uint32_t w) { return op(w) == 1 || (op(w) >= 4 && op(w) <= 7); }
bool jr_or_jalr(uint32_t w) { return special(w, 8) || special(w, 9); }
enum : uint32_t { kSll = 0, kSra = 3, kMfhi = 16, kMult = 24, kAddu = 33, kSubu = 35, kOr = 37 };

// The nearest writer of reg before p, down to lo; a J's delay slot continues at the
// one branch to the code after it, a level deeper. -1 when there is none.
int32_t writer_of(const uint32_t* w, int32_t p, int32_t lo, uint32_t reg, int32_t& depth) {
    // Callers rule out register 0 first: a NOP decodes as a write to register 0 and would pass for
    // its writer.
    int32_t q = p - 1;
    while (q >= lo) {
        if (q > lo && op(w[q - 1]) == 2) {
            // Nothing falls through a J, so the code after its slot is entered from elsewhere.
            // With a J at 10, its slot at 11 and a lone branch at 5 to word 12, the search goes on
            // at 6, that branch's slot. The branch found lies before the J, so q always moves
            // down. depth is the caller's own variable, so the jump also shortens the rest of its
            // trace.
            const int32_t b = interp_unique_branch_to(w, q + 1, lo);
            if (b < 0 || --depth <= 0) return -1;
            q = b + 1;
            continue;
        }
        // A call may change any register but s0 to s7 (16 to 23), so a trace of another one ends
        // here. The call's delay slot has been looked at already, being the later word.
        if ((op(w[q]) == 3 || special(w[q], 9)) && (reg < 16 || reg > 23)) return -1;
        if (interp_insn_dest_reg(w[q]) == int32_t(reg)) return q;
        --q;
    }
    return -1;
}

// A T copy: ADDU or OR with T and r0.
bool copies(uint32_t w, uint32_t t) {
    return (special(w, kAddu) || special(w, kOr)) && ((rs(w) == t && rt(w) == 0) || (rt(w) == t && rs(w) == 0));
}

// The five words after a copy of T into K that only re-derive T.
bool skip_sequence(const uint32_t* w, uint32_t k, uint32_t t, uint32_t kreg) {
    // With the copy at k, this is SLL T,T,16 and then BGEZ T to k + 6 with ADDIU T,K,imm in its
    // slot. When the branch is not taken, K is cleared and the same ADDIU runs again, so T becomes
    // imm alone.
    const uint32_t sll = t << 16 | t << 11 | 16u << 6 | kSll;
    const uint32_t bgez = 1u << 26 | t << 21 | 1u << 16 | 3;
    const uint32_t third = w[k + 3];
    const bool addiu = op(third) == 9 && rs(third) == kreg && rt(third) == t;
    const uint32_t clear = kreg << 11 | kAddu;  // addu K, r0, r0
    return w[k + 1] == sll && w[k + 2] == bgez && addiu && w[k + 4] == clear && w[k + 5] == third;
}

// The two additions found: f is the register holding the first result, a1 and a2 are their
// addresses, e and u their signed offsets.
struct Addition {
    bool first, second;
    uint32_t f, a1, a2;
    int32_t e, u;
};

// Step 3 of the scan from the SRA at s with tracked register t: true when both
// additions were found.
bool additions(const uint32_t* w, uint32_t n, uint32_t s, uint32_t start, uint32_t t, Addition& a) {
    a = Addition{};
    uint32_t end = s + 1 + 8;
    for (uint32_t k = s + 1; k < end && k < n; ++k) {
        const uint32_t x = w[k], addr = start + 4 * k;
        if (op(x) == 2) {
            // Execution leaves after the J's delay slot, so that slot is the last word scanned; an
            // earlier end stays.
            if (k + 2 < end) end = k + 2;
            continue;
        }
        if (op(x) == 3 || cond_branch(x) || jr_or_jalr(x)) return false;
        if ((op(x) == 8 || op(x) == 9) && rs(x) == t) {
            if (!a.first) {
                // An addition onto T itself destroys the quotient before a second value can be
                // derived from it.
                if (rt(x) == t) return false;
                a.first = true;
                a.f = rt(x);
                a.a1 = addr;
                a.e = simm(x);
            } else if (rt(x) != a.f) {
                a.second = true;
                a.a2 = addr;
                a.u = simm(x);
            } else {
                return false;  // the first result overwritten
            }
        } else if (copies(x, t)) {
            const uint32_t kreg = rd(x);
            if (kreg == t) return false;
            if (!a.first) {
                // The sequence is stepped over: k + 5 and the loop's increment lead to k + 6,
                // where a fresh span of eight words starts. Seven words must remain so that k + 6
                // is still inside the window.
                if (n - k >= 7 && skip_sequence(w, k, t, kreg)) {
                    end = k + 14;
                    k += 5;
                    continue;
                }
                // A plain copy counts as an addition with offset 0.
                a.first = true;
                a.f = kreg;
                a.a1 = addr;
                a.e = 0;
            } else if (kreg != a.f) {
                a.second = true;
                a.a2 = addr;
                a.u = 0;
            }
        } else if (((special(x, kAddu) && rs(x) && rt(x)) || special(x, kSubu)) && (rs(x) == t || rt(x) == t)) {
            // The sum or difference becomes the tracked value, but only before the first addition;
            // later the two results would no longer share one base.
            if (a.first) return false;
            t = rd(x);
        } else if (op(x) >= 8 && op(x) <= 15) {
            if (rt(x) == t || (a.first && rt(x) == a.f)) return false;
        } else if (op(x) == 0) {
            if (rd(x) == t || (a.first && rd(x) == a.f)) return false;
        }
        if (a.first && a.second) return true;
    }
    return false;
}

// Step 2: the SRA by 5 of the MFHI's register after the MULT at i; -1 when none.
int32_t quotient_sra(const uint32_t* w, uint32_t n, uint32_t i) {
    // q is the register of the latest MFHI, -1 before one is seen. HI of a product with 0x66666667
    // is about 0.4 times the operand, and the shift by 5 makes that a division by 80: 800 gives HI
    // 320 and then 10. A branch or jump ends the search.
    int32_t q = -1;
    for (uint32_t j = i + 1; j <= i + 16 && j < n; ++j) {
        const uint32_t x = w[j];
        if (special(x, kMfhi)) q = int32_t(rd(x));
        else if (q >= 0 && special(x, kSra) && rt(x) == uint32_t(q) && sa(x) == 5) return int32_t(j);
        else if ((op(x) >= 1 && op(x) <= 7) || jr_or_jalr(x)) return -1;
    }
    return -1;
}

void add_record(push_site_record* out, uint32_t& count, uint32_t capacity, uint32_t addr, int32_t kind,
                uint32_t distance) {
    // The first record for an address stands, and records beyond the capacity are dropped
    // silently.
    for (uint32_t i = 0; i < count; ++i)
        if (out[i].addr == addr) return;
    if (count < capacity) out[count++] = {addr, kind, uint16_t(distance)};
}

// The code window around a RAM offset: words from max(off - 512, 0) while they fit
// before min(RAM size, off + reach), at most max words.
struct Window {
    // start is the RAM offset of words[0], so word i lies at start + 4 * i.
    uint32_t words[SITE_PUSH_WINDOW_WORDS];
    uint32_t count, start;
};

uint32_t ram_word(uint32_t off) {
    uint32_t v;
    std::memcpy(&v, mem_ram() + (off & mem_ram_mask() & ~3u), 4);
    return v;
}

void read_window(Window& win, uint32_t off, uint32_t reach, uint32_t max) {
    // For offset 0x1000 and a reach of 512 the window runs from 0xE00 to 0x1200, 256 words if max
    // allows. Near the start of RAM it begins at 0, so the PC's own word is not at a fixed index.
    win.start = off > 512 ? off - 512 : 0;
    const uint32_t size = mem_ram_size();
    const uint32_t end = off + reach < size ? off + reach : size;
    win.count = 0;
    for (uint32_t a = win.start; a + 4 <= end && win.count < max; a += 4) win.words[win.count++] = ram_word(a);
}

// used tells a cleared entry from a real verdict for PC 0. A kind of 0 is a verdict too, so a PC
// that is no site is not scanned again.
struct Verdict {
    bool used;
    uint32_t pc, generation, word;
    int32_t kind;
    uint16_t distance;
};

struct Detectors {
    Verdict push[SITE_CACHE_ENTRIES], pair_branch[SITE_CACHE_ENTRIES], pair[SITE_CACHE_ENTRIES];
    site_pair_tests tests;
    uint64_t scans;
    Window win;
} D;

// The RAM offset of a PC, or -1 when it is not in RAM.
int64_t ram_offset(uint32_t pc) {
    const uint32_t p = pc & kPhys;
    return p < 0x800000 ? int64_t(p & mem_ram_mask()) : -1;
}

// A valid entry for pc, or null; *slot is where a new verdict goes.
const Verdict* cached(Verdict* table, uint32_t pc, uint32_t off, Verdict** slot) {
    // PCs that share a slot replace each other. The word check covers only the PC's own
    // instruction; a change elsewhere in the window shows only through the generation.
    Verdict& v = table[(pc >> 2) % SITE_CACHE_ENTRIES];
    *slot = &v;
    return v.used && v.pc == pc && v.generation == mem_dirty_generation() && v.word == ram_word(off) ? &v : nullptr;
}

void remember(Verdict* v, uint32_t pc, uint32_t off, int32_t kind, uint32_t distance) {
    *v = {true, pc, mem_dirty_generation(), ram_word(off), kind, uint16_t(distance)};
}

int32_t pair_verdict(Verdict* table, uint32_t pc, bool branch) {
    const int64_t off = ram_offset(pc);
    if (off < 0) return 0;
    Verdict* slot;
    if (const Verdict* v = cached(table, pc, uint32_t(off), &slot)) return v->kind;
    ++D.scans;
    read_window(D.win, uint32_t(off), 512, SITE_PAIR_WINDOW_WORDS);
    const int count = int(D.win.count);
    const int index = int((uint32_t(off) - D.win.start) / 4);
    // The installed pair tests, else the widescreen table's window tests.
    const wide_site_hooks* t = wide_site_table;
    // Both tests come from the same source: with an installed match_pair but no wrap_test, a
    // branch gets 0 and the widescreen table is not asked.
    const auto match = D.tests.match_pair ? D.tests.match_pair : t ? t->match_pair : nullptr;
    const auto wrap = D.tests.match_pair ? D.tests.wrap_test : t ? t->screen_x_window : nullptr;
    int32_t yes = match && match(D.win.words, count);
    if (yes && branch) yes = wrap && wrap(D.win.words, count, index);
    remember(slot, pc, uint32_t(off), yes ? 1 : 0, 0);
    return yes ? 1 : 0;
}

}  // namespace

extern "C" {

int32_t interp_insn_dest_reg(uint32_t w) {
    const uint32_t o = op(w);
    if (o == 0) {
        const uint32_t f = fn(w);
        // MULT, DIV, MTHI and MTLO write no general register and give -1.
        return f <= 7 || f == 9 || f == 16 || f == 18 || (f >= 32 && f <= 43) ? int32_t(rd(w)) : -1;
    }
    if ((o >= 8 && o <= 15) || (o >= 32 && o <= 38)) return int32_t(rt(w));
    if ((o == 16 || o == 18) && rs(w) <= 2) return int32_t(rt(w));
    if (o == 3) return 31;
    return -1;
}

int32_t interp_unique_branch_to(const uint32_t* w, int32_t t, int32_t lo) {
    int32_t found = -1, count = 0;
    // Starts at t - 3 because in writer_of's use t - 1 is the J's slot and t - 2 the J. Offsets
    // count from the branch's slot: a branch at 5 with offset 6 reaches 12. Two or more matches
    // give -1, since the path would be ambiguous.
    for (int32_t i = t - 3; i >= lo && i >= 0; --i) {
        const uint32_t o = op(w[i]);
        if ((o == 1 || (o >= 4 && o <= 7)) && i + 1 + simm(w[i]) == t) {
            found = i;
            ++count;
        }
    }
    return count == 1 ? found : -1;
}

int32_t interp_reg_value_trace(const uint32_t* w, int32_t p, int32_t lo, uint32_t reg, int32_t depth,
                               uint32_t* value) {
    if (reg == 0) {
        *value = 0;
        return 1;
    }
    // Each instruction followed costs one level, which bounds the recursion. LUI 0x6666 and ORI
    // 0x6667 take two levels and give 0x66666667.
    if (depth <= 0) return 0;
    const int32_t q = writer_of(w, p, lo, reg, depth);
    if (q < 0) return 0;
    const uint32_t x = w[q];
    uint32_t v = 0;
    switch (op(x)) {
    case 15: *value = x << 16; return 1;
    case 9:
        // ADDIU's immediate is sign-extended and ORI's below is not, as on the CPU.
        if (!interp_reg_value_trace(w, q, lo, rs(x), depth - 1, &v)) return 0;
        *value = v + uint32_t(simm(x));
        return 1;
    case 13:
        if (!interp_reg_value_trace(w, q, lo, rs(x), depth - 1, &v)) return 0;
        *value = v | (x & 0xFFFF);
        return 1;
    case 0:
        if ((special(x, kAddu) || special(x, kOr)) && (rs(x) == 0 || rt(x) == 0))
            return interp_reg_value_trace(w, q, lo, rs(x) == 0 ? rt(x) : rs(x), depth - 1, value);
        return 0;
    default: return 0;
    }
}

int32_t interp_reg_from_scratch_load(const uint32_t* w, int32_t p, int32_t lo, uint32_t reg, int32_t depth) {
    while (reg != 0 && depth > 0) {
        const int32_t q = writer_of(w, p, lo, reg, depth);
        if (q < 0) return 0;
        const uint32_t x = w[q];
        if (op(x) == 33 || op(x) == 37) {
            uint32_t base = 0;
            // A base of 0x1F800000 from a LUI with an offset of 0x176 matches. The base trace has
            // its own limit of 4, whatever depth is left here.
            return interp_reg_value_trace(w, q, lo, rs(x), 4, &base) && base + uint32_t(simm(x)) == kScratchHalf;
        }
        if (op(x) == 8 || op(x) == 9) {
            reg = rs(x);
            --depth;
            p = q;
            continue;
        }
        // Either operand of a sum may carry the halfword. An OR is followed only as a copy, and a
        // SUBU only through the value subtracted from.
        if (special(x, kAddu) || (special(x, kOr) && (rs(x) == 0 || rt(x) == 0)))
            return interp_reg_from_scratch_load(w, q, lo, rs(x), depth - 1) ||
                   interp_reg_from_scratch_load(w, q, lo, rt(x), depth - 1);
        if (special(x, kSubu)) return interp_reg_from_scratch_load(w, q, lo, rs(x), depth - 1);
        return 0;
    }
    return 0;
}

uint32_t interp_push_scan(const uint32_t* w, uint32_t n, uint32_t start, push_site_record* out, uint32_t capacity) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (!special(w[i], kMult)) continue;
        // MULT takes its operands in either order, so both are tried; the break below stops after
        // the first order that matches.
        const uint32_t orders[2][2] = {{rs(w[i]), rt(w[i])}, {rt(w[i]), rs(w[i])}};
        for (const auto& ab : orders) {
            const uint32_t a = ab[0], b = ab[1];
            if (a == b) continue;
            const int32_t lo = i > 48 ? int32_t(i - 48) : 0;
            uint32_t v = 0;
            if (!interp_reg_value_trace(w, int32_t(i), lo, a, 4, &v) || v != kMagic ||
                !interp_reg_from_scratch_load(w, int32_t(i), lo, b, 8))
                continue;
            const int32_t s = quotient_sra(w, n, i);
            if (s < 0) continue;
            Addition add;
            // Equal offsets give two identical values with no distance between them, so they make
            // no site.
            if (!additions(w, n, uint32_t(s), start, rd(w[s]), add) || add.e == add.u) continue;
            const int32_t d = add.u - add.e;
            const uint32_t dist = uint32_t(d > 0 ? d : -d);
            // Kind 1 goes to the addition with the smaller offset and kind 2 to the other. Offsets
            // -16 and 16 give d = 32: a1 is kind 1, a2 is kind 2, both with distance 32.
            add_record(out, count, capacity, add.a1, d > 0 ? 1 : 2, dist);
            add_record(out, count, capacity, add.a2, d > 0 ? 2 : 1, dist);
            break;
        }
    }
    return count;
}

int32_t interp_push_site(uint32_t pc, int32_t* distance) {
    int32_t dummy;
    int32_t& dist = distance ? *distance : dummy;
    dist = 0;
    const int64_t off = ram_offset(pc);
    if (off < 0) return 0;
    Verdict* slot;
    if (const Verdict* v = cached(D.push, pc, uint32_t(off), &slot)) {
        dist = v->distance;
        return v->kind;
    }
    ++D.scans;
    read_window(D.win, uint32_t(off), 516, SITE_PUSH_WINDOW_WORDS);
    push_site_record rec[SITE_PUSH_RECORDS];
    // The window starts at a RAM offset, so the records hold RAM offsets too and are compared with
    // off, not with the PC.
    const uint32_t n = interp_push_scan(D.win.words, D.win.count, D.win.start, rec, SITE_PUSH_RECORDS);
    int32_t kind = 0;
    uint32_t d = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (rec[i].addr == uint32_t(off)) {
            kind = rec[i].kind;
            d = rec[i].distance;
        }
    remember(slot, pc, uint32_t(off), kind, d);
    dist = int32_t(d);
    return kind;
}

// Two tables, because one PC can pass the pair match yet fail the branch's wrap test.
int32_t interp_pair_site_branch(uint32_t pc) { return pair_verdict(D.pair_branch, pc, true); }
int32_t interp_pair_site(uint32_t pc) { return pair_verdict(D.pair, pc, false); }

void site_pair_tests_install(const site_pair_tests* tests) {
    D.tests = tests ? *tests : site_pair_tests{};
    // Cached verdicts came from the previous tests and would otherwise outlive them.
    site_detectors_reset();
}

uint64_t site_detector_scans(void) { return D.scans; }

void interp_screen_x_forget(void) {
    // Push verdicts stay, as they do not depend on the pair tests.
    std::memset(D.pair_branch, 0, sizeof D.pair_branch);
    std::memset(D.pair, 0, sizeof D.pair);
}

void site_detectors_reset(void) {
    // The installed pair tests are kept.
    std::memset(D.push, 0, sizeof D.push);
    std::memset(D.pair_branch, 0, sizeof D.pair_branch);
    std::memset(D.pair, 0, sizeof D.pair);
    D.scans = 0;
}

// What the widescreen hooks ask: BLTZ through the pair window with its wrap test,
// SLTI and SLTIU through the pair window alone.
int32_t interp_detect_screen_x(uint32_t pc, uint32_t word) {
    if (op(word) == 1 && rt(word) == 0) return interp_pair_site_branch(pc);
    if (op(word) == 10 || op(word) == 11) return interp_pair_site(pc);
    return 0;
}

int32_t interp_detect_push(uint32_t pc, uint32_t, int32_t* magnitude) { return interp_push_site(pc, magnitude); }

}  // extern "C"
