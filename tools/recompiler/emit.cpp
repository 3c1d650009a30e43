#include "emit.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "core/hash/checksum.h"
#include "emit_insn.h"
#include "emit_irq_load.h"
#include "emit_leaf.h"
#include "emit_loop.h"
#include "emit_poll.h"
#include "emit_timing.h"
#include "emit_wide.h"
#include "kernel_emit.h"
#include "mips.h"

namespace recomp {

std::string hexname(uint32_t v) {
    char b[12];
    std::snprintf(b, sizeof b, "%08X", v);
    return b;
}
std::string fn_name(uint32_t e) { return "F_" + hexname(e); }

// A word the translation does not know, or a branch whose delay slot it cannot run: a
// row there would send the dispatcher back to the same pc for ever, so such a pc is the
// interpreter's.
bool leaves_at_once(const GuestImage& image, uint32_t a) {
    uint32_t w, slot;
    if (!image.word(a, &w) || !insn_valid(w)) return true;
    return is_control(w) && (!image.word(a + 4, &slot) || is_control(slot) || !insn_valid(slot));
}

namespace {

// The records a laid pass's calls make at most (the runtime's DISPATCH_PASS_RECORDS).
constexpr size_t kPassRecords = 32;

std::string stub_name(uint32_t e, uint32_t l) { return "S_" + hexname(e) + "_" + hexname(l); }
std::string label(uint32_t a) { return "L_" + hexname(a); }

// A load whose value must land one instruction late under the ROM and kernel rule
// touches the register the next instruction uses (a word the translation does not
// know may use any).
bool late_landing(uint32_t load, uint32_t next) {
    const uint32_t rt = rt_of(load);
    if (!rt || (is_merge_load(next) && rt_of(next) == rt)) return false;
    if (!insn_valid(next)) return true;
    return (touched_regs(next) >> rt) & 1;
}

// The instruction after a ROM or kernel load writes the load's register, so the
// loaded value is discarded (a merging LWL/LWR never gets here: it lands first).
bool overwritten(uint32_t load, uint32_t next) { return insn_valid(next) && insn_written_reg(next) == rt_of(load); }

bool is_rfe(uint32_t w) { return op_of(w) == 16 && (rs_of(w) & 0x10) && fn_of(w) == 0x10; }

const std::map<uint32_t, HandlerExit> kNoExits;

class FunctionEmitter {
public:
    FunctionEmitter(const GuestImage& image, Function& f, const EmitPolicy& policy)
        : image_(image), f_(f), policy_(policy), exits_(policy.handler_exits ? *policy.handler_exits : kNoExits) {}

    // The function's body, or "" with the refusal set.
    std::string run() {
        delayed_ = image_.delayed_loads(f_.entry);
        check_align_ = delayed_ && !policy_.game;
        if (leaves_at_once(image_, f_.entry)) {
            refuse("no native code at the entry");
            return "";
        }
        find_rfe_exits();
        plan_timed_runs();
        held_ = policy_.game && !policy_.cycle_precise && !plan_.runs.empty();
        find_passes();
        for (auto it = f_.insns.begin(); it != f_.insns.end(); ++it) {
            const uint32_t a = *it;
            if (skip_.count(a)) continue;
            if (a == f_.entry || f_.labels.count(a)) {
                out_ << label(a) << ":\n";
                line(block_check(policy_, image_, f_, a));
            }
            const RunSite* run = run_site(a);
            if (run && plan_.at.at(a).second == 0) {
                const size_t r = plan_.at.at(a).first;
                const bool loop = loops(r);
                const bool moved = after_move(r);
                line("sf = " + run_guard(run_of(a).pcs, run_of(a).timing, bails_name(run_of(a)), memory_test(run_of(a)), word_in(r),
                                         overlap_of(r, moved), moved) +
                     ";" + (loop ? "" : irq_guard(r)) + (held_ ? " qt = 0;" : "") + (quick(r) ? " qo = 0;" : ""));
                // A pass from the branch back clears the register flag too.
                if (loop) out_ << "LF_" << hexname(a) << ":" << irq_guard(r) << "\n";
                if (quick(r)) quick_form(r);
            }
            if (!insn(a)) return "";
        }
        for (const PassLoop& p : passes_)
            if (!pass_copy(p)) return "";
        std::ostringstream head;
        head << records_.str() << "static void " << fn_name(f_.entry) << "(cpu_state* cpu) {\n";
        if (jumps_ || unwinds_) head << "    uint32_t jt = 0;\n";
        if (!plan_.runs.empty()) head << "    int sf = 0;\n";
        if (!passes_.empty()) head << "    int ps = 0;\n    uint32_t pq = 0;\n";
        if (!irq_loads_.empty()) head << "    int " << kIrqFlag << " = 0;\n";
        if (quick_) head << "    int lc = 0, qo = 0;\n";
        // The pc the caller vouched for is taken at every entry, so none is left standing.
        if (held_) head << "    int qt = 0, jq = 0;\n    const uint32_t qv = vt_held_take();\n    (void)qt, (void)jq, (void)qv;\n";
        else if (policy_.game) head << "    slice_quiet.held_pc = 0;\n";
        if (!policy_.game && !policy_.shard) head << "    dispatch_current_entry = " << hex(f_.entry) << ";\n";
        head << cd_read_step(policy_, image_, f_);
        head << "    if (cpu->pc) {\n        const uint32_t v = cpu->pc;\n        cpu->pc = 0;\n        switch (v) {\n";
        if (!policy_.game)
            head << "        case " << hex(image_.resume_name(f_.entry)) << ": goto " << label(f_.entry) << ";\n";
        for (uint32_t l : f_.labels)
            head << "        case " << hex(image_.resume_name(l)) << ": " << (held_ && starts_run(l) ? "qt = vt_held_at(qv, " + hex(l) + "); " : "")
                 << "goto " << label(l) << ";\n";
        head << (policy_.shard ? "        default: vt_ov_decline(cpu, v); return;\n" : "        default: break;\n")
             << "        }\n    }\n";
        head << game_top(policy_, f_.entry);
        // The mod hooks at the top may run anything before the entry.
        if (held_ && starts_run(f_.entry) && !policy_.hookable) head << "    qt = vt_held_at(qv, " << hex(f_.entry) << ");\n";
        head << "    goto " << label(f_.entry) << ";\n";
        if (jumps_) {
            out_ << "jr_dispatch:\n    " << (held_ ? std::string(policy_.shard ? "qt = vt_ov_cpq" : "qt = vt_cpq") + "(cpu, jt, jq)" : checkpoint(policy_) + "(cpu, jt)") << ";\n"
                 << (switch_used_ ? "jr_switch:\n" : "") << "    switch (jt) {\n";
            // qt stands only on the way into a run.
            const auto into = [this](uint32_t l) { return held_ && !starts_run(l) ? "qt = 0; " : ""; };
            out_ << "    case " << hex(f_.entry) << ": " << into(f_.entry) << "goto " << label(f_.entry) << ";\n";
            for (uint32_t l : f_.labels) out_ << "    case " << hex(l) << ": " << into(l) << "goto " << label(l) << ";\n";
            // Where the quiet test found its first part holding, the return vouches for jt.
            out_ << "    default: " << (held_ ? "if (qt) slice_quiet.held_pc = jt | (uint32_t)(qt & 3); " : "") << "cpu->pc = jt; return;\n    }\n";
        }
        out_ << "}\n";
        return head.str() + out_.str();
    }

