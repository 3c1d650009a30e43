#include "emit_leaf.h"

#include <optional>
#include <vector>

#include "emit.h"
#include "emit_insn.h"
#include "emit_timing.h"
#include "mips.h"

namespace recomp {

namespace {

std::string fi_name(uint32_t entry) { return "FI_" + hexname(entry); }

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
        if (!image.word(a, &w) || is_load(w) || is_store(w)) return std::nullopt;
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

}  // namespace

bool inline_leaf(const EmitPolicy& policy, const GuestImage& image, uint32_t entry) {
    return policy.leaves && policy.leaves->count(entry) && !policy.cycle_precise && leaf_run(image, entry);
}

std::string leaf_inline_decl(uint32_t entry) {
    return "VT_RUN_INLINE int32_t " + fi_name(entry) + "(cpu_state* cpu, uint32_t ret, game_call_site* site, int word)";
}

std::string leaf_inline_fn(const GuestImage& image, const Function& f) {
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
    s += "    const int qt = 1 | (word & 2);\n    if (!(C_" + run + " < TIMED_RUN_COLD && (" +
         run_lines(pcs, "C_" + run, false) + ") && game_leaf_open(cpu, " + hex(f.entry) + ", ret, site, " +
         fn_name(f.entry) + ", word, " + cycles + ") && " + run_go(t, "qt") + "))\n        return 0;\n";
    s += "    if (!game_leaf_enter(cpu, " + hex(f.entry) + ", site)) return -1;\n";
    static const RunSite fast{"", nullptr, true, ""};  // the fast form's statements: no steps
    for (size_t i = 0; i < words.size(); ++i)
        if (!is_control(words[i])) s += "    " + simple_insn(pcs[i], words[i], false, &fast) + "\n";
    s += "    " + run_point_statements(t.end, "C_" + run) + "\n";
    return s + "    return game_leaf_back(cpu, ret, site);\n}\n";
}

std::string leaf_inline_call(uint32_t target, uint32_t ret, const std::string& site, const std::string& word) {
    return fi_name(target) + "(cpu, " + hex(ret) + ", &" + site + ", " + word + ")";
}

}  // namespace recomp
