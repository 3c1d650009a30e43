#include "consts.h"

#include "core/cpu/insn_decode.h"
#include "mips.h"

namespace recomp {

void RegConsts::step(uint32_t w) {
    // A load lands one instruction late (ROM and kernel rule): its register is unknown
    // both before and after the next instruction, unless that one writes it (its write
    // stands and the loaded value is discarded).
    const uint32_t landing = pending_load;
    pending_load = 32;
    const uint32_t op = op_of(w), rs = rs_of(w), rt = rt_of(w), rd = rd_of(w);
    uint32_t value = 0;
    if (!insn_valid(w)) {
        forget();
    } else if (op == 15) {
        put(rt, true, zimm(w) << 16);
    } else if (op >= 8 && op <= 14) {
        const bool ok = has(rs) && insn_immediate_value(w, v[rs], &value);
        put(rt, ok, value);
    } else if (op == 0) {
        const uint32_t fn = fn_of(w);
        if (fn == 12 || fn == 13) forget();  // the runtime may change any register
        else if (fn == 16 || fn == 18) put(rd, false, 0);
        else if (insn_special_value(w, v[rs], v[rt], &value)) put(rd, has(rs) && has(rt), value);
    } else if (is_load(w)) {
        put(rt, false, 0);
        pending_load = rt;
    } else if ((op == 16 || op == 18) && (rs == 0 || rs == 2)) {
        put(rt, false, 0);
    }
    if (landing != 32 && !(insn_valid(w) && insn_written_reg(w) == landing)) put(landing, false, 0);
}

void scan_function(const GuestImage& image, const Function& f, const std::function<void(const ScanStep&)>& visit) {
    RegConsts s;
    uint32_t expect = f.entry;
    for (uint32_t a : f.insns) {
        uint32_t w;
        if (a != expect || a == f.entry || f.labels.count(a)) s = RegConsts{};
        expect = a + 4;
        if (!image.word(a, &w)) continue;
        visit(ScanStep{a, w, s, false});
        if (!is_control(w)) {
            s.step(w);
            continue;
        }
        uint32_t slot;
        if (image.word(a + 4, &slot) && !is_control(slot)) {
            RegConsts at_slot = s;
            if (op_of(w) == 3 || (op_of(w) == 1 && rt_of(w) >= 16)) at_slot.put_value(31, a + 8);
            if (is_jump_reg(w) && fn_of(w) == 9) at_slot.put_value(rd_of(w), a + 8);
            visit(ScanStep{a + 4, slot, at_slot, true});
        }
        s = RegConsts{};
        expect = 0;  // a + 4 is a slot; whatever follows starts a run of its own
    }
}

RegConsts values_into(const GuestImage& image, const Function& f, uint32_t at) {
    // Back to the start of the run: stop at a label or the entry (the run starts
    // there) and before a delay slot or a control transfer (the run starts after it).
    uint32_t start = at;
    for (;;) {
        if (start == f.entry || (start != at && f.labels.count(start))) break;
        const uint32_t prev = start - 4;
        uint32_t w, ww;
        if (!f.insns.count(prev) || !image.word(prev, &w) || is_control(w)) break;
        if (image.word(prev - 4, &ww) && is_control(ww)) break;
        start = prev;
    }
    RegConsts s;
    for (uint32_t a = start; a < at; a += 4) {
        uint32_t w;
        if (!image.word(a, &w)) return RegConsts{};
        s.step(w);
    }
    return s;
}

}  // namespace recomp