    // Handler exit sites of the options this function holds.
    std::set<uint32_t> used_exits;

private:
    // After an RFE the interpreter leaves the handler at the next control transfer;
    // the native code checks the exit mark at that one (the RFE may be its slot).
    void find_rfe_exits() {
        for (uint32_t a : f_.insns) {
            const uint32_t w = word(a);
            if (is_control(w) && is_rfe(word(a + 4))) rfe_exits_.insert(a);
            if (!is_rfe(w)) continue;
            for (uint32_t c = a + 4; has(c); c += 4)
                if (is_control(word(c))) {
                    rfe_exits_.insert(c);
                    break;
                }
        }
    }
    // The exit check of the control transfer at a towards `next`.
    std::string leave(uint32_t a, const std::string& next) {
        const auto site = exits_.find(a);
        std::string s;
        if (site != exits_.end()) {
            used_exits.insert(a);
            s = "irq_mark_forced_exit(); ";
        }
        if (!s.empty() || rfe_exits_.count(a)) s += "vt_leave_marked(cpu, " + next + "); ";
        return s;
    }
    bool unwinds(uint32_t a) {
        const auto site = exits_.find(a);
        if (site == exits_.end() || site->second != HandlerExit::unwind) return false;
        used_exits.insert(a);
        return true;
    }

    bool refuse(const std::string& why) {
        f_.refusal = why;
        return false;
    }
    bool has(uint32_t a) const { return f_.insns.count(a) != 0; }
    uint32_t word(uint32_t a) const {
        uint32_t w = 0;
        image_.word(a, &w);
        return w;
    }
    void line(const std::string& s) {
        if (!s.empty()) out_ << "    " << s << "\n";
    }
    // Continue at a: inside the function natively, else back to the dispatcher
    // (a pc without native code goes on in the interpreter), or into the next game function.
    std::string go(uint32_t a) const {
        if (has(a)) return "goto " + label(a) + ";";
        const std::string chained = chain_call(policy_, a);
        return chained.empty() ? "{ cpu->pc = " + hex(a) + "; return; }" : chained;
    }

    // Statements of a non-control instruction at a whose value lands at once.
    bool simple(uint32_t a, uint32_t w, std::string* s, const RunSite* run = nullptr) {
        *s = mod_site_insn(policy_, a, w, wide_insn(policy_.wide_sites, a, w, simple_insn(a, w, check_align_, run)));
        return !s->empty() || refuse("no translation for " + hexname(w) + " at " + hexname(a));
    }

