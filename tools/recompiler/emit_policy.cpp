#include "emit_policy.h"

#include <algorithm>

#include "emit.h"
#include "emit_insn.h"
#include "emit_leaf.h"
#include "emit_timing.h"
#include "mips.h"

namespace recomp {

std::string game_top(const EmitPolicy& policy, uint32_t entry) {
    if (!policy.game || policy.shard) return "";
    const std::string e = hex(entry);
    std::string s = "    dispatch_current_entry = " + e + ";\n";
    // Either hook may take the call over; it has set pc then.
    if (policy.hookable) s += "    if (mod_entry_hooks(cpu, " + e + ")) return;\n";
    return s;
}

// At the entry only in the function that starts the routine: pc 0 is the routine's
// entry to the native step.
std::string cd_read_step(const EmitPolicy& policy, const GuestImage& image, const Function& f) {
    const NativeRoutine* r = policy.cd_read;
    if (policy.game || !r || !r->given()) return "";
    const auto in = [r](uint32_t a) { return a - r->lo <= r->hi - r->lo; };
    bool holds = in(image.resume_name(f.entry));
    for (uint32_t l : f.labels) holds = holds || in(image.resume_name(l));
    if (!holds) return "";
    return "    if (vt_cd_read(cpu, " + hex(r->lo) + ", " + hex(r->hi) + ", " + (f.entry == r->lo ? "1" : "0") +
           ")) return;\n";
}

// The block's instruction count: to its control instruction and delay slot, or to the
// next label.
std::string block_check(const EmitPolicy& policy, const GuestImage& image, const Function& f, uint32_t a) {
    if (!policy.cycle_precise) return "";
    uint32_t n = 0, w = 0;
    for (uint32_t p = a; f.insns.count(p) && (p == a || !f.labels.count(p)); p += 4) {
        ++n;
        if (!image.word(p, &w) || !insn_valid(w)) break;
        if (is_control(w)) {
            ++n;
            break;
        }
    }
    return "if (precise_check_if_enabled(cpu, " + hex(a) + ", " + std::to_string(n) + ", 0)) return;";
}

// Only a fall-through past the function's end, into a translated function: each chained
// call goes forwards, so they nest no deeper than the functions after this one.
std::string chain_call(const EmitPolicy& policy, uint32_t a) {
    if (!policy.chain || a != policy.end || !policy.chain->count(a)) return "";
    return "{ if (game_code_unchanged(" + hex(a) + ")) { " + fn_name(a) + "(cpu); return; } cpu->pc = " + hex(a) +
           "; return; }";
}

bool direct_call(const EmitPolicy& policy, uint32_t target) {
    return direct_call(policy) && policy.chain->count(target);
}

bool direct_call(const EmitPolicy& policy) { return policy.game && policy.chain; }

bool paths_off(const std::string& list, uint32_t* bits) {
    static const char* const names[] = {"runs", "overlap", "moved", "loops", "quick", "gte", "poll", "leaves"};
    *bits = 0;
    for (size_t at = 0; at < list.size();) {
        const size_t comma = std::min(list.find(',', at), list.size());
        const std::string name = list.substr(at, comma - at);
        const auto it = std::find(std::begin(names), std::end(names), name);
        if (it == std::end(names)) return false;
        *bits |= 1u << (it - std::begin(names));
        at = comma + 1;
    }
    return true;
}

bool plain_leaf(const EmitPolicy& policy, const GuestImage& image, const Function& f) {
    if (!policy.game || policy.hookable || !f.labels.empty() || f.insns.empty() || *f.insns.begin() != f.entry)
        return false;
    // the function's words and the slot of its last, which must be its one control transfer: jr ra
    const uint32_t last = *f.insns.rbegin();
    std::vector<uint32_t> words;
    for (uint32_t a = f.entry; a <= last + 4; a += 4) {
        uint32_t w = 0;
        if ((a <= last && !f.insns.count(a)) || !image.word(a, &w) || !run_capable(w) || run_extra(w) || op_of(w) >= 40)
            return false;
        if (insn_written_reg(w) == 29 || insn_written_reg(w) == 31 || !site_hooks(policy, image, {a}).empty()) return false;
        if (listed_site(policy, a)) return false;
        if (is_control(w) != (a == last) || (a == last && (!is_jump_reg(w) || fn_of(w) != 8 || rs_of(w) != 31))) return false;
        words.push_back(w);
    }
    RunTiming t;
    size_t stop = 0;
    return words.size() >= kMinRun && time_run(words, &t, &stop) && t.end.pending == 32;
}

namespace {

// The words a path leaf's runs take ahead into locals: those whose fast form is a C
// expression of registers alone (no overflow trap, no hi/lo, no coprocessor), loads but
// not the merges, and the branches and register jumps that link nothing.
bool path_word(uint32_t w) {
    const uint32_t op = op_of(w), fn = fn_of(w);
    if (op == 0) return fn == 0 || fn == 2 || fn == 3 || fn == 4 || fn == 6 || fn == 7 || fn == 8 || (fn >= 33 && fn != 34 && fn <= 39) || fn == 42 || fn == 43;
    if (op == 1) return rt_of(w) == 0 || rt_of(w) == 1;
    return (op >= 4 && op <= 7) || (op >= 9 && op <= 15) || op == 32 || op == 33 || op == 35 || op == 36 || op == 37;
}

}  // namespace

bool path_leaf(const EmitPolicy& policy, const GuestImage& image, const Function& f) {
    if (!policy.game || policy.hookable || policy.cycle_precise || f.insns.empty() || *f.insns.begin() != f.entry ||
        image.delayed_loads(f.entry))
        return false;
    // every word from the entry on an instruction of its own or the slot of the one before,
    // to the slot of the last
    const uint32_t last = *f.insns.rbegin();
    bool slot = false;
    for (uint32_t a = f.entry;; a += 4) {
        uint32_t w = 0;
        if (slot == (f.insns.count(a) != 0) || !image.word(a, &w) || !path_word(w) || (slot && is_control(w)))
            return false;
        if (insn_written_reg(w) == 29 || insn_written_reg(w) == 31 || !site_hooks(policy, image, {a}).empty()) return false;
        if (listed_site(policy, a)) return false;
        if (slot) {
            slot = false;
            if (a > last) break;
            continue;
        }
        slot = is_control(w);
        if (slot && is_cond_branch(w)) {
            const uint32_t t = branch_target(a, w);
            if (t <= a || !f.insns.count(t) || !f.insns.count(a + 8)) return false;
        } else if (!slot && !f.insns.count(a + 4)) {
            return false;  // it would fall out of the function
        }
    }
    return path_leaf_runs(image, f).has_value();
}

bool listed_site(const EmitPolicy& policy, uint32_t a) {
    const uint32_t p = a & 0x1FFFFFFFu;
    return (policy.wide_sites && policy.wide_sites->count(p)) || (policy.mod_sites && policy.mod_sites->count(p));
}

std::string mod_site_insn(const EmitPolicy& policy, uint32_t pc, uint32_t w, const std::string& plain) {
    if (!policy.mod_sites || plain.empty() || !policy.mod_sites->count(pc & 0x1FFFFFFFu)) return plain;
    const std::string p = hex(pc), word = hex(w), own = "const uint32_t a = " + address_expr(w) + ";";
    std::string body = plain;
    const uint32_t op = op_of(w);
    if (const size_t at = body.find(own); at != std::string::npos && (is_load(w) || op >= 40))
        body.replace(at, own.size(), "const uint32_t a = mod_site_address(cpu, " + p + ", " + word + ", " +
                                         address_expr(w) + ");");
    return "if (mod_counts.instruction) { mod_instruction_hook(cpu, " + p + ", " + word + "); } " + body;
}

std::string checkpoint(const EmitPolicy& policy) { return policy.shard ? "vt_ov_cp" : policy.game ? "vt_cpg" : "vt_cp"; }

std::string site_hooks(const EmitPolicy& policy, const GuestImage& image, std::initializer_list<uint32_t> sites) {
    std::string s;
    if (!policy.site_hooks) return s;
    for (uint32_t a : sites) {
        const auto it = policy.site_hooks->find(a);
        uint32_t w = 0;
        if (it == policy.site_hooks->end() || !image.word(a, &w)) continue;
        for (const SiteHook& h : it->second)
            if (h.word == w) s += (s.empty() ? "" : " ") + h.callback + "(cpu, " + hex(a) + ", " + hex(w) + ", 0);";
    }
    return s;
}

}  // namespace recomp
