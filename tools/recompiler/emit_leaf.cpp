#include "emit_leaf.h"

#include <vector>

#include "emit.h"
#include "emit_insn.h"
#include "emit_timing.h"
#include "mips.h"

namespace recomp {

namespace {

std::string fi_name(uint32_t entry) { return "FI_" + hexname(entry); }

// The leaf's words to its jr ra and slot (plain_leaf vouched for their form).
std::vector<uint32_t> leaf_words(const GuestImage& image, uint32_t entry) {
    std::vector<uint32_t> words;
    for (uint32_t a = entry;; a += 4) {
        uint32_t w = 0;
        if (!image.word(a, &w)) return {};
        words.push_back(w);
        if (words.size() >= 2 && is_control(words[words.size() - 2])) return words;
    }
}

// The one run the leaf's own code times (emit.cpp plans it alike), false where it is not
// one run of all its words or it loads.
bool leaf_run(const GuestImage& image, uint32_t entry, RunTiming* t) {
    const std::vector<uint32_t> words = leaf_words(image, entry);
    std::vector<uint32_t> pcs;
    for (size_t i = 0; i < words.size(); ++i) {
        if (is_load(words[i]) || is_store(words[i])) return false;
        pcs.push_back(entry + 4 * uint32_t(i));
    }
    RunPlan plan;
    add_runs(plan, pcs, words, std::vector<bool>(words.size(), false));
    if (words.empty() || plan.runs.size() != 1 || plan.runs[0].pcs.size() != words.size()) return false;
    *t = plan.runs[0].timing;
    return true;
}

}  // namespace

bool inline_leaf(const EmitPolicy& policy, const GuestImage& image, uint32_t entry) {
    RunTiming t;
    return policy.leaves && policy.leaves->count(entry) && !policy.cycle_precise && leaf_run(image, entry, &t);
}

std::string leaf_inline_decl(uint32_t entry) {
    return "VT_RUN_INLINE int32_t " + fi_name(entry) + "(cpu_state* cpu, uint32_t ret, game_call_site* site, int word)";
}

std::string leaf_inline_fn(const GuestImage& image, const Function& f) {
    const std::vector<uint32_t> words = leaf_words(image, f.entry);
    RunTiming t;
    if (!leaf_run(image, f.entry, &t)) return "";
    std::vector<uint32_t> pcs;
    for (size_t i = 0; i < words.size(); ++i) pcs.push_back(f.entry + 4 * uint32_t(i));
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