    // Timed runs: game code only (BIOS code has the late landing of loads).
    void plan_timed_runs() {
        if (!policy_.game || delayed_ || (policy_.off & kOffRuns)) return;
        const auto capable = [this](uint32_t a) {
            uint32_t w;
            if (!image_.word(a, &w) || !run_capable(w) || skip_.count(a)) return false;
            if (gte_op(w) && ((policy_.off & kOffGte) || !gte_runs_at(a))) return false;
            if (listed_site(policy_, a)) return false;
            return site_hooks(policy_, image_, {a}).empty();
        };
        const auto starts = [this](uint32_t a) { return a == f_.entry || f_.labels.count(a) != 0; };
        plan_ = plan_runs(f_.insns, [this](uint32_t a) { return word(a); }, capable, starts);
        for (size_t r = 0; r < plan_.runs.size(); ++r) {
            const Run& run = plan_.runs[r];
            records_ << "static uint8_t " << bails_name(run) << ";\n";
            records_ << "static uint64_t E" << bails_name(run).substr(1) << ";\n";
            for (size_t i = 0; i < run.pcs.size(); ++i) {
                const uint32_t w = word(run.pcs[i]);
                RunSite& site = sites_[{r, run.pcs[i]}];
                if (reads_clock(w) || gte_op(w)) {
                    site.at = run.timing.after(i).cycles;
                    site.cycles = run.timing.end.cycles;
                    site.run_down = run.timing.run_down[i];
                    site.waits_after = run.timing.waits_last && i + 1 == run.pcs.size();
                    site.gte_wait = run.timing.gte_wait[i];
                }
                // A load's and a store's points, a register jump's (its address error) and
                // a read of hi or lo's after its step (its stall).
                const bool waits = reads_clock(w) && (fn_of(w) == 16 || fn_of(w) == 18) && !site.waits_after;
                if (!is_load(w) && op_of(w) < 40 && !is_jump_reg(w) && !waits && (!gte_op(w) || site.gte_wait >= 0))
                    continue;
                const auto stall = run.timing.stall_from.find(i);
                const RunPoint& at = stall != run.timing.stall_from.end() ? stall->second
                                     : is_jump_reg(w) || waits       ? run.timing.after(i)
                                                                     : run.timing.before[i];
                const std::string name = "R_" + hexname(f_.entry) + "_" + hexname(run.pcs[0]) + "_" + hexname(run.pcs[i]);
                records_ << "static const timed_run_point " << name << " = " << run_point_record(at, bails_name(run))
                         << ";\n";
                site.bail = name;
            }
            plan_irq_load(r);
        }
    }
    // A GTE move or command at a may sit in a run: not in a delay slot, and not the first
    // after a command within the words most commands keep it busy for, which would mostly
    // wait (its leaves would soon make the run cold; the exact step takes the wait). A read
    // may, where no label or control transfer stands between them: the run that holds the
    // command works out its wait.
    bool gte_runs_at(uint32_t a) const {
        if (f_.insns.count(a - 4) && is_control(word(a - 4))) return false;
        bool straight = true;
        for (uint32_t back = 1; back <= kGteBusyWords && f_.insns.count(a - 4 * back); ++back) {
            const uint32_t b = a - 4 * back, w = word(b);
            straight = straight && !f_.labels.count(b + 4) && b + 4 != f_.entry;
            if (gte_op(w)) return !(rs_of(w) & 0x10) || (straight && gte_read(word(a)));
            straight = straight && !is_control(w);
        }
        return true;
    }
    static constexpr uint32_t kGteBusyWords = 16;
    // The run's load that may poll a quiet I/O register and its second timing.
    void plan_irq_load(size_t r) {
        const Run& run = plan_.runs[r];
        std::vector<uint32_t> words;
        for (uint32_t a : run.pcs) words.push_back(word(a));
        // its load's charge comes mid-run, where the clock's readers would not see it
        if (policy_.off & kOffPoll) return;
        for (uint32_t w : words)
            if (reads_clock(w) || gte_op(w)) return;
        const auto irq = irq_load_of(words, run.timing);
        if (!irq) return;
        sites_[{r, run.pcs[irq->index]}].irq = &(irq_loads_[r] = *irq);
    }
    // A run that ends in a branch back to its own start (no handler exit there): the
    // branch goes on in the fast form while it holds.
    bool loops(size_t r) const {
        const Run& run = plan_.runs[r];
        // the passes are taken by their cycles, which a stall would not keep
        if (run.pcs.size() < 3 || run.timing.stalls || (policy_.off & kOffLoops)) return false;
        for (uint32_t p : run.pcs)
            if (gte_op(word(p))) return false;  // their busy tests read the clock a pass moves
        const uint32_t a = run.pcs[run.pcs.size() - 2], w = word(a);
        return is_cond_branch(w) && branch_target(a, w) == run.pcs[0] && !exits_.count(a) && !rfe_exits_.count(a);
    }
    // The looping run whose branch back is at a, or null.
    const Run* looping_run(uint32_t a) const {
        const auto in = plan_.at.find(a);
        if (in == plan_.at.end() || !loops(in->second.first)) return nullptr;
        const Run& run = plan_.runs[in->second.first];
        return run.pcs[run.pcs.size() - 2] == a ? &run : nullptr;
    }
    // The branch back of a looping run (its end at a), else "".
    std::string loop_back(uint32_t a) const {
        const Run* run = looping_run(a);
        if (!run) return "";
        const std::string need = memory_once(*run) ? "VT_RUN_MEM" : "VT_RUN_FAST";
        return "if ((sf & " + need + ") && vt_loop_again(cpu, &sf, " + std::to_string(run->timing.end.cycles) + "u, " +
               (run->timing.reads_counter0 ? "1" : "0") + ", " + (irq_load_of_run(*run) ? "1" : "0") +
               ")) goto LF_" + hexname(run->pcs[0]) + "; ";
    }
    // Before a looping run's end: once a branch back held, the passes after it leave the
    // end's state as that pass left it, so they take the branch back without it. A pass
    // whose load reached a quiet register has charged its part of the pass there.
    std::string loop_held(uint32_t a, const std::string& cv, const std::string& to) const {
        const Run* run = looping_run(a);
        if (!run) return "";
        const uint32_t room = run->timing.end.cycles;
        uint32_t charge = room, advance = room;
        std::string held = cv;
        if (const IrqLoad* irq = irq_load_of_run(*run)) {
            charge = irq->end.cycles;
            advance = irq->cycles + irq->end.cycles;
            held = cv + " && " + kIrqFlag;
        }
        const std::string cond = "if (" + held + " && vt_loop_held(&sf, " + std::to_string(charge) + "u, " +
                                 std::to_string(advance) + "u, " + std::to_string(room) + "u)) ";
        if (const auto closed = poll_closed(*run)) {
            return cond + "{ const uint32_t qp = vt_loop_poll(&sf, " + kIrqFlag + ", " + std::to_string(advance) +
                   "u); " + *closed + "(void)qp; goto " + to + "; }";
        }
        return cond + "goto " + to + ";";
    }
    // A poll loop's batch in closed form: the counters' steps for `qp` passes.
    std::optional<std::string> poll_closed(const Run& run) const {
        const IrqLoad* irq = irq_load_of_run(run);
        if (!irq || (word(run.pcs[irq->index]) & 0xFFF8u) != 0x1070u) return std::nullopt;
        std::vector<uint32_t> words;
        for (uint32_t a : run.pcs) words.push_back(word(a));
        return poll_passes(words, irq->index, "qp");
    }
    // A laid pass (recomp_game_rt.h): a loop from `head` to its branch back at `back` whose
    // runs follow one another straight or through calls of laid-out leaves, each end
    // passing the whole word on; `cycles` and `cps` its longest road's; `known` what its
    // head finds and all its ends keep (`ends`: what they write): the load_pending entries
    // they write 0 and none writes another value at 0, prev_load_reg at 32 and
    // load_pending[32] holding last_access_cycles where every end keeps them so.
    struct PassLoop {
        uint32_t head = 0, back = 0, cycles = 0, cps = 0;
        LeafBound ends;
        EndKnown known;
        std::vector<uint32_t> calls; // the pcs its calls enter and return to
    };
    void find_passes() {
        if (!held_ || !policy_.leaf_bounds) return;
        for (size_t r = 0; r < plan_.runs.size(); ++r) {
            const Run& run = plan_.runs[r];
            const uint32_t b = run.pcs.size() >= 2 ? run.pcs[run.pcs.size() - 2] : 0, w = word(b);
            if (!b || !is_cond_branch(w) || loops(r) || (op_of(w) == 1 && rt_of(w) >= 16) || exits_.count(b) ||
                rfe_exits_.count(b))
                continue;
            const uint32_t head = branch_target(b, w);
            PassLoop p;
            p.head = head;
            p.back = b;
            // its calls' records the cycles alone, the rest the same at each pass (entry_plain.h)
            if (head >= b || !pass_road(&p) || p.calls.size() > kPassRecords) continue;
            p.known = EndKnown{p.ends.zeroed & ~p.ends.dirty, p.ends.prev, p.ends.lp32};
            records_ << "static const uint32_t " << pass_calls(p) << "[] = {";
            for (uint32_t pc : p.calls) records_ << hex(pc) << ", ";
            records_ << "};\ntypedef char " << pass_calls(p) << "_fits[" << p.calls.size()
                     << "u <= DISPATCH_PASS_RECORDS ? 1 : -1];\n";
            passes_.push_back(p);
        }
    }
    // The road from p's head to its branch back, with at least one call on it (each counts
    // checkpoints).
    bool pass_road(PassLoop* p) {
        for (uint32_t a = p->head; a <= p->back;) {
            if (!starts_run(a)) return false;
            const size_t r = plan_.at.at(a).first;
            const Run& run = plan_.runs[r];
            if (irq_loads_.count(r) || loops(r) || run.timing.stalls) return false;
            for (uint32_t pc : run.pcs)
                if (!site_hooks(policy_, image_, {pc}).empty() || skip_.count(pc)) return false;
            p->cycles += run.timing.end.cycles;
            add_end(&p->ends, run.timing.end);
            const uint32_t c = run.pcs.size() >= 2 && is_control(word(run.pcs[run.pcs.size() - 2])) ? run.pcs[run.pcs.size() - 2] : 0;
            if (held_at(c ? c : run.pcs.back()) != "vt_run_word(sf)") return false;
            if (c == p->back) return p->cps != 0;
            if (!c) {
                a = run.pcs.back() + 4;
                continue;
            }
            const uint32_t target = op_of(word(c)) == 3 ? jump_target(c, word(c)) : 0;
            const auto bound = policy_.leaf_bounds->find(target);
            if (!target || !laid_call(c, target) || bound == policy_.leaf_bounds->end()) return false;
            p->cycles += bound->second.cycles;
            p->cps += bound->second.cps;
            p->calls.insert(p->calls.end(), {target, c + 8});
            add_ends(&p->ends, bound->second);
            a = c + 8;
        }
        return false;
    }
    // The call at a of target is laid out (laid_leaf), answering by value.
    bool laid_call(uint32_t a, uint32_t target) const {
        return !exits_.count(a) && !rfe_exits_.count(a) && direct_call(policy_, target) && f_.labels.count(a + 8) &&
               laid_leaf(a, target) && held_ && starts_run(a + 8);
    }
    // The leaf at target laid out at a direct call at a: where its whole road is the plain
    // one, and not where the call returns (it would run again there).
    bool laid_leaf(uint32_t a, uint32_t target) const {
        return target != a + 8 && held_at(a) != "0" && inline_leaf(policy_, image_, target);
    }
    // The pass knows all the leaf at target writes again.
    bool pass_clear(uint32_t target) const {
        const uint32_t zeroed = policy_.leaf_bounds->at(target).zeroed;
        return (zeroed & copy_->known.clear) == zeroed && copy_->known.prev && copy_->known.lp32;
    }
    std::string pass_calls(const PassLoop& p) const { return "W_" + hexname(f_.entry) + "_" + hexname(p.head); }
    // The counts the copy owes there, counted; and its way on to `to` in the loop's own code.
    std::string owed() const { return owes_ ? "vt_pass_owed(&pq); " : ""; }
    std::string owed_goto(const std::string& to) const { return "{ " + owed() + "goto " + to + "; }"; }
    const PassLoop* pass_of(uint32_t a) const {
        for (const PassLoop& p : passes_)
            if (a >= p.head && a <= p.back) return &p;
        return nullptr;
    }
    // The copy: each run's guard VT_PASS_WORD where the word is and its lines are known
    // (what else its fast form asks, vt_run_pass), else on in the loop's own code.
    // The calls' counts (vt_pass_owed) come where a load, a store or a coprocessor's
    // instruction may reach the slow road, at the branch back and where the copy leaves.
    bool pass_copy(const PassLoop& p) {
        copy_ = &p;
        owes_ = false;
        for (auto it = f_.insns.lower_bound(p.head); it != f_.insns.end() && *it <= p.back + 4; ++it) {
            const uint32_t a = *it;
            if (starts_run(a)) {
                const Run& run = run_of(a);
                out_ << "LS_" << hexname(a) << ":\n";
                line("sf = (qt == VT_PASS_WORD && vt_lines_known(&" + seen_name(bails_name(run)) + ") && " + run_pass(run.timing) +
                     ") ? VT_PASS_WORD : 0; if (!sf) " + owed_goto(label(a)) + " qt = 0;");
            }
            const uint32_t w = word(a);
            if (owes_ && (a == p.back || op_of(w) >= 16 || (is_control(w) && op_of(word(a + 4)) >= 16))) {
                line(owed());
                owes_ = false;
            }
            if (!insn(a)) return false;
        }
        copy_ = nullptr;
        return true;
    }
    // At a pass's branch back, after its checkpoint: into the copy where the pass has room.
    std::string pass_entry(uint32_t a) const {
        const PassLoop* p = pass_of(a);
        if (!p || p->back != a) return "";
        std::string bytes;
        for (int w = 0; w < 4; ++w) {
            uint64_t m = 0;
            for (int b = 0; b < 8; ++b)
                if ((p->known.clear >> (8 * w + b)) & 1) m |= uint64_t(0xFF) << (8 * b);
            char x[24];
            std::snprintf(x, sizeof x, ", 0x%016llXull", (unsigned long long)m);
            bytes += x;
        }
        const std::string room_args = std::to_string(p->cycles) + "u, " + std::to_string(p->cps) + "u";
        const std::string room = "vt_pass_room(cpu, &qt, " + room_args + ", " + pass_calls(*p) + ", " +
                                 std::to_string(p->calls.size()) + "u) && vt_pass_clear(cpu" + bytes + ", " +
                                 (p->known.prev ? "1" : "0") + ", " + (p->known.lp32 ? "1" : "0") + ")";
        // The copy's own pass, on through it with its word kept all the way, found its
        // sites' stamps, and left what the head tests but the room as it found it.
        const std::string open = "vt_pass_open(cpu, " + pass_calls(*p) + ", " + std::to_string(p->calls.size()) + "u)";
        return copy_ ? "ps = qt == VT_PASS_WORD ? GAME_LEAF_PASS_STAMPED : 0; if (ps ? vt_pass_on(" + room_args + ") : " +
                           room + " && " + open + ") goto LS_" + hexname(p->head) + "; "
                     : "if (" + room + ") { vt_pass_entered(); " + open + "; ps = 0; goto LS_" + hexname(p->head) + "; } ";
    }

