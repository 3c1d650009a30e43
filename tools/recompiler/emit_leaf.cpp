#include "emit_leaf.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "emit.h"
#include "emit_insn.h"
#include "emit_irq_load.h"
#include "emit_loop.h"
#include "emit_timing.h"
#include "mips.h"

namespace recomp {

namespace {

std::string fi_name(uint32_t entry) { return "FI_" + hexname(entry); }

// The word at a, 0 outside the image (the leaf's words were all read once already).
uint32_t word_at(const GuestImage& image, uint32_t a) {
    uint32_t w = 0;
    image.word(a, &w);
    return w;
}

const RunSite fast{"", nullptr, true, ""};  // the fast form's statements: no steps

// A leaf's end as a laid pass that knows what its ends would write again takes it (bit 2
// of `pass`: the entries they write 0 at 0, prev_load_reg at 32, load_pending[32] holding
// last_access_cycles), and as any other call takes it.
std::string cleared(const std::string& in_pass, const std::string& other) {
    return in_pass == other ? other : "if (pass & 2) { " + in_pass + " } else { " + other + " }";
}

// Where a path leaf's transfer w at a may go within the leaf: a branch to its target or
// on, a register jump to any label after it (path_leaf: the table's), a jr ra nowhere.
std::vector<uint32_t> path_targets(const Function& f, uint32_t a, uint32_t w) {
    if (is_cond_branch(w)) return {branch_target(a, w), a + 8};
    std::vector<uint32_t> to;
    if (is_jump_reg(w) && rs_of(w) != 31)
        for (uint32_t l : f.labels)
            if (l > a) to.push_back(l);
    return to;
}

// The leaf's one run as its own code times it (emit.cpp plans it alike): its words to its
// jr ra and slot (plain_leaf vouched for their form), their pcs and its timing.
struct LeafRun {
    std::vector<uint32_t> words, pcs;
    RunTiming timing;
};

// Nothing where the words are not one run or one of them loads or stores.
std::optional<LeafRun> leaf_run(const GuestImage& image, uint32_t entry) {
    LeafRun run;
    for (uint32_t a = entry;; a += 4) {
        uint32_t w = 0;
        if (!image.word(a, &w) || is_load(w) || is_store(w) || run_extra(w)) return std::nullopt;
        run.words.push_back(w);
        run.pcs.push_back(a);
        if (run.words.size() >= 2 && is_control(run.words[run.words.size() - 2])) break;
    }
    RunPlan plan;
    add_runs(plan, run.pcs, run.words, std::vector<bool>(run.words.size(), false));
    if (plan.runs.size() != 1 || plan.runs[0].pcs.size() != run.words.size()) return std::nullopt;
    run.timing = plan.runs[0].timing;
    return run;
}

// A path leaf's word at pc in the fast form with its registers in the locals: a load
// takes its value only where the run's fast form would reach plain RAM, else the whole
// call is left to the road (return 0, nothing done).
std::string path_insn(uint32_t pc, uint32_t w) {
    if (!is_load(w)) return in_locals(simple_insn(pc, w, false, &fast));
    const uint32_t op = op_of(w), rt = rt_of(w);
    const std::string width = (op & 3) == 0 ? "1" : (op & 3) == 1 ? "2" : "4";
    const std::string v = op == 32 ? "(uint32_t)(int32_t)(int8_t)v" : op == 33 ? "(uint32_t)(int32_t)(int16_t)v" : "v";
    return "{ uint32_t v; if (!vt_path_load(open, " + in_locals(address_expr(w)) + ", " + width + ", &v)) return 0; " +
           (rt ? "V" + std::to_string(rt) + " = " + v + ";" : "(void)v;") + " }";
}

}  // namespace

std::optional<RunPlan> path_leaf_runs(const GuestImage& image, const Function& f) {
    const auto word = [&image](uint32_t a) { return word_at(image, a); };
    // as the function's own code plans them (no hook or site: path_leaf)
    const auto capable = [&](uint32_t a) { return run_capable(word(a)); };
    const auto starts = [&f](uint32_t a) { return a == f.entry || f.labels.count(a) != 0; };
    RunPlan plan = plan_runs(f.insns, word, capable, starts);
    // Every word in a run, each run's end leaving no delay (FAST passes on to the next),
    // none polling a register, counter 0 read only where no run's end writes it; a mask
    // bit per run.
    size_t covered = 0;
    bool reads0 = false, writes0 = false;
    for (const Run& run : plan.runs) {
        std::vector<uint32_t> words;
        for (uint32_t a : run.pcs) words.push_back(word(a));
        if (!end_without_delay(run.timing.end) || irq_load_of(words, run.timing)) return std::nullopt;
        reads0 |= run.timing.reads_counter0;
        for (const auto& [reg, value] : run.timing.end.counters) writes0 |= reg == 0;
        covered += run.pcs.size();
    }
    size_t words = 0;
    for (uint32_t a : f.insns) words += is_control(word(a)) ? 2 : 1;
    if (plan.runs.empty() || plan.runs.size() > 32 || covered != words || (reads0 && writes0)) return std::nullopt;
    return plan;
}

namespace {

std::string run_name(uint32_t entry, const Run& run) { return "C_" + hexname(entry) + "_" + hexname(run.pcs[0]); }

// The taken runs' ends (`end`: those of runs taken one after another, `taken`: one run's
// where its mask bit says it was taken) by the run whose jr ra ended the path (x): each
// path to it goes forwards, so in address order, those every path to it takes at once
// and the others by their bit; where that would repeat too many ends, every run by its
// bit.
template <typename End, typename Taken>
std::string path_commit(const GuestImage& image, const Function& f, const RunPlan& plan, End end, Taken taken) {
    const auto word = [&image](uint32_t a) { return word_at(image, a); };
    const size_t n = plan.runs.size();
    const auto index = [&plan](uint32_t a) { return plan.at.at(a).first; };
    std::vector<std::set<size_t>> some(n), every(n);
    std::vector<bool> reached(n, false), ends(n, false);
    reached[0] = true;
    for (size_t r = 0; r < n; ++r) {
        if (!reached[r]) continue;
        const std::vector<uint32_t>& pcs = plan.runs[r].pcs;
        std::vector<size_t> next;
        const uint32_t a = pcs.size() >= 2 ? pcs[pcs.size() - 2] : 0, w = word(a);
        if (!a || !is_control(w)) {
            next.push_back(index(pcs.back() + 4));
        } else if (is_jump_reg(w) && rs_of(w) == 31) {
            ends[r] = true;
        } else {
            for (uint32_t t : path_targets(f, a, w)) next.push_back(index(t));
        }
        std::set<size_t> with = some[r], all = every[r];
        with.insert(r);
        all.insert(r);
        for (size_t q : next) {
            if (!reached[q]) {
                reached[q] = true;
                some[q] = with;
                every[q] = all;
                continue;
            }
            some[q].insert(with.begin(), with.end());
            std::set<size_t> both;
            for (size_t k : every[q]) if (all.count(k)) both.insert(k);
            every[q] = both;
        }
    }
    std::string cases;
    size_t blocks = 0, exits = 0;
    for (size_t r = 0; r < n; ++r) {
        if (!reached[r] || !ends[r]) continue;
        ++exits;
        cases += "    case " + std::to_string(r) + ": ";
        std::vector<size_t> straight;  // ends with no bit between them go as one
        for (size_t q : some[r]) {
            if (every[r].count(q)) {
                straight.push_back(q);
            } else {
                if (!straight.empty()) cases += end(straight) + " ";
                straight.clear();
                cases += taken(q);
            }
            ++blocks;
        }
        straight.push_back(r);
        cases += end(straight) + " break;\n";
        ++blocks;
    }
    if (blocks > 3 * n || exits < 2) {
        std::string s = "   ";
        for (size_t r = 0; r < n; ++r) s += " " + taken(r);
        return s + "\n";
    }
    return "    switch (x) {\n" + cases + "    }\n";
}

// The leaf along its path: each run's guard as the path reaches it (its lines known and
// its deadline test from the counter the road would have there), its words in locals,
// each control transfer one of the road's checkpoints; at the jr ra the road's tests of
// the return, then its effects in the road's order: the entry's (and its wait skip),
// the first guard's fold, the inner checkpoints' counts, the registers, each taken run's
// lines word and end, the return's.
std::string path_leaf_fn(const GuestImage& image, const Function& f, const RunPlan& plan) {
    const auto word = [&image](uint32_t a) { return word_at(image, a); };
    // the registers in locals: what the words touch, a transfer only what it reads (a jr
    // ra nothing: ra is ret)
    std::vector<uint32_t> all;
    uint32_t written = 0, read = 0;
    for (const Run& run : plan.runs)
        for (uint32_t a : run.pcs) {
            const uint32_t w = word(a);
            if (!is_control(w)) all.push_back(w);
            else if (is_cond_branch(w)) read |= 1u << rs_of(w) | (op_of(w) == 4 || op_of(w) == 5 ? 1u << rt_of(w) : 0);
            else if (rs_of(w) != 31) read |= 1u << rs_of(w);
            written |= 1u << insn_written_reg(w);
        }
    const std::string e = hex(f.entry);
    std::string s = leaf_inline_decl(f.entry) + " {\n    game_leaf_path p;\n    uint32_t m = 0, jt = 0, x = 0;\n    (void)jt, (void)x;\n";
    const std::string leaf = ", ret, site, " + fn_name(f.entry);
    s += "    const int open = pass ? game_leaf_pass_open(" + e + leaf + ", pass) : game_leaf_gate(cpu, " + e + leaf + ", word);\n" +
         "    if (!open) return 0;\n";
    s += "    game_leaf_path_start(&p, word);\n    " + quick_locals(quick_regs(all) | read) + "\n";
    // the labels some transfer goes to
    std::set<uint32_t> to;
    for (uint32_t a : f.insns)
        for (uint32_t t : path_targets(f, a, word(a))) to.insert(t);
    const auto go = [](uint32_t a) { return "goto P_" + hexname(a) + ";"; };
    for (size_t r = 0; r < plan.runs.size(); ++r) {
        const Run& run = plan.runs[r];
        const RunTiming& t = run.timing;
        const std::string c = run_name(f.entry, run);
        if (to.count(run.pcs[0])) s += "P_" + hexname(run.pcs[0]) + ":\n";
        s += "    if (!((vt_lines_known(&" + seen_name(c) + ") || (" + c + " < TIMED_RUN_COLD && " + line_tests(run.pcs) +
             "1)) && (pass ? " + run_pass(t) + " : vt_run_path(cpu, &p.at, &p.qt, &p.fold, " + std::to_string(t.end.cycles) +
             "u, " + (t.reads_counter0 ? "1" : "0") + ", " + (t.has_loads ? "1" : "0") + "))))\n        return 0;\n";
        s += "    m |= " + hex(1u << r) + ";\n";
        for (size_t i = 0; i < run.pcs.size(); ++i) {
            const uint32_t a = run.pcs[i], w = word(a);
            if (!is_control(w)) {
                s += "    " + path_insn(a, w) + "\n";
                continue;
            }
            const std::string slot = path_insn(a + 4, word(a + 4));
            ++i;  // the slot, taken with its transfer
            if (is_cond_branch(w)) {
                s += "    { const int c = " + in_locals(branch_cond(w)) + "; " + slot + " ++p.cps; if (c) " +
                     go(branch_target(a, w)) + " " + go(a + 8) + " }\n";
            } else if (rs_of(w) == 31) {
                s += "    { " + slot + " ++p.cps; x = " + std::to_string(r) + "; goto back; }\n";
            } else {
                s += "    { jt = V" + std::to_string(rs_of(w)) + "; " + slot + " ++p.cps; switch (jt) {";
                for (uint32_t l : path_targets(f, a, w)) s += " case " + hex(l) + ": " + go(l);
                s += " default: return 0; } }\n";
            }
        }
    }
    s += "back:\n    if (!pass && !game_leaf_path_close(&p, ret, open)) return 0;\n";
    s += "    if (!game_leaf_enter(cpu, " + e + ", site, pass)) return -1;\n";
    s += "    if (p.fold) vt_run_charge(0);\n";
    s += "    " + quick_write_back(written & ~1u) + "\n";
    // (with what the ends write known where the pass's word says so)
    EndKnown known;
    const auto end = [&](const std::vector<size_t>& rs) {
        std::string s;
        std::vector<RunPoint> points;
        for (size_t r : rs) {
            const std::string c = run_name(f.entry, plan.runs[r]);
            s += seen_name(c) + " = icache_epoch; " + (r != rs.back() ? c + " = 0; " : "");
            points.push_back(plan.runs[r].timing.end);
        }
        return s + run_point_statements(run_points_merged(points), run_name(f.entry, plan.runs[rs.back()]), false, known);
    };
    const auto taken = [&](size_t r) { return "if (m & " + hex(1u << r) + ") { " + end({r}) + " } "; };
    const std::string full = path_commit(image, f, plan, end, taken);
    known = EndKnown{~0u, true, true};
    s += "    if (pass & 2) {\n" + path_commit(image, f, plan, end, taken) + "    } else {\n" + full + "    }\n";
    return s + "    return game_leaf_back(cpu, ret, site, p.cps - 4, open, pass);\n}\n";
}

}  // namespace

void add_end(LeafBound* b, const RunPoint& p) {
    b->zeroed |= run_point_writes(p, true);
    b->dirty |= run_point_writes(p, false);
    b->prev &= run_point_keeps_prev(p);
    b->lp32 &= run_point_keeps_lp32(p);
}
void add_ends(LeafBound* b, const LeafBound& leaf) {
    b->zeroed |= leaf.zeroed;
    b->dirty |= leaf.dirty;
    b->prev &= leaf.prev;
    b->lp32 &= leaf.lp32;
}

std::optional<LeafBound> leaf_bound(const EmitPolicy& policy, const GuestImage& image, const Function& f) {
    if (!inline_leaf(policy, image, f.entry)) return std::nullopt;
    if (!(policy.path_leaves && policy.path_leaves->count(f.entry))) {
        const std::optional<LeafRun> leaf = leaf_run(image, f.entry);
        if (!leaf) return std::nullopt;
        LeafBound b;
        b.cycles = leaf->timing.end.cycles;
        b.cps = 4;
        add_end(&b, leaf->timing.end);
        return b;
    }
    const std::optional<RunPlan> plan = path_leaf_runs(image, f);
    if (!plan) return std::nullopt;
    // from the last run back: each run's longest road on from its start, its transfers
    // counted (the call's own three checkpoints besides)
    const size_t n = plan->runs.size();
    std::vector<LeafBound> from(n);
    LeafBound ends;
    for (size_t r = n; r-- > 0;) {
        add_end(&ends, plan->runs[r].timing.end);
        const std::vector<uint32_t>& pcs = plan->runs[r].pcs;
        const uint32_t a = pcs.size() >= 2 ? pcs[pcs.size() - 2] : 0, w = word_at(image, a);
        std::vector<uint32_t> next;
        if (!a || !is_control(w)) next.push_back(pcs.back() + 4);
        else if (!(is_jump_reg(w) && rs_of(w) == 31)) next = path_targets(f, a, w);
        LeafBound on{0, 0};
        for (uint32_t t : next) {
            const auto at = plan->at.find(t);
            if (at == plan->at.end() || at->second.second != 0 || at->second.first <= r) return std::nullopt;
            on.cycles = std::max(on.cycles, from[at->second.first].cycles);
            on.cps = std::max(on.cps, from[at->second.first].cps);
        }
        from[r] = {plan->runs[r].timing.end.cycles + on.cycles, on.cps + (is_control(w) ? 1u : 0u)};
    }
    ends.cycles = from[0].cycles;
    ends.cps = from[0].cps + 3;
    return ends;
}

bool inline_leaf(const EmitPolicy& policy, const GuestImage& image, uint32_t entry) {
    if (policy.path_leaves && policy.path_leaves->count(entry)) return true;
    return policy.leaves && policy.leaves->count(entry) && !policy.cycle_precise && leaf_run(image, entry);
}

std::string leaf_inline_decl(uint32_t entry) {
    return "VT_RUN_INLINE int32_t " + fi_name(entry) + "(cpu_state* cpu, uint32_t ret, game_call_site* site, int word, int pass)";
}

std::string leaf_inline_fn(const EmitPolicy& policy, const GuestImage& image, const Function& f) {
    if (policy.path_leaves && policy.path_leaves->count(f.entry)) {
        const std::optional<RunPlan> plan = path_leaf_runs(image, f);
        return plan ? path_leaf_fn(image, f, *plan) : "";
    }
    const std::optional<LeafRun> leaf = leaf_run(image, f.entry);
    if (!leaf) return "";
    const std::vector<uint32_t>& words = leaf->words;
    const std::vector<uint32_t>& pcs = leaf->pcs;
    const RunTiming& t = leaf->timing;
    const std::string run = hexname(f.entry) + "_" + hexname(f.entry), cycles = std::to_string(t.end.cycles) + "u";
    std::string s = leaf_inline_decl(f.entry) + " {\n";
    // The leaf's guard as its entry would find it, without its retry count (it would count
    // again on the road; a cold run's lines are never known), reading the word its caller
    // vouches for (its line test only dates lines seen loaded), the road's between them:
    // vt_run_go last, since it may fold the deferred word.
    // In a laid pass the gate is the site's stamp and the guard what the pass's head left.
    const std::string lines = "(" + run_lines(pcs, "C_" + run, false) + ")", args = ", ret, site, " + fn_name(f.entry);
    s += "    const int qt = 1 | (word & 2);\n    int open = 0;\n    if (pass ? !(" + lines + " && (open = game_leaf_pass_open(" +
         hex(f.entry) + args + ", pass)) && " + run_pass(t) + ") : !(" + lines + " && (open = game_leaf_open(cpu, " +
         hex(f.entry) + args + ", word, " + cycles + ")) && " + run_go(t, "qt") + "))\n        return 0;\n";
    s += "    if (!game_leaf_enter(cpu, " + hex(f.entry) + ", site, pass)) return -1;\n";
    for (size_t i = 0; i < words.size(); ++i)
        if (!is_control(words[i])) s += "    " + simple_insn(pcs[i], words[i], false, &fast) + "\n";
    s += "    " + cleared(run_point_statements(t.end, "C_" + run, false, EndKnown{~0u, true, true}),
                        run_point_statements(t.end, "C_" + run)) + "\n";
    return s + "    return game_leaf_back(cpu, ret, site, 0, open, pass);\n}\n";
}

std::string leaf_inline_call(uint32_t target, uint32_t ret, const std::string& site, const std::string& word,
                             const std::string& pass) {
    return fi_name(target) + "(cpu, " + hex(ret) + ", &" + site + ", " + word + ", " + pass + ")";
}

}  // namespace recomp
