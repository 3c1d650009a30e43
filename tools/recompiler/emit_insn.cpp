/*
 * Turns one MIPS instruction word into the text of C statements that work on `cpu`, keeping
 * nothing between calls. simple_insn picks the path: a load goes through load_check and
 * load_value, which carries its own timing, and other words get their step text ahead of their
 * operation. The RunSite pointer chooses the form: null charges the step unconditionally, a run
 * tests the flag `sf` in the generated code and leaves through its bail record, and a quick run
 * has no step. The texts name `sf`, `qr`, `a` and `o`; the last two are declared here, the others
 * must exist where the text is placed.
 */
#include "emit_insn.h"

#include "emit_irq_load.h"

#include <cstdio>

#include "emit_timing.h"
#include "mips.h"

namespace recomp {

// Eleven characters and the terminator fit the buffer for any value. The u suffix keeps the
// constant unsigned, so address sums in the generated C wrap.
std::string hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08Xu", v);
    return b;
}

std::string reg(uint32_t r) { return "GR[" + std::to_string(r) + "]"; }

namespace {

// A write to register 0 is dropped, yet the expression is still evaluated, because a load or a
// trapping add has effects beyond its value.
std::string set(uint32_t r, const std::string& e) { return r ? reg(r) + " = " + e + ";" : "(void)(" + e + ");"; }

// A run's MULT or DIV (its fast form sets the ready cycle itself), MFHI or MFLO.
std::string run_clock(const RunSite& run, uint32_t w) {
    const std::string s = reg(rs_of(w)), t = reg(rt_of(w)), at = std::to_string(run.at) + "u";
    switch (fn_of(w)) {
    case 16: case 18:
        // Empty here, so simple_insn emits the step alone; wait_after supplies the wait and the
        // write once the run has ended.
        if (run.waits_after) return "";
        // When vt_rwait refuses, the run is left and `sf` cleared before the ordinary wait, so
        // later instructions of the run take their steps again. The register is written after the
        // wait on both roads.
        return "if (!sf) mult_wait_ready_inline(cpu); else if (!vt_rwait(cpu, " + at + ", " + std::to_string(run.cycles) + "u, " +
               std::to_string(run.run_down) + "u)) { timed_run_leave(cpu, &" + run.bail + "); sf = 0; mult_wait_ready(cpu); } " +
               set(rd_of(w), fn_of(w) == 16 ? "cpu->hi" : "cpu->lo");
    case 24: case 25: return "vt_rmult(cpu, sf, " + at + ", " + s + ", " + t + ", " + (fn_of(w) == 24 ? "1" : "0") + ");";
    default: return "vt_div(cpu, " + s + ", " + t + ", " + (fn_of(w) == 26 ? "1" : "0") + ", sf, " + at + ");";
    }
}

}  // namespace

std::string wait_after(uint32_t w) { return "mult_wait_ready_inline(cpu); " + set(rd_of(w), fn_of(w) == 16 ? "cpu->hi" : "cpu->lo"); }