    // The overlap window of run r's guard (run_go), its table written with the records:
    // none for a run that loops, polls a register or reads the clock; after a move (its
    // guard's for a delay counting, vt_run_go_moved) any run's, the window ending there.
    std::string overlap_of(size_t r, bool moved = false) {
        const Run& run = plan_.runs[r];
        if (!moved && (loops(r) || irq_load_of_run(run) || (policy_.off & kOffOverlap))) return "";
        std::vector<uint32_t> words;
        for (uint32_t a : run.pcs) {
            if (!moved && run_extra(word(a))) return "";
            words.push_back(word(a));
        }
        const std::vector<uint32_t> ends = overlap_window(words);
        const std::string name = "O_" + hexname(f_.entry) + "_" + hexname(run.pcs[0]);
        if (!copy_) {
            records_ << "static const uint32_t " << name << "[] = {";
            for (size_t i = 0; i < ends.size(); ++i) records_ << (i ? ", " : "") << hex(ends[i]);
            records_ << "};\n";
        }
        return name + ", " + std::to_string(ends.size()) + "u";
    }
    // Run r follows a move from a coprocessor's register (MFC0, MFC2, CFC2), which leaves
    // it pending, and its guard may take that (vt_run_go_moved): two steps or more, the
    // first no load; not a run that loops or polls a register.
    bool after_move(size_t r) const {
        const Run& run = plan_.runs[r];
        const uint32_t a = run.pcs[0] - 4;
        if (run.pcs.size() < 2 || is_load(word(run.pcs[0])) || loops(r) || irq_load_of_run(run) || !f_.insns.count(a) ||
            (policy_.off & kOffMoved))
            return false;
        const uint32_t w = word(a), op = op_of(w);
        return (op == 16 || op == 18) && (rs_of(w) == 0 || rs_of(w) == 2);
    }
    // A looping run that takes a quick form (emit_loop.h): its memory test taken once, no
    // load polling a register, no link in its branch back.
    bool quick(size_t r) const {
        const Run& run = plan_.runs[r];
        if (!memory_once(run) || irq_loads_.count(r) || (policy_.off & kOffQuick)) return false;
        for (uint32_t a : run.pcs)
            if (run_extra(word(a))) return false;
        const uint32_t b = run.pcs[run.pcs.size() - 2], w = word(b);
        return !(op_of(w) == 1 && rt_of(w) >= 16) && site_hooks(policy_, image_, {b + 4, b}).empty();
    }
    // The quick run the instruction at a (a slot: the branch at in_run) belongs to, or null.
    const Run* quick_of(uint32_t a, uint32_t in_run = 0) const {
        const auto in = plan_.at.find(in_run ? in_run : a);
        return in != plan_.at.end() && quick(in->second.first) ? &plan_.runs[in->second.first] : nullptr;
    }
    // Where a quick form's load or store at a goes on in the run's own code.
    void quick_label(uint32_t a, uint32_t in_run = 0) {
        const uint32_t w = word(a);
        if (quick_of(a, in_run) && (is_load(w) || is_store(w))) out_ << "LB_" << hexname(a) << ":\n";
    }
    // The quick form of run r, a function of its own (its locals weigh on nothing else),
    // tried at the run's LF_ label while the pass starts in the fast form with the memory
    // test, RAM as the form wants it and none of its passes since the guard left it (qo).
    void quick_form(size_t r) {
        const Run& run = plan_.runs[r];
        QuickRun q;
        q.name = "Q_" + hexname(f_.entry) + "_" + hexname(run.pcs[0]);
        q.pcs = run.pcs;
        for (uint32_t a : run.pcs) q.words.push_back(word(a));
        q.charge = run.timing.end.cycles;
        std::vector<uint32_t> at;
        quick_ = true;
        records_ << quick_function(q, &at);
        line("if ((sf & VT_RUN_MEM) && !qo && vt_quick_now()) {");
        line("    const vt_quick_out q = " + q.name + "(cpu, sf);");
        std::string to = "    sf = q.sf; lc = q.lc; switch (q.at) { case 0: goto LE_" + hexname(run.pcs[0]) + ";";
        for (size_t i = 0; i < at.size(); ++i) to += " case " + std::to_string(i + 1) + ": qo = 1; goto LB_" + hexname(at[i]) + ";";
        line(to + " }");
        line("}");
    }
    const IrqLoad* irq_load_of_run(const Run& run) const {
        const auto irq = irq_loads_.find(size_t(&run - plan_.runs.data()));
        return irq == irq_loads_.end() ? nullptr : &irq->second;
    }
    // A looping run whose memory test taken once saves more than it costs.
    bool memory_once(const Run& run) const {
        return loops(size_t(&run - plan_.runs.data())) && memory_test(run);
    }
    // A run whose loads and stores save more on the memory test at its start than it
    // costs: a store, or two loads. The runs after it find it in the word it passes on.
    bool memory_test(const Run& run) const {
        int loads = 0;
        for (uint32_t a : run.pcs) {
            const uint32_t w = word(a);
            if (is_load(w)) ++loads;
            else if (is_store(w)) return true;
        }
        return loads >= 2;
    }
    // What the end of the run closed by the instruction at a passes on (SCHED_QUIET_*):
    // the quiet test's first part holds when it held at the run's start and the run was
    // taken whole in its fast form, which leaves it as it found it (sf's VT_RUN_QUIET);
    // such a run's end leaves the modes its guard found and nothing deferred, and most
    // leave no load pending and no load delay counting. Not a run that reads a register
    // whose read may raise an interrupt (its end is another). A run that writes sp ends
    // what a laid-out leaf's call vouched for (SCHED_QUIET_LEAF).
    std::string held_at(uint32_t a) const {
        if (!held_ || !plan_.at.count(a) || run_end(a).empty() || irq_load_of_run(run_of(a))) return "0";
        // an end with a load pending or a load delay counting (its last load's) passes on
        // the first part and the memory test's alone
        if (!end_without_delay(run_of(a).timing.end)) return "(sf & (VT_RUN_QUIET | VT_RUN_MEM))";
        return writes_sp(run_of(a)) ? "(sf & (VT_RUN_QUIET | VT_RUN_FAST | VT_RUN_MEM))" : "vt_run_word(sf)";
    }
    bool writes_sp(const Run& run) const {
        for (uint32_t pc : run.pcs)
            if (insn_written_reg(word(pc)) == 29) return true;
        return false;
    }
    bool starts_run(uint32_t a) const {
        const auto in = plan_.at.find(a);
        return in != plan_.at.end() && in->second.second == 0;
    }
    // At a run's start: the vouch of the checkpoint that came straight here, taken (a run
    // polling a register whose read may raise an interrupt does not pass HELD on).
    std::string word_in(size_t r) const {
        if (!held_) return "0";
        return irq_loads_.count(r) ? "(qt & 2)" : "qt";
    }
    // The checkpoint from the instruction at a to target (`plain`: no handler exit on the
    // way), telling a run there what it found.
    std::string checkpoint_to(uint32_t a, uint32_t target, bool plain) const {
        const std::string held = plain ? held_at(a) : "0";
        const bool into = held_ && has(target) && starts_run(target);
        if (held == "0" && !into) return checkpoint(policy_) + "(cpu, " + hex(target) + "); ";
        return std::string(into ? "qt = " : "") + std::string(policy_.shard ? "vt_ov_cpq" : "vt_cpq") + "(cpu, " + hex(target) + ", " + held + "); ";
    }
    std::string irq_guard(size_t r) const { return irq_loads_.count(r) ? std::string(" ") + kIrqFlag + " = 0;" : ""; }
    const Run& run_of(uint32_t a) const { return plan_.runs[plan_.at.at(a).first]; }
    std::string bails_name(const Run& run) const { return "C_" + hexname(f_.entry) + "_" + hexname(run.pcs[0]); }
    // The run site of the instruction at a (a slot: `in_run` of its branch), or null.
    const RunSite* run_site(uint32_t a, uint32_t in_run = 0) const {
        static const RunSite plain{};
        const auto in = plan_.at.find(in_run ? in_run : a);
        if (in == plan_.at.end()) return nullptr;
        const auto it = sites_.find({in->second.first, a});
        return it != sites_.end() ? &it->second : &plain;
    }
    // The end of the run the instruction at a (or the branch at `in_run`) closes.
    std::string run_end(uint32_t a) const {
        if (!plan_.at.count(a)) return "";
        const Run& run = run_of(a);
        const size_t i = plan_.at.at(a).second;
        const size_t last = is_control(word(a)) ? i + 1 : i;
        if (last + 1 != run.pcs.size()) return "";
        if (const IrqLoad* irq = irq_load_of_run(run)) return irq_run_end(*irq, run.timing.end, bails_name(run));
        // a looping run's end (its quick form's way out too) keeps storing it: without, gcc
        // lays the code after it out worse (measured)
        const bool loop = loops(size_t(&run - plan_.runs.data()));
        return "if (sf) { " + run_point_statements(run.timing.end, bails_name(run), loop, copy_ ? copy_->known : EndKnown{}) + " }";
    }

