// Dispatch targets without code: the exception sentinel, trampolines and jump tables
// the target's words show, and the reports of misaligned and unresolved targets.
#include <cstdio>
#include <cstdlib>

#include "core/bus/mem.h"
#include "core/dispatch/dispatch_hooks.h"
#include "core/report/fault.h"
#include "core/report/report_sources.h"
#include "core/report/run_report.h"
#include "core/time/irq_delivery.h"
#include "core/time/slice.h"
#include "core/time/vblank.h"

namespace {

// Decides where the guest goes when a dispatch target has no code. report_dispatch_failure tries
// its cases in a fixed order: zero, the exception sentinel, one fixed physical address,
// misalignment, then the trampoline forms decode recognises from the target's own words. A case
// that applies leaves the next pc, or 0, in cpu->pc, except misalignment, which ends the run with
// a register and RAM dump built in Q.text. What is left goes to the unknown_dispatch hook, and
// then ends the run or goes on with pc 0, as fail_fast says.
constexpr size_t kTextMax = 16384;

struct DispatchFaults {
    int32_t fail_fast = -1;  // -1 unread
    uint64_t sentinel_resumes;
    char text[kTextMax];
    // Length of the text without its terminator, at most kTextMax - 1.
    size_t used;
};

DispatchFaults Q;

// Only a value beginning with '0' turns this off; unset, empty or anything else leaves it on. The
// answer is cached, so a later change to the variable counts only after fault_dispatch_reset.
bool fail_fast() {
    if (Q.fail_fast < 0) {
        const char* v = std::getenv("PSX_FAIL_FAST_UNKNOWN_DISPATCH");
        Q.fail_fast = !(v && v[0] == '0');
    }
    return Q.fail_fast != 0;
}

// Appends at Q.used. snprintf returns the length the whole piece needed, not what fitted, so a
// piece that is cut off pins used on the terminator: with 16380 used and 10 characters wanted, 3
// fit and used becomes 16383.
template <typename... Args>
void add(const char* format, Args... args) {
    if (Q.used >= kTextMax) return;
    const int n = std::snprintf(Q.text + Q.used, kTextMax - Q.used, format, args...);
    if (n > 0) Q.used = Q.used + size_t(n) < kTextMax ? Q.used + size_t(n) : kTextMax - 1;
}

void ram_scan(uint32_t value) {
    add("\n  RAM scan for 0x%08X:\n", value);
    const uint8_t* ram = mem_ram();
    const uint32_t size = mem_ram_size();
    int found = 0;
    // A hit prints 33 characters, so stopping above 16319 leaves room for a whole line.
    for (uint32_t off = 0; off + 4 <= size && found < 16 && Q.used <= 16319; off += 4) {
        const uint32_t w = uint32_t(ram[off]) | uint32_t(ram[off + 1]) << 8 | uint32_t(ram[off + 2]) << 16 |
                           uint32_t(ram[off + 3]) << 24;
        if (w != value) continue;
        add("    RAM[0x%08X] = 0x%08X\n", 0x80000000u + off, w);
        ++found;
    }
    if (!found) add("    (not found in live PSX RAM)\n");
}

[[noreturn]] void misaligned(cpu_state* cpu, uint32_t target, uint32_t phys) {
    Q.used = 0;
    const uint32_t* c = cpu->cop0;
    add("DISPATCH FATAL: misaligned target 0x%08X\n  aligned form: 0x%08X\n  physical:     0x%08X\n"
        "  cpu->pc:      0x%08X\n  $ra:          0x%08X\n  $t9:          0x%08X\n  $v0:          0x%08X\n"
        "  $a0:          0x%08X\n  $a1:          0x%08X\n  $a2:          0x%08X\n  $a3:          0x%08X\n"
        "  COP0_EPC:     0x%08X\n  COP0_SR:      0x%08X\n  COP0_Cause:   0x%08X\n",
        target, target & ~3u, phys, cpu->pc, cpu->r[31], cpu->r[25], cpu->r[2], cpu->r[4], cpu->r[5], cpu->r[6],
        cpu->r[7], c[COP0_EPC], c[COP0_SR], c[COP0_CAUSE]);
    uint32_t tail[32];
    uint64_t total = 0;
    const uint32_t n = report_source.dispatch_tail ? report_source.dispatch_tail(tail, 32, &total) : 0;
    add("\n  dispatch_tail (last %d of %llu):\n", int(n), (unsigned long long)total);
    for (uint32_t i = 0; i < n && Q.used < 16336; ++i) add("    [%3d] 0x%08X\n", int(i), tail[i]);
    // RAM words equal to the bad target, then to its aligned form, hint at where the pointer was
    // loaded from.
    ram_scan(target);
    if ((target & ~3u) != target) ram_scan(target & ~3u);
    std::fputs(Q.text, stderr);
    std::fflush(stderr);
    fatal_crash(Q.text);
}

uint32_t sext(uint32_t w) { return uint32_t(int32_t(int16_t(w & 0xFFFF))); }
uint32_t op(uint32_t w) { return w >> 26; }
uint32_t rs(uint32_t w) { return (w >> 21) & 31; }
uint32_t rt(uint32_t w) { return (w >> 16) & 31; }
uint32_t rd(uint32_t w) { return (w >> 11) & 31; }
bool is_jr(uint32_t w, uint32_t reg) { return w == ((reg << 21) | 8); }
// The mask leaves out bits 21 to 25, the register field; all the other bits must be exactly those
// of jr.
bool is_jr_any(uint32_t w) { return (w & 0xFC1FFFFF) == 8; }
bool is_lui(uint32_t w) { return op(w) == 0x0F && rs(w) == 0; }
bool is_addiu_zero(uint32_t w) { return op(w) == 0x09 && rs(w) == 0; }
// ADDIU or ORI of rX into rX.
bool is_low_half(uint32_t w, uint32_t x) { return (op(w) == 0x09 || op(w) == 0x0D) && rs(w) == x && rt(w) == x; }
// ADDIU sign-extends its half and ORI does not, so the same words give different addresses: lui
// 0x8002 with 0x8000 makes 0x80018000 by ADDIU and 0x80028000 by ORI. The shift also drops the
// opcode half of the lui word.
uint32_t low_half(uint32_t hi_word, uint32_t w) {
    const uint32_t hi = hi_word << 16;
    return op(w) == 0x0D ? hi | (w & 0xFFFF) : hi + sext(w);
}

// Known trampoline forms at target: 1 and *pc when one matches.
bool decode(cpu_state* cpu, uint32_t target, uint32_t* pc) {
    // Seven words cover the longest form, a jump table with a nop before its jr. The caller has
    // already turned misaligned targets away.
    uint32_t w[7];
    for (int i = 0; i < 7; ++i) w[i] = cpu->read32(target + 4 * i);
    if (op(w[0]) == 0x02) {
        *pc = ((w[0] << 2) & 0x0FFFFFFF) | (target & 0xF0000000);
        return true;
    }
    // The load in jr's delay slot is carried out here, as the stub itself never runs. With
    // 0x240A00A0, 0x01400008, 0x2409003F, pc becomes 0xA0 and r9 becomes 0x3F. The rt test keeps
    // register 0 at zero.
    if (is_addiu_zero(w[0]) && is_jr(w[1], rt(w[0]))) {
        if (is_addiu_zero(w[2]) && rt(w[2])) cpu->r[rt(w[2])] = sext(w[2]);
        *pc = sext(w[0]);
        return true;
    }
    if (is_lui(w[0]) && is_low_half(w[1], rt(w[0]))) {
        const uint32_t x = rt(w[0]), table = low_half(w[0], w[1]);
        if (is_jr(w[2], x)) {
            *pc = table;
            return true;
        }
        // Jump table: sll rY, rI, 2; addu/add rX, rX, rY; lw rX, off(rX); jr rX.
        const uint32_t sll = w[2], add_w = w[3], lw = w[4];
        const bool sll_ok = op(sll) == 0 && (sll & 0x3F) == 0 && ((sll >> 6) & 31) == 2 && rs(sll) == 0;
        const uint32_t y = rd(sll), index_reg = rt(sll);
        const bool add_ok = op(add_w) == 0 && ((add_w & 0x3F) == 0x21 || (add_w & 0x3F) == 0x20) &&
                            (add_w & 0x7C0) == 0 && rd(add_w) == x &&
                            ((rs(add_w) == x && rt(add_w) == y) || (rs(add_w) == y && rt(add_w) == x));
        const bool lw_ok = op(lw) == 0x23 && rs(lw) == x && rt(lw) == x;
        // A nop may fill the load delay slot after lw, which moves the jr from word 5 to word 6.
        const uint32_t jr_at = w[5] == 0 ? 6 : 5;
        if (sll_ok && add_ok && lw_ok && is_jr(w[jr_at], x)) {
            *pc = cpu->read32(cpu->r[index_reg] * 4 + table);
            return true;
        }
    }
    if (is_jr_any(w[0])) {
        *pc = cpu->r[rs(w[0])];
        return true;
    }
    return false;
}

}  // namespace