namespace {

std::string special(uint32_t pc, uint32_t w, const RunSite* run) {
    const std::string s = reg(rs_of(w)), t = reg(rt_of(w));
    const uint32_t rd = rd_of(w), sa = sa_of(w);
    if (run && !run->quick && reads_clock(w)) return run_clock(*run, w);
    switch (fn_of(w)) {
    case 0: return set(rd, t + " << " + std::to_string(sa));
    case 2: return set(rd, t + " >> " + std::to_string(sa));
    case 3: return set(rd, "(uint32_t)((int32_t)" + t + " >> " + std::to_string(sa) + ")");
    // MIPS uses the low five bits of the count: 35 shifts by 3. Without the mask, C leaves shifts
    // of 32 or more undefined.
    case 4: return set(rd, t + " << (" + s + " & 31)");
    case 6: return set(rd, t + " >> (" + s + " & 31)");
    case 7: return set(rd, "(uint32_t)((int32_t)" + t + " >> (" + s + " & 31))");
    case 12: return "if (vt_syscall(cpu, " + hex(pc) + ")) return;";
    // The 20-bit code sits in bits 6 to 25, so the word 0x0007000D reports 0x1C00. No return
    // follows: execution goes on with the next statement.
    case 13: return "report_guest_break(cpu, " + hex((w >> 6) & 0xFFFFF) + ", " + hex(pc) + ");";
    case 16: return "mult_wait_ready_inline(cpu); " + set(rd, "cpu->hi");
    case 17: return "cpu->hi = " + s + ";";
    case 18: return "mult_wait_ready_inline(cpu); " + set(rd, "cpu->lo");
    case 19: return "cpu->lo = " + s + ";";
    case 24: return "vt_mult(cpu, " + s + ", " + t + ");";
    case 25: return "vt_multu(cpu, " + s + ", " + t + ");";
    case 26: return "vt_div(cpu, " + s + ", " + t + ", 1, 0, 0);";
    case 27: return "vt_div(cpu, " + s + ", " + t + ", 0, 0, 0);";
    // ADD and SUB need `cpu` because they trap on signed overflow; ADDU and SUBU below wrap as
    // plain unsigned C.
    case 32: return set(rd, "vt_add(cpu, " + s + ", " + t + ")");
    case 33: return set(rd, s + " + " + t);
    case 34: return set(rd, "vt_sub(cpu, " + s + ", " + t + ")");
    case 35: return set(rd, s + " - " + t);
    case 36: return set(rd, s + " & " + t);
    case 37: return set(rd, s + " | " + t);
    case 38: return set(rd, s + " ^ " + t);
    case 39: return set(rd, "~(" + s + " | " + t + ")");
    case 42: return set(rd, "(uint32_t)((int32_t)" + s + " < (int32_t)" + t + ")");
    case 43: return set(rd, "(uint32_t)(" + s + " < " + t + ")");
    default: return "";
    }
}

std::string cop0(uint32_t pc, uint32_t w) {
    const uint32_t rs = rs_of(w), rt = rt_of(w), rd = rd_of(w);
    const std::string c = "cpu->cop0[" + std::to_string(rd) + "]";
    // pending_reg is set even when the target is register 0 and its own write is dropped.
    if (rs == 0 || rs == 2)
        return set(rt, c) + " cpu->pending_reg = " + std::to_string(rt) + "; cpu->last_access_cycles = 0;";
    if (rs == 4 || rs == 6) {
        // Software can change only the two software interrupt bits of CAUSE. With 0x400 held and
        // 0xFFFFFFFF written, the result is 0x700.
        if (rd == 13) return c + " = (" + c + " & ~0x300u) | (" + reg(rt) + " & 0x300u); if (vt_soft_irq(cpu, " + hex(pc) + ")) return;";
        // A new status value may unmask a software interrupt that is already pending, hence the
        // test right after the write.
        if (rd == 12) return c + " = " + reg(rt) + "; if (vt_soft_irq(cpu, " + hex(pc) + ")) return;";
        return c + " = " + reg(rt) + ";";
    }
    return "vt_rfe(cpu);";
}

// A store of a timed run: plain RAM inline, else its step and the callback.
std::string run_store(uint32_t pc, uint32_t w, const RunSite& run) {
    const uint32_t op = op_of(w);
    if (op == 42 || op == 46)
        return "{ const uint32_t a = " + address_expr(w) + "; last_store_pc = " + hex(pc) + "; vt_rsmerge(cpu, &sf, &" +
               run.bail + ", " + hex(pc) + ", " + hex(named_regs(w)) + ", a, " + reg(rt_of(w)) + ", " +
               (op == 42 ? "1" : "0") + "); }";
    const std::string width = op == 40 ? "1" : op == 41 ? "2" : "4";
    const std::string v = reg(rt_of(w)) + (op == 40 ? " & 0xFFu" : op == 41 ? " & 0xFFFFu" : "");
    const std::string head = "{ const uint32_t a = " + address_expr(w) + "; last_store_pc = " + hex(pc) + "; ";
    // `leave` becomes the body of the generated `if`, so it has to be one complete statement; with
    // an empty one the commit would run only on the failed test.
    if (run.quick)
        return head + "const uint32_t o = a - 0x80000000u; if (!vt_qstore(o, " + v + ", " + width + ")) " +
               run.leave + " mem_store_commit_in(qr, a, o, " + v + ", " + width + "); }";
    return head + "vt_rstore(cpu, &sf, &" + run.bail + ", " + hex(pc) + ", " + hex(named_regs(w)) + ", a, " + v + ", " +
           width + "); }";
}

// last_store_pc is written after the alignment test and before the store: a faulting store leaves
// it alone, and whatever the store calls can already read it. SWL and SWR have no test, since
// unaligned addresses are their purpose.
std::string store(uint32_t pc, uint32_t w, bool check_align) {
    const std::string a = address_expr(w), v = reg(rt_of(w)), p = hex(pc);
    const std::string fault = "{ report_address_error(cpu, a, " + p + "); return; } ";
    std::string s = "{ const uint32_t a = " + a + "; ";
    switch (op_of(w)) {
    case 40: return s + "last_store_pc = " + p + "; vt_store(cpu, a, " + v + " & 0xFFu, 1); }";
    case 41: return s + (check_align ? "if (a & 1) " + fault : "") + "last_store_pc = " + p + "; vt_store(cpu, a, " + v + " & 0xFFFFu, 2); }";
    case 43: return s + (check_align ? "if (a & 3) " + fault : "") + "last_store_pc = " + p + "; vt_store(cpu, a, " + v + ", 4); }";
    case 42: return s + "last_store_pc = " + p + "; guest_swl(cpu, a, " + v + "); }";
    default: return s + "last_store_pc = " + p + "; guest_swr(cpu, a, " + v + "); }";
    }
}

std::string cop2(uint32_t pc, uint32_t w, bool check_align) {
    const uint32_t rt = rt_of(w), rs = rs_of(w), rd = rd_of(w);
    const std::string n = std::to_string(rt), p = hex(pc);
    if (op_of(w) == 50 || op_of(w) == 58) {
        const std::string fault = check_align ? "if (a & 3) { report_address_error(cpu, a, " + p + "); return; } " : "";
        // For LWC2 and SWC2, rt names a GTE register and not a general one. The load waits for the
        // GTE before it reads memory.
        const std::string body = op_of(w) == 50 ? "gte_wait_idle(cpu); gte_mtc2(cpu, " + n + ", mem_read32_timed(cpu, a));"
                                                : "gte_op_swc2(cpu, " + n + ", a, " + p + ");";
        return "{ const uint32_t a = " + address_expr(w) + "; " + fault + body + " }";
    }
    // Bit 4 of rs is bit 25 of the word, the mark of a command. 0x4A180001 has rs 16 and passes
    // 0x00180001.
    if (rs & 0x10) return "gte_command(cpu, " + hex(w & 0x1FFFFFF) + ");";
    const std::string r = std::to_string(rd);
    if (rs == 0 || rs == 2) return set(rt, "vt_gte_read(cpu, " + n + ", cpu->" + (rs == 0 ? "gte_data" : "gte_ctrl") + ", " + r + ")");
    return "vt_gte_idle(cpu); " + std::string(rs == 4 ? "gte_mtc2" : "gte_ctc2") + "(cpu, " + r + ", " + reg(rt) + ");";
}

// A GTE move or command of a run: its fast form while the GTE is idle at its step,
// else the exact step after the leave (vt_rgte_off); a read whose wait the run's timing
// holds, its fast form while the run is in it.
std::string run_cop2(uint32_t pc, uint32_t w, const RunSite& run) {
    const uint32_t rt = rt_of(w), rs = rs_of(w), rd = rd_of(w);
    const std::string r = std::to_string(rd), at = std::to_string(run.at) + "u";
    std::string fast;
    if (rs & 0x10) fast = "vt_rgte_command(cpu, " + at + ", " + hex(w & 0x1FFFFFF) + ");";
    else if (rs == 0 || rs == 2) fast = set(rt, std::string("cpu->") + (rs == 0 ? "gte_data[" : "gte_ctrl[") + r + "]");
    else fast = std::string(rs == 4 ? "gte_mtc2" : "gte_ctc2") + "(cpu, " + r + ", " + reg(rt) + ");";
    const std::string off = run.gte_wait >= 0 ? "!sf" : "vt_rgte_off(cpu, &sf, " + at + ", &" + run.bail + ")";
    // The step is built without the run, thus unconditional, because this branch is reached only
    // off the fast form. simple_insn therefore adds no step of its own.
    return "if (" + off + ") { " + step(pc, w) + cop2(pc, w, false) + " } else { " + fast + " }";
}

}  // namespace