    bool insn(uint32_t a) {
        const uint32_t w = word(a);
        if (!insn_valid(w)) {  // the interpreter decides what such a word does
            line("cpu->pc = " + hex(a) + "; return;");
            return true;
        }
        if (is_control(w)) return control(a, w, "");
        if (delayed_ && is_load(w) && has(a + 4) && late_landing(w, word(a + 4)))
            return overwritten(w, word(a + 4)) ? dead_load(a, w) : late_load(a, w);
        std::string s;
        if (!simple(a, w, &s, run_site(a))) return false;
        quick_label(a);
        line(s);
        line(site_hooks(policy_, image_, {a}));
        const std::string end = run_end(a);
        line(end);
        // A wait after the run's end may stall and run the events: the next run's guard
        // takes the whole test.
        const RunSite* site = run_site(a);
        const bool waited = site && site->waits_after;
        if (waited) line(wait_after(w));
        // Straight into the next run: what held at this one's start holds at its.
        if (held_ && !end.empty() && has(a + 4) && starts_run(a + 4)) line("qt = " + (waited ? "0" : held_at(a)) + ";");
        if (!has(a + 4)) line(go(a + 4));
        return true;
    }

    // A ROM or kernel load whose register the next instruction writes: that write stands
    // and the loaded value never lands (the next instruction reads the old value, as from
    // anywhere else). The access itself still happens.
    bool dead_load(uint32_t a, uint32_t w) {
        line("{ const uint32_t a = " + address_expr(w) + "; " + load_check(a, w, true) + "(void)" +
             load_value(a, w, "a") + "; }");
        line(site_hooks(policy_, image_, {a}));
        return true;
    }

