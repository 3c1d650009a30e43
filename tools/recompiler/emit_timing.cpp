#include "emit_timing.h"

#include <algorithm>
#include <map>

#include "core/cpu/cpu_timing.h"
#include "core/cpu/gte_latency.h"
#include "emit_insn.h"
#include "mips.h"

namespace recomp {

namespace {

constexpr int kNoReg = 32;
constexpr int kRamAccess = 5;  // last_access_cycles of a main-RAM load (3 wait cycles, base 2)
constexpr int kIrqAccess = 3;  // of an I_STAT, I_MASK or root counter load (1 wait cycle, base 2)
constexpr int kEntryLast = -2; // a counter holding the run's entry last_access_cycles
constexpr int kMultLeast = 7;  // the shortest MULT latency (mult_latency_of)

// The fields as the steps change them, mirroring instr_step_inline and
// ram_load_delay_inline; unknown entries are the entry state's.
struct Sim {
    int pending = kNoReg, consume = -1, prev = -1, last = -1;
    std::map<int, int> lp;  // index -> value (kEntryLast: the entry's last_access_cycles)
    uint32_t cycles = 0;
    bool reads_counter0 = false;
    int gte_idle = -1;   // where a command of the run leaves the GTE idle (-1: none ran)
    int read_wait = -1;  // the last step's GTE read: its wait, worked out here (-1: none)
    int hilo_least = -1; // after a MULT or DIV of the run, the cycle its result is ready at the earliest