std::string step(uint32_t pc, uint32_t w, const RunSite* run) {
    if (run && run->quick) return "";
    const std::string s = "vt_step(cpu, " + hex(pc) + ", " + hex(named_regs(w)) + "); ";
    return run ? "if (!sf) { " + s + "} " : s;
}

std::string load_check(uint32_t pc, uint32_t w, bool check_align) {
    const uint32_t op = op_of(w);
    // Only LH, LHU and LW can fault here: bytes are always aligned, and LWL and LWR accept any
    // address.
    if (!check_align || !(op == 33 || op == 37 || op == 35)) return "";
    // The fetch is charged explicitly, since the load's timing lies in its value expression, which
    // the fault road never reaches.
    std::string s = op == 35 ? "if (a & 3) { vt_fetch(cpu, " : "if (a & 1) { vt_fetch(cpu, ";
    s += hex(pc) + "); report_address_error(cpu, a, " + hex(pc) + "); return; } ";
    return s;
}

std::string branch_cond(uint32_t w) {
    const std::string s = reg(rs_of(w)), t = reg(rt_of(w));
    switch (op_of(w)) {
    case 4: return s + " == " + t;
    case 5: return s + " != " + t;
    case 6: return "(int32_t)" + s + " <= 0";
    case 7: return "(int32_t)" + s + " > 0";
    // Bit 0 of rt tells the two conditions apart, for the linking forms too: rt 1 and 17 give >=
    // 0, rt 0 and 16 give < 0.
    default: return (rt_of(w) & 1) ? "(int32_t)" + s + " >= 0" : "(int32_t)" + s + " < 0";
    }
}