    // A ROM or kernel load whose register the next instruction still sees with its old
    // value: the value lands after that instruction (after a branch's condition), and
    // only when it differs from the old one.
    bool late_load(uint32_t a, uint32_t w) {
        const uint32_t n = a + 4, nw = word(n), rt = rt_of(w);
        if (f_.labels.count(n)) return refuse("late load landing at a label at " + hexname(n));
        if (is_load(nw)) return refuse("load after a load of the same register at " + hexname(n));
        if (!insn_valid(nw)) return refuse("late load before an unknown word at " + hexname(n));
        line("{ const uint32_t ld_o = " + reg(rt) + ", a = " + address_expr(w) + ";");
        line(load_check(a, w, true) + "const uint32_t ld_v = " + load_value(a, w, "a") + ";");
        const std::string land = "if (ld_v != ld_o) " + reg(rt) + " = ld_v;";
        skip_.insert(n);
        if (is_control(nw)) {
            if (!control(n, nw, land)) return false;
        } else {
            std::string s;
            if (!simple(n, nw, &s)) return false;
            line(s);
            line(land);
            if (!has(n + 4)) line(go(n + 4));
        }
        line("}");
        return true;
    }

    // The delay slot at a + 4 and the checks of a load there.
    bool slot(uint32_t a, std::string* s, const std::vector<uint32_t>& successors, bool unknown_successor) {
        const RunSite* run = run_site(a + 4, a);
        const uint32_t sa = a + 4, sw = word(sa);
        if (delayed_ && is_load(sw) && rt_of(sw)) {
            if (unknown_successor) return refuse("load in the delay slot of a register jump at " + hexname(sa));
            for (uint32_t t : successors) {
                uint32_t tw;
                if (!image_.word(t, &tw) || late_landing(sw, tw))
                    return refuse("late load landing after the delay slot at " + hexname(sa));
            }
        }
        return simple(sa, sw, s, run);
    }