    // The counter the next step consumes; false when the guard cannot vouch for it.
    bool current(int* v) {
        if (consume < 0) {  // the entry's: the guard saw it at 0 and only clears reach it
            *v = 0;
            return true;
        }
        const auto it = lp.find(consume);
        if (it != lp.end()) return *v = it->second, it->second != kEntryLast;
        if (consume != 0) return false;
        reads_counter0 = true;
        *v = 0;
        return true;
    }
    // The same without the guard's test of counter 0: false where unknown.
    bool peek(int* v) const {
        if (consume < 0) return *v = 0, true;
        const auto it = lp.find(consume);
        return it != lp.end() && (*v = it->second, it->second != kEntryLast);
    }
    bool step(uint32_t read_mask) {
        int v;
        if (!current(&v)) return false;
        if (v > 0) lp[consume] = v - 1;  // this instruction overlaps the load
        else ++cycles;
        for (uint32_t m = read_mask & ~1u; m; m &= m - 1) lp[__builtin_ctz(m)] = 0;
        const int next = pending;
        if (consume < 0 && (next & 31)) return false;  // an OR into an unknown index
        lp[next] = last < 0 ? kEntryLast : last;
        prev = next;
        if (consume >= 0) consume |= next & 31;
        pending = kNoReg;
        return true;
    }
    bool load(uint32_t rt, uint32_t src_mask, int access = kRamAccess) {
        if (pending == int(rt)) pending = 0;
        if (!step(src_mask)) return false;
        if (consume >= 0) lp[consume] = 0;  // the entry's is 0 already
        consume = 0;
        last = access;
        cycles += uint32_t(access) + (prev == kNoReg ? 2 : 0);
        pending = int(rt);
        return true;
    }
    // MFC2 or CFC2 after its step, the GTE idle: its register pending, no access cycles.
    bool moved(uint32_t rt) {
        pending = int(rt);
        last = 0;
        return true;
    }
    // A GTE word after its step. A command sets the busy time from its counter (as
    // vt_rgte_command); a read waits for one of the run (as gte_wait_interlock: the wait
    // charged and left in last_access_cycles), else finds the GTE idle (moved).
    bool gte(uint32_t w) {
        read_wait = -1;
        if (!gte_op(w)) return true;
        if (rs_of(w) & 0x10) {
            gte_idle = int(cycles + gte_latency_of(w));
            return true;
        }
        if (!gte_read(w)) return true;
        if (gte_idle < 0) return moved(rt_of(w));
        read_wait = std::max(0, gte_idle - int(cycles));
        cycles += uint32_t(read_wait);
        pending = int(rt_of(w));
        last = read_wait;
        return true;
    }
    RunPoint point() const {
        RunPoint p;
        p.cycles = cycles;
        p.consume = consume;
        p.prev = prev;
        p.last = last;
        p.pending = pending;
        for (const auto& [reg, value] : lp) {
            if (value == kEntryLast) p.lp32_entry_last = true;  // only the "no register" slot gets it
            else p.counters.push_back({uint8_t(reg), uint8_t(value)});
        }
        return p;
    }
};

bool special_capable(uint32_t w) {
    switch (fn_of(w)) {
    case 0: case 2: case 3: case 4: case 6: case 7:  // shifts
    case 8: case 9:                                  // jr, jalr (with their slot)
    case 16: case 17: case 18: case 19:              // mfhi, mthi, mflo, mtlo
    case 24: case 25: case 26: case 27:              // mult, multu, div, divu
    case 33: case 35: case 36: case 37: case 38: case 39: case 42: case 43:
        return true;
    default: return false;  // system calls, ADD/SUB may trap
    }
}

}  // namespace

bool run_capable(uint32_t w) {
    if (!insn_valid(w)) return false;
    const uint32_t op = op_of(w);
    switch (op) {
    case 0: return special_capable(w);
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: return true;
    case 9: case 10: case 11: case 12: case 13: case 14: case 15: return true;
    case 32: case 33: case 34: case 35: case 36: case 37: case 38: return true;
    case 40: case 41: case 42: case 43: case 46: return true;
    case 18: return true;  // GTE moves and commands (insn_valid: no other COP2 form)
    default: return false;
    }
}

bool gte_op(uint32_t w) { return op_of(w) == 18; }
bool gte_read(uint32_t w) { return gte_op(w) && (rs_of(w) == 0 || rs_of(w) == 2); }

bool reads_clock(uint32_t w) {
    const uint32_t fn = fn_of(w);
    return op_of(w) == 0 && (fn == 16 || fn == 18 || (fn >= 24 && fn <= 27));
}

bool run_extra(uint32_t w) {
    const uint32_t op = op_of(w);
    return reads_clock(w) || gte_op(w) || op == 34 || op == 38 || op == 42 || op == 46;
}

bool time_run(const std::vector<uint32_t>& words, RunTiming* out, size_t* stop, size_t irq_load) {
    Sim s;
    out->before.clear();
    out->counting.clear();
    out->gte_wait.clear();
    out->run_down.clear();
    out->stall_from.clear();
    out->has_loads = false;
    out->stalls = false;
    out->waits_last = false;
    out->counting_after = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const uint32_t w = words[i];
        const Sim saved = s;
        out->before.push_back(s.point());
        const bool ok = is_load(w) ? s.load(rt_of(w), 1u << rs_of(w), i == irq_load ? kIrqAccess : kRamAccess)
                                   : s.step(named_regs(w)) && s.gte(w);
        if (!ok) {
            s = saved;
            out->before.pop_back();
            *stop = i;
            return false;
        }
        int v = 0;
        const bool known = s.peek(&v), counting = !known || v != 0;
        const bool waits = op_of(w) == 0 && (fn_of(w) == 16 || fn_of(w) == 18);
        const bool slot = i > 0 && is_control(words[i - 1]);
        // A wait for a MULT or DIV of the run that lasts at least as long as the delay
        // counting runs it down wholly (mult_wait_stall): the run goes on with the counter
        // at 0, and its fast form leaves where the wait falls short all the same.
        const int least = s.hilo_least - int(s.cycles);
        const bool covered = waits && counting && known && !slot && least >= std::max(v, 2);
        if (waits && counting && !covered && (slot || i + 1 < words.size())) {
            // its wait goes after the run's end: the run ends with it, or before its branch
            s = saved;
            out->before.pop_back();
            *stop = slot ? i : i + 1;
            return false;
        }
        out->run_down.push_back(covered ? uint8_t(v) : 0);
        if (covered) {
            out->stall_from[i] = s.point();
            s.lp[s.consume] = 0;
        }
        if (reads_clock(w))
            s.hilo_least = fn_of(w) < 24 ? -1 : int(s.cycles) + (fn_of(w) >= 26 ? int(DIV_LATENCY) : kMultLeast);
        out->waits_last = waits && counting && !covered;
        out->counting_after = out->waits_last ? size_t(v > 0 ? v : 8) : 0;
        out->counting.push_back(counting && !covered);
        out->gte_wait.push_back(is_load(w) ? -1 : s.read_wait);
        out->has_loads |= is_load(w);
        out->stalls |= waits && !out->waits_last;
    }
    out->end = s.point();
    out->reads_counter0 = s.reads_counter0;
    *stop = words.size();
    return true;
}

