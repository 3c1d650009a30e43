// Decoded runs of plain code (interp_runs.cpp, its timing in interp_run_timing.h).
#ifndef MORVELANT_INTERP_RUNS_H
#define MORVELANT_INTERP_RUNS_H
#include <cstdint>

#include "core/cpu/cpu_state.h"

namespace interp_detail {

struct BlockRoad;

// How a decoded run ended: at its end with a word of no plain kind next, or one that
// may start another run, or with its branch and slot (cpu->pc set: the block loop's
// step after a branch is next), or with a call's link and slot (JAL, JALR) (cpu->pc the callee: the
// block loop makes the call and counts the JAL); at an instruction the fast form cannot take (the steps before
// it taken exactly: that one is the exact step's, and the run is cut there from now on);
// refused by its guard (the exact step may take the next one and try again); or none
// decoded there (exact steps from here).
// run_plain's own ends after it followed a taken branch itself: on at its target (the
// block loop's guard test next), or the block ended there (the block loop stops).
// kRunUnlinked: run_links', where it took nothing.
enum RunEnd {
    kRunOther, kRunMore, kRunBranched, kRunCall, kRunLeft, kRunRefused, kRunNone, kRunFollowed, kRunExit, kRunUnlinked
};

// The slot of the run at pc, and the pcs known to start none.
constexpr uint32_t kRunSlots = 512;
inline uint32_t run_slot(uint32_t pc) { return (pc >> 2) & (kRunSlots - 1); }
extern uint32_t run_none_at[kRunSlots];
inline bool run_none(uint32_t pc) { return run_none_at[run_slot(pc)] == pc; }
// Every run and note forgotten, as at a reset (what they counted starts again).
void runs_reset();

// How run_plain's road came to a run's start from a run's end told quiet ahead: by a
// taken branch or by a call it made a jump (its target tests, and the call's verdict,
// found true). kViaLink: by the link those left, its run taken (run_links).
enum RunVia : uint32_t { kViaNone = 0, kViaBranch = 1, kViaCall = 2, kViaLink = 4 };

// The decoded run at pc in its fast form, for run_plain under plain modes, ending
// before `stop`: the count run (a branch's slot not counted, as the block loop counts;
// a JAL not either). `again`: nothing but a quiet checkpoint ran since the last call,
// so a run that call took whole has its words and cache lines as it found them. `via`:
// the road came so (RunVia), which the run keeps as its link.
uint32_t run_decoded(cpu_state* cpu, uint32_t pc, uint32_t stop, RunEnd* how, bool again, uint32_t via = kViaNone);

// run_plain's road after the run run_decoded's or run_links' last call took whole,
// entered right after a checkpoint told quiet ahead at `start`, closed its stretch with
// its branch or call (`closing`, cpu->pc where it went): where that run left the quiet
// test's first part and the modes as it found them (it read no interrupt register and
// charged time, so the last yield's test fails after it), the runs linked on from there
// taken one after another as run_decoded would take them, each where the road's tests
// would all pass as they did when its link was made, but those asked here (the run on
// itself, the return, the kernel entry, the service slice, the game's entry, the guard),
// and its guard passes for a stretch from there; the call's count and the checkpoint's
// taken first. The result: the count the road gives them (as run_plain counts a call's
// JAL and a stretch), but the last one's own; *how, *got and *at: that one's end, count
// and start (*how kRunUnlinked where none was taken, nothing done but what the runs keep
// of their own tests).
uint32_t run_links(cpu_state* cpu, const BlockRoad& road, uint32_t count, RunEnd closing, uint32_t start,
                   RunEnd* how, uint32_t* got, uint32_t* at);

}  // namespace interp_detail
#endif