    bool control(uint32_t a, uint32_t w, const std::string& land) {
        uint32_t sw;
        if (!image_.word(a + 4, &sw) || is_control(sw) || !insn_valid(sw)) {
            line(land);
            line("cpu->pc = " + hex(a) + "; return;");
            return true;
        }
        const RunSite* run = run_site(a);
        const std::string st = step(a, w, run), end = run_end(a);
        const std::string s = reg(rs_of(w));
        std::string body;
        if (is_cond_branch(w)) {
            const uint32_t target = branch_target(a, w), fall = a + 8;
            if (!slot(a, &body, {target, fall}, false)) return false;
            const std::string wide = wide_branch(policy_.wide_sites, a, w);
            // a quick form's pass goes on at LE_ with the condition it found (lc)
            const Run* quick = looping_run(a) ? quick_of(a) : nullptr;
            const std::string cv = quick ? "lc" : "c";
            line("{ " + st + (quick ? " lc = " : wide.empty() ? " const int c = " : " int c = ") + branch_cond(w) + "; " + wide);
            if (op_of(w) == 1 && rt_of(w) >= 16) line(reg(31) + " = " + hex(a + 8) + ";");
            line(land);
            quick_label(a + 4, a);
            line(body);
            line(site_hooks(policy_, image_, {a + 4, a}));
            line(loop_held(a, cv, "LF_" + hexname(looping_run(a) ? looping_run(a)->pcs[0] : 0)));
            if (quick) out_ << "LE_" << hexname(quick->pcs[0]) << ":\n";
            line(end);
            const std::string to_target = leave(a, hex(target)), to_fall = leave(a, hex(fall));
            line("if (" + cv + ") { " + to_target + loop_back(a) + checkpoint_to(a, target, to_target.empty()) + pass_entry(a) +
                 go(target) + " }");
            line(to_fall + checkpoint_to(a, fall, to_fall.empty()) + go(fall) + " }");
            return true;
        }
        if (is_jump(w)) {
            const uint32_t target = jump_target(a, w);
            if (!slot(a, &body, {target}, false)) return false;
            line("{ " + st);
            if (op_of(w) == 3) line(reg(31) + " = " + hex(a + 8) + ";");
            line(land);
            line(body);
            line(site_hooks(policy_, image_, {a + 4, a}));
            line(end);
            if (op_of(w) == 2 && unwinds(a)) {
                line("vt_unwind(cpu, " + hex(target) + "); return; }");
                return true;
            }
            const std::string exit = leave(a, hex(target));
            const std::string cp = exit + checkpoint(policy_) + "(cpu, " + hex(target) + "); ";
            if (exit.empty() && op_of(w) == 3 && direct_call(policy_, target) && f_.labels.count(a + 8)) {
                const std::string site = "K_" + hexname(f_.entry) + "_" + hexname(a);
                if (!copy_) records_ << "static game_call_site " << site << ";\n";
                // a plain leaf's code, unless it is where the call returns (it would run again there)
                const bool leaf = policy_.leaves && policy_.leaves->count(target) && target != a + 8;
                const std::string word = held_at(a);
                const std::string call = "vt_call(cpu, " + hex(target) + ", " + hex(a + 8) + ", " + fn_name(f_.entry) + ", &" +
                                         site + ", " + word + ", " + (leaf ? fn_name(target) : "0") + ")";
                // the leaf laid out here, else the call
                const std::string laid = laid_leaf(a, target) ? leaf_inline_call(target, a + 8, site, word) : "";
                // in a pass, the copy's call where the word is the pass's, else the loop's own
                const bool in_pass = !laid.empty() && pass_of(a);
                if (in_pass && copy_) {
                    line("if (vt_run_word(sf) != VT_PASS_WORD) " + owed_goto("LC_" + hexname(a)) + "\n    { int32_t q = " +
                         leaf_inline_call(target, a + 8, site, "VT_PASS_WORD", pass_clear(target) ? "ps | 7" : "ps | 5") +
                         "; if (VT_PASS_ANSWER(q) == VT_PASS_BACK) { pq += VT_PASS_OWED(q); qt = VT_PASS_WORD; goto LS_" +
                         hexname(a + 8) + "; } if (!q) { " + owed() + "q = " + call + "; } if (q > 0) { qt = q >> 1; goto " +
                         label(a + 8) + "; } }");
                    owes_ = true;
                } else if (held_ && starts_run(a + 8))
                    line(std::string(in_pass ? "LC_" + hexname(a) + ":\n    " : "") + "{ " +
                         (laid.empty() ? "const int32_t q = " + call : "int32_t q = " + laid + "; if (!q) q = " + call) +
                         "; if (q > 0) { qt = q >> 1; goto " + label(a + 8) + "; } }");
                else if (laid.empty())
                    line("if (" + call + ") goto " + label(a + 8) + ";");
                else
                    line("{ const int32_t q = " + laid + "; if (q ? q > 0 : " + call + " != 0) goto " + label(a + 8) + "; }");
                line("return; }");
            } else {
                line(cp + "cpu->pc = " + hex(target) + "; return; }");
            }
            return true;
        }
        // JR, JALR: the target is read before the link and the slot.
        if (!slot(a, &body, {}, true)) return false;
        line("{ " + st + " jt = " + s + ";");
        const std::string bail = run ? "if (sf) timed_run_leave(cpu, &" + run->bail + "); " : "";
        line("if (jt & 3) { " + bail + "report_address_error(cpu, jt, " + hex(a) + "); return; }");
        if (fn_of(w) == 9 && rd_of(w)) line(reg(rd_of(w)) + " = " + hex(a + 8) + ";");
        line(land);
        line(body);
        line(site_hooks(policy_, image_, {a + 4, a}));
        line(end);
        if (fn_of(w) == 8 && unwinds(a)) {
            unwinds_ = true;
            line("vt_unwind(cpu, jt); return; }");
            return true;
        }
        const std::string exit = leave(a, "jt");
        line(exit);
        jumps_ = true;
        // A call through a register to code outside this function goes straight to it.
        // It takes a jal's road, with the sites of the targets it called last.
        if (exit.empty() && fn_of(w) == 9 && rd_of(w) == 31 && direct_call(policy_) && f_.labels.count(a + 8)) {
            switch_used_ = true;
            const uint32_t lo = *f_.insns.begin();
            const std::string sites = "K_" + hexname(f_.entry) + "_" + hexname(a);
            if (!copy_) records_ << "static vt_reg_sites " << sites << ";\n";
            line("if (jt - " + hex(lo) + " < " + hex(policy_.end - lo) + ") { " + checkpoint(policy_) +
                 "(cpu, jt); goto jr_switch; }");
            const std::string call = "vt_call(cpu, jt, " + hex(a + 8) + ", " + fn_name(f_.entry) + ", vt_reg_site(&" + sites +
                                     ", jt), " + held_at(a) + ", 0)";
            if (held_ && starts_run(a + 8))
                line("{ const int32_t q = " + call + "; if (q > 0) { qt = q >> 1; goto " + label(a + 8) + "; } }");
            else
                line("if (" + call + ") goto " + label(a + 8) + ";");
            line("return; }");
            return true;
        }
        line((held_ ? "jq = " + held_at(a) + "; " : "") + "goto jr_dispatch; }");
        return true;
    }