// The offset is sign-extended and added modulo 2^32: 0xFFFC becomes 0xFFFFFFFCu, which is the
// register minus 4.
std::string address_expr(uint32_t w) { return reg(rs_of(w)) + " + " + hex(simm(w)); }

std::string load_value(uint32_t pc, uint32_t w, const std::string& a, const RunSite* run) {
    const std::string p = hex(pc), rt = std::to_string(rt_of(w));
    const std::string mask = hex(1u << rs_of(w));
    if (run && run->irq) return irq_load_value(*run->irq, pc, w, a, run->bail);
    // In a run the load takes the run's fast form and its bail record; in its quick form
    // the offset `o` that simple_insn tested.
    const bool quick = run && run->quick;
    const std::string load = quick ? "vt_qload" : run ? "vt_rload" : "vt_load";
    // The argument text opens a parenthesis that each case below closes after adding its width.
    const std::string args = quick ? std::string("(qr, o")
                                   : (run ? "(cpu, &sf, &" + run->bail + ", " : "(cpu, ") + p + ", " + a + ", " + rt + ", " + mask;
    switch (op_of(w)) {
    case 32: return "(uint32_t)(int32_t)(int8_t)" + load + args + ", 1)";
    case 36: return load + args + ", 1)";
    case 33: return "(uint32_t)(int32_t)(int16_t)" + load + args + ", 2)";
    case 37: return load + args + ", 2)";
    case 35: return load + args + ", 4)";
    case 34: case 38:
        if (quick) return "";
        return run ? "vt_rmerge" + args + ", " + (op_of(w) == 34 ? "1" : "0") + ")" : (op_of(w) == 34 ? "vt_lwl" : "vt_lwr") + args + ")";
    default: return "";
    }
}

std::string simple_insn(uint32_t pc, uint32_t w, bool check_align, const RunSite* run) {
    const uint32_t op = op_of(w), rt = rt_of(w);
    if (is_load(w)) {
        // The subtraction is unsigned, so 0x7FFFFFFC wraps to 0xFFFFFFFC and one compare covers
        // addresses below the base as well as beyond the span.
        const std::string quick = run && run->quick ? "const uint32_t o = a - 0x80000000u; if (o >= VT_QUICK_SPAN) " + run->leave + " " : "";
        return "{ const uint32_t a = " + address_expr(w) + "; " + load_check(pc, w, check_align) + quick +
               set(rt, load_value(pc, w, "a", run)) + " }";
    }
    // (a quick form takes no merge: emit_loop)
    if (run && (op == 40 || op == 41 || op == 43 || op == 42 || op == 46)) return run_store(pc, w, *run);
    const std::string st = step(pc, w, run), s = reg(rs_of(w));
    switch (op) {
    case 0: return st + special(pc, w, run);
    case 8: return st + set(rt, "vt_add(cpu, " + s + ", " + hex(simm(w)) + ")");
    case 9: return st + set(rt, s + " + " + hex(simm(w)));
    case 10: return st + set(rt, "(uint32_t)((int32_t)" + s + " < (int32_t)" + hex(simm(w)) + ")");
    // SLTIU sign-extends its immediate and then compares unsigned, so 0xFFFF stands for
    // 0xFFFFFFFF; the logical operations below zero-extend theirs to 0x0000FFFF.
    case 11: return st + set(rt, "(uint32_t)(" + s + " < " + hex(simm(w)) + ")");
    case 12: return st + set(rt, s + " & " + hex(zimm(w)));
    case 13: return st + set(rt, s + " | " + hex(zimm(w)));
    case 14: return st + set(rt, s + " ^ " + hex(zimm(w)));
    case 15: return st + set(rt, hex(zimm(w) << 16));
    case 16: return st + cop0(pc, w);
    case 18:
        if (run) return run_cop2(pc, w, *run);
        return st + cop2(pc, w, check_align);
    case 50: case 58: return st + cop2(pc, w, check_align);
    case 40: case 41: case 42: case 43: case 46: return st + store(pc, w, check_align);
    default: return "";
    }
}

}  // namespace recomp