extern "C" void fault_dispatch_reset(void) {
    Q.fail_fast = -1;
    Q.sentinel_resumes = 0;
}

extern "C" void report_dispatch_failure(cpu_state* cpu, uint32_t target, uint32_t phys) {
    if (target == 0) {
        cpu->pc = 0;
        return;
    }
    if (target == SLICE_EXC_SENTINEL) {
        if (irq_in_handler()) {
            cpu->pc = 0;
            irq_leave_handler();
            return;
        }
        // Outside a handler the sentinel means going back to the saved EPC. A copy that is zero or
        // the sentinel itself is no place to resume, so the target falls through to the checks
        // below.
        const uint32_t resume = irq_epc_copy();
        if (resume && resume != SLICE_EXC_SENTINEL) {
            ++Q.sentinel_resumes;
            cpu->pc = resume;
            return;
        }
    }
    if (phys == 0xE10) {
        cpu->pc = 0;
        return;
    }
    // Does not return, and comes before fail_fast is asked, so switching that off does not let the
    // run survive a misaligned target.
    if (target & 3) misaligned(cpu, target, phys);
    uint32_t next = 0;
    if (decode(cpu, target, &next)) {
        cpu->pc = next;
        return;
    }
    // Called ahead of the fail_fast test, so the hook hears of the target whether or not the run
    // goes on.
    const dispatch_hooks* h = dispatch_get_hooks();
    if (h->unknown_dispatch)
        h->unknown_dispatch(target, phys, cpu->r[31], cpu->r[4], cpu->r[5], uint32_t(vblank_count()));
    if (!fail_fast()) {
        cpu->pc = 0;
        return;
    }
    run_report_fail_fast();
    fatal_crashf("FAIL-FAST unknown dispatch: addr=0x%08X phys=0x%08X ra=0x%08X a0=0x%08X a1=0x%08X \xE2\x80\x94 see "
                 "psx_last_run_report.json\n(recompiler discovery gap: if addr is BIOS ROM, seed it \xE2\x80\x94 "
                 "recompiler/seeds/ \xE2\x80\x94 and regen; PSX_FAIL_FAST_UNKNOWN_DISPATCH=0 to survive-and-log "
                 "instead)\n",
                 target, phys, cpu->r[31], cpu->r[4], cpu->r[5]);
}