    const GuestImage& image_;
    Function& f_;
    const EmitPolicy& policy_;
    const std::map<uint32_t, HandlerExit>& exits_;
    std::set<uint32_t> rfe_exits_;
    bool delayed_ = false;
    bool check_align_ = false;
    bool jumps_ = false;    // a register jump goes through jr_dispatch
    bool switch_used_ = false;  // a register call goes to jr_switch, past the checkpoint
    bool unwinds_ = false;  // a register jump is an unwind site
    bool held_ = false;     // checkpoints pass on what the quiet test found (qt, jq)
    bool quick_ = false;    // a looping run has a quick form (lc, qo)
    std::vector<PassLoop> passes_;
    const PassLoop* copy_ = nullptr;  // the pass whose copy is being emitted
    bool owes_ = false;               // and whether counts of its calls are owed there
    std::set<uint32_t> skip_;
    std::ostringstream out_;
    RunPlan plan_;
    std::map<std::pair<size_t, uint32_t>, RunSite> sites_;  // by (run, pc): the point records of a run's loads, stores and register jumps
    std::map<size_t, IrqLoad> irq_loads_;  // by run: the timing with its load polling a quiet register
    std::ostringstream records_;
};

}  // namespace

std::string hex_digest(const std::vector<uint8_t>& bytes) {
    uint8_t d[32];
    sha256(bytes.data(), bytes.size(), d);
    std::string s;
    char b[3];
    for (uint8_t x : d) {
        std::snprintf(b, sizeof b, "%02x", x);
        s += b;
    }
    return s;
}

namespace {

struct Row {
    uint32_t key;
    std::string fn;
    uint32_t func;  // entry of the function the row runs
};

}  // namespace

std::string emit_function(const GuestImage& image, Function& f, const EmitPolicy& policy,
                          std::set<uint32_t>* used_exits) {
    FunctionEmitter fe(image, f, policy);
    std::string code = fe.run();
    if (used_exits) used_exits->insert(fe.used_exits.begin(), fe.used_exits.end());
    return code;
}

EmitResult emit_program(const GuestImage& image, Program& program, const EmitOptions& options) {
    EmitResult r;
    std::ostringstream body, decls;
    std::vector<Row> rows;
    std::set<uint32_t> keys, exits_used;
    uint32_t cd_read_functions = 0;
    for (auto& [entry, f] : program.functions) {
        EmitPolicy policy;
        policy.handler_exits = &options.handler_exits;
        policy.cd_read = &options.cd_read;
        const std::string code = emit_function(image, f, policy, &exits_used);
        if (code.empty()) {
            ++r.refused;
            r.notes += "left to the interpreter: " + hexname(entry) + ": " + f.refusal + "\n";
            continue;
        }
        if (!cd_read_step(policy, image, f).empty()) ++cd_read_functions;
        ++r.functions;
        r.insns += uint32_t(f.insns.size());
        decls << "static void " << fn_name(entry) << "(cpu_state* cpu);\n";
        body << code;
        if (keys.insert(image.key(entry)).second) rows.push_back({image.key(entry), fn_name(entry), entry});
    }
    // Labels after every entry: an entry row always wins over another function's label.
    for (auto& [entry, f] : program.functions) {
        if (!f.refusal.empty()) continue;
        for (uint32_t l : f.labels) {
            if (leaves_at_once(image, l) || !keys.insert(image.key(l)).second) continue;
            body << "static void " << stub_name(entry, l) << "(cpu_state* cpu) { cpu->pc = " << hex(image.resume_name(l))
                 << "; " << fn_name(entry) << "(cpu); }\n";
            rows.push_back({image.key(l), stub_name(entry, l), entry});
        }
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.key < b.key; });
    r.rows = uint32_t(rows.size());
    for (const auto& [site, kind] : options.handler_exits)
        if (!exits_used.count(site)) r.notes += "handler exit site " + hexname(site) + " is in no translated function\n";
    if (options.cd_read.given() && !cd_read_functions)
        r.notes += "the CD read routine " + hexname(options.cd_read.lo) + "-" + hexname(options.cd_read.hi) +
                   " holds no entry or label of a translated function\n";
    const KernelLayout& k = options.kernel;
    std::vector<KernelEntry> kernel_rows;
    for (const Row& row : rows)
        if (k.present() && k.in_window(row.key)) {
            KernelEntry e = kernel_extent(image, program.functions.at(row.func), k);
            e.entry = row.key;
            kernel_rows.push_back(e);
        }
    if (kernel_rows.size() > kKernelCheckRows)
        r.notes += "the kernel check takes at most " + std::to_string(kKernelCheckRows) + " entries, not " +
                   std::to_string(kernel_rows.size()) + ": the kernel will run in the interpreter\n";

    const std::vector<uint8_t>& bytes = image.bytes();
    uint32_t wordsum = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        wordsum += uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 | uint32_t(bytes[i + 3]) << 24;
    const std::string sha = hex_digest(bytes);
    const std::string text = body.str();
    const std::string codegen = hex_digest(std::vector<uint8_t>(text.begin(), text.end())).substr(0, 32);

    const bool own = options.prefix.empty();
    const std::string st = own ? "" : "static ";
    const std::string p = own ? "" : options.prefix + "_";
    const KernelTables kt = kernel_tables(k, kernel_rows, p);
    std::ostringstream o;
    o << "/* Generated by psx_recompiler from a " << bytes.size() << "-byte image (SHA-256 " << sha
      << "). Do not edit. */\n#include \"recomp_rt.h\"\n\n"
      << decls.str() << "\n" << body.str() << "\n";
    o << "static const bios_dispatch_row " << p << "rows[" << std::max<size_t>(rows.size(), 1) << "] = {\n";
    for (const Row& row : rows) o << "    {" << hex(row.key) << ", 0, " << row.fn << "},\n";
    if (rows.empty()) o << "    {0, 0, 0},\n";
    o << "};\n\n" << kt.definitions << "\n";
    char crc[16];
    std::snprintf(crc, sizeof crc, "0x%08Xu", crc32(bytes.data(), bytes.size()));
    o << st << "const bios_descriptor " << (own ? "generated_bios_descriptor" : p + "descriptor") << " = {\n"
      << "    .kbless_ram_lo = " << hex(k.ram_lo) << ", .kbless_ram_hi = " << hex(k.ram_hi)
      << ", .kbless_rom_off = " << hex(k.present() ? k.rom_offset : 0) << ",\n"
      << "    .shell_entry_phys = " << hex(options.shell_entry & 0x1FFFFFFF)
      << ", .deliver_event_ret = " << hex(options.deliver_event_ret) << ",\n"
      << "    .size = " << hex(uint32_t(bytes.size())) << ", .crc32 = " << crc << ", .image_wordsum = " << hex(wordsum)
      << ",\n    .sha256 = \"" << sha << "\",\n    .image_id = \"" << options.image_id
      << "\",\n    .image_ready = 1,\n    .codegen_hash = \"" << codegen << "\",\n};\n";
    if (own) {
        o << "const bios_dispatch_row* const bios_dispatch_table = rows;\n"
          << "const uint32_t bios_dispatch_table_size = " << rows.size() << ";\n"
          << "const void* const generated_kernel_entries = " << kt.entries << ";\n"
          << "const uint32_t generated_kernel_entry_count = " << kt.entry_count << ";\n"
          << "const void* const generated_patch_ranges = " << kt.patches << ";\n"
          << "const uint32_t generated_patch_range_count = " << kt.patch_count << ";\n";
    } else {
        o << "const bios_backend " << p << "backend = {\n    &" << p << "descriptor, bios_call, bios_call_until,\n"
          << "    " << kt.entries << ", " << kt.entry_count << ", " << kt.patches << ", " << kt.patch_count << ",\n    "
          << p << "rows, " << rows.size() << ",\n};\n";
    }
    r.code = o.str();
    return r;
}

}  // namespace recomp
