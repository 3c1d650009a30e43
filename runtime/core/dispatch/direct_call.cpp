// Direct calls between compiled game functions, with the dispatcher's steps for the
// callee's entry and for the return address taken on the way (bios_dispatch_direct).
#include "core/dispatch/direct_call.h"

#include "core/dispatch/bios_dispatch.h"
#include "core/dispatch/game_dispatch.h"
#include "core/interp/interp_entry.h"
#include "core/time/debug_poll.h"

namespace {

game_direct_frames F;
uint32_t offered;
game_direct_counts counts;

}  // namespace

extern "C" {

void game_direct_offer(uint32_t pc) { offered = pc; }

int32_t game_direct_take(uint32_t pc) {
    const bool taken = offered == pc && pc;
    offered = 0;
    return taken;
}

game_direct_counts game_direct_stats(void) { return counts; }

game_direct_frames game_direct_save(void) { return F; }
void game_direct_restore(game_direct_frames frames) { F = frames; }

int32_t game_call_direct(cpu_state* cpu, uint32_t target, uint32_t ret, guest_native_fn self) {
    cpu->pc = target;
    // The caller's exit would have taken the interpreter's periodic slice here.
    if (!F.allowed || interp_periodic_slice_due()) return 0;
    if (F.depth >= GAME_DIRECT_DEPTH) {
        ++counts.too_deep;
        return 0;
    }
    const game_dispatch_row* to = game_direct_row(target);
    if (!to) return 0;
    const int32_t in = bios_dispatch_direct(cpu, target, to);
    if (in != 1) {
        if (!in) cpu->pc = target;
        return 0;
    }
    ++counts.direct;
    ++F.depth;
    to->fn(cpu);
    --F.depth;
    // As the native entry's exit polls.
    debug_poll();
    if (cpu->pc != ret || interp_periodic_slice_due()) return 0;
    const game_dispatch_row* back = game_direct_row(ret);
    if (!back || back->fn != self || back->resume_pc != ret) return 0;
    const int32_t out = bios_dispatch_direct(cpu, ret, back);
    if (out == 1) {
        cpu->pc = 0;
        return 1;
    }
    if (!out) cpu->pc = ret;
    return 0;
}

}  // extern "C"