void add_runs(RunPlan& plan, std::vector<uint32_t> pcs, std::vector<uint32_t> words, std::vector<bool> slot) {
    while (!pcs.empty()) {
        Run run;
        size_t stop = 0;
        time_run(words, &run.timing, &stop);
        if (stop < words.size() && slot[stop] && stop > 0) --stop;  // the branch goes with its slot
        if (stop < words.size()) time_run(std::vector<uint32_t>(words.begin(), words.begin() + long(stop)), &run.timing, &stop);
        const size_t take = stop ? stop : 1;  // a word no run may start with runs on its own
        const bool run_waits = run.timing.waits_last;
        const size_t counting = run.timing.counting_after;
        if (stop >= kMinRun) {
            run.pcs.assign(pcs.begin(), pcs.begin() + long(stop));
            const size_t index = plan.runs.size();
            for (size_t i = 0; i < stop; ++i)
                if (!slot[i]) plan.at[run.pcs[i]] = {index, i};
            plan.runs.push_back(std::move(run));
        }
        const size_t drop = take + (take < slot.size() && slot[take] ? 1 : 0);
        // after a run that waits at its end with a delay counting, the steps the delay may
        // still count in (its stall may leave some) are a run of their own, whose guard
        // takes them in the fast form where it left none; the run after them finds none
        if (stop >= kMinRun && run_waits && drop < pcs.size()) {
            size_t n = 0, at = drop;
            for (; n < counting && at < pcs.size(); ++n) at += 1 + (at + 1 < slot.size() && slot[at + 1] ? 1 : 0);
            add_runs(plan, std::vector<uint32_t>(pcs.begin() + long(drop), pcs.begin() + long(at)),
                     std::vector<uint32_t>(words.begin() + long(drop), words.begin() + long(at)),
                     std::vector<bool>(slot.begin() + long(drop), slot.begin() + long(at)));
            pcs.erase(pcs.begin(), pcs.begin() + long(at));
            words.erase(words.begin(), words.begin() + long(at));
            slot.erase(slot.begin(), slot.begin() + long(at));
            continue;
        }
        pcs.erase(pcs.begin(), pcs.begin() + long(drop));
        words.erase(words.begin(), words.begin() + long(drop));
        slot.erase(slot.begin(), slot.begin() + long(drop));
    }
}

std::string run_point_statements(const RunPoint& p, const std::string& bails, bool store_pending, const EndKnown& known) {
    std::string s = bails + " = 0; vt_run_add(" + std::to_string(p.cycles) + "u);";
    if (p.lp32_entry_last && !known.lp32) s += " cpu->load_pending[32] = (uint8_t)cpu->last_access_cycles;";
    for (const auto& [reg, value] : p.counters)
        if (value || reg >= 32 || !((known.clear >> reg) & 1))
            s += " cpu->load_pending[" + std::to_string(reg) + "] = " + std::to_string(value) + ";";
    if (p.consume >= 0) s += " cpu->load_consume_reg = " + std::to_string(p.consume) + ";";
    if (p.prev >= 0 && !(known.prev && p.prev == 32)) s += " cpu->prev_load_reg = " + std::to_string(p.prev) + ";";
    if (p.last >= 0) s += " cpu->last_access_cycles = " + std::to_string(p.last) + "u;";
    // the guard found no load pending (vt_run_room, or the run end before that vouched for it)
    if (store_pending || p.pending != kNoReg) s += " cpu->pending_reg = " + std::to_string(p.pending) + ";";
    return s;
}

uint32_t run_point_writes(const RunPoint& p, bool zero) {
    uint32_t m = 0;
    for (const auto& [reg, value] : p.counters)
        if (reg < 32 && (value == 0) == zero) m |= 1u << reg;
    return m;
}

bool run_point_keeps_prev(const RunPoint& p) { return p.prev < 0 || p.prev == 32; }
bool run_point_keeps_lp32(const RunPoint& p) {
    for (const auto& [reg, value] : p.counters)
        if (reg == 32) return p.last >= 0 && (p.last & 0xFF) == value;
    return p.last < 0;
}

RunPoint run_points_merged(const std::vector<RunPoint>& ends) {
    // A later write wins; a load_pending[32] copied from last_access_cycles is the value an
    // earlier end set there, or the entry's (the merged point's own copy, made first).
    RunPoint m;
    std::map<int, int> counts;
    for (const RunPoint& p : ends) {
        m.cycles += p.cycles;
        if (p.lp32_entry_last) {
            if (m.last >= 0) {
                counts[32] = m.last & 0xFF;
            } else {
                m.lp32_entry_last = true;
                counts.erase(32);
            }
        }
        for (const auto& [reg, value] : p.counters) counts[reg] = value;
        if (p.consume >= 0) m.consume = p.consume;
        if (p.prev >= 0) m.prev = p.prev;
        if (p.last >= 0) m.last = p.last;
        if (p.pending != kNoReg) m.pending = p.pending;
    }
    if (counts.count(32)) m.lp32_entry_last = false;  // written after the copy
    for (const auto& [reg, value] : counts) m.counters.emplace_back(uint8_t(reg), uint8_t(value));
    return m;
}

std::string run_point_record(const RunPoint& p, const std::string& bails) {
    std::string regs, values;
    for (const auto& [reg, value] : p.counters) {
        regs += std::to_string(reg) + ", ";
        values += std::to_string(value) + ", ";
    }
    if (regs.empty()) regs = values = "0";
    return "{" + std::to_string(p.cycles) + "u, " + std::to_string(p.consume) + ", " + std::to_string(p.prev) + ", " +
           std::to_string(p.last) + ", " + std::to_string(p.pending) + ", " + (p.lp32_entry_last ? "1" : "0") + ", " +
           std::to_string(p.counters.size()) + ", {" + regs + "}, {" + values + "}, &" + bails + ", &" + seen_name(bails) + "}";
}

std::string seen_name(const std::string& bails) { return "E" + bails.substr(1); }

std::string line_tests(const std::vector<uint32_t>& pcs) {
    std::string g;
    for (size_t i = 0; i < pcs.size();) {
        size_t n = 1;
        while (i + n < pcs.size() && pcs[i + n] == pcs[i] + 4 * n && ((pcs[i + n] ^ pcs[i]) & ~0xFu) == 0) ++n;
        g += "vt_line(" + hex(pcs[i]) + ", " + std::to_string(n) + ") && ";
        i += n;
    }
    return g;
}

std::string run_lines(const std::vector<uint32_t>& pcs, const std::string& bails, bool warm) {
    // Each line checked once (a cold run's guard only at its retries, or never: `warm`
    // false), unless they were all seen loaded while the tags stood as they stand, which
    // says the run is warm too (the leave that makes it cold clears its lines word).
    const std::string seen = seen_name(bails);
    const std::string cold = warm ? "vt_run_warm(&" + bails + ") && " : bails + " < TIMED_RUN_COLD && ";
    return "vt_lines_known(&" + seen + ") || (" + cold + line_tests(pcs) + "vt_lines_seen(&" + seen + "))";
}

std::string run_go(const RunTiming& t, const std::string& word, const std::string& overlap, bool moved) {
    const std::string args = std::to_string(t.end.cycles) + "u, " + (t.reads_counter0 ? "1" : "0") + ", " +
                             (t.has_loads ? "1" : "0") + ", " + word;
    if (moved) return "vt_run_go_moved(cpu, " + args + ", " + (overlap.empty() ? "0, 0u" : overlap) + ")";
    if (!overlap.empty()) return "vt_run_go_over(cpu, " + args + ", " + overlap + ")";
    return "vt_run_go(cpu, " + args + ")";
}

uint32_t first_step_ends(uint32_t w) { return (is_load(w) && !run_extra(w) ? ~0u : named_regs(w)) & ~1u; }

std::vector<uint32_t> overlap_window(const std::vector<uint32_t>& words) {
    std::vector<uint32_t> ends;
    for (uint32_t w : words) {
        if (ends.size() == kOverlapWindow) break;
        ends.push_back(first_step_ends(w));
        if (is_load(w) || is_store(w) || is_jump_reg(w) || run_extra(w)) break;
    }
    return ends;
}

std::string run_pass(const RunTiming& t) {
    std::string s = "vt_run_pass(cpu, ";
    s += t.reads_counter0 ? "1, " : "0, ";
    s += t.has_loads ? "1)" : "0)";
    return s;
}

std::string run_guard(const std::vector<uint32_t>& pcs, const RunTiming& t, const std::string& bails, bool memory,
                      const std::string& word, const std::string& overlap, bool moved) {
    const std::string g = "(" + run_lines(pcs, bails, true) + ") ? " + run_go(t, word, overlap, moved) + " : 0";
    return memory ? "vt_run_mem(cpu, " + g + ")" : g;
}

bool end_without_delay(const RunPoint& p) {
    if (p.pending != kNoReg) return false;
    if (p.consume < 0) return true;  // as the run found it, which only clears reached
    for (const auto& [reg, value] : p.counters)
        if (reg == p.consume) return value == 0;
    return false;
}

}  // namespace recomp
