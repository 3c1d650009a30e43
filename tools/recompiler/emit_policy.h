// How a guest function is emitted: as BIOS code (the default) or as game code, which
// checkpoints through the game checkpoint, makes no alignment tests, writes its entry
// word only when it starts at the top, may carry the mod entry hooks and the precise
// block checks, chains into the function it falls through into, and calls the
// compiled-in instruction hooks of its sites.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "discover.h"
#include "image.h"

namespace recomp {

// Callbacks at one instruction site, with the word each was written for.
struct SiteHook {
    uint32_t word;
    std::string callback;
};
using SiteHooks = std::map<uint32_t, std::vector<SiteHook>>;

// Jumps where the BIOS leaves an exception handler without an RFE, which only the
// builder knows: `mark` leaves the handler there, `unwind` drops the handler's native
// frames and goes on with the handler at the target.
enum class HandlerExit { mark, unwind };

// The ROM routine the runtime replaces with native steps (the CD sector read), by the
// canonical addresses of its entry and last label: the functions with their entry or a
// resume label in lo..hi try the native step first, keeping their body as the fallback.
struct NativeRoutine {
    uint32_t lo = 0, hi = 0;
    bool given() const { return hi != 0; }
};

// A laid-out leaf's longest road: the cycles of its runs and the checkpoints its call
// counts; and the registers whose load_pending entries its runs' ends write 0, and another
// value, and whether they all keep prev_load_reg at 32 and load_pending[32] holding
// last_access_cycles (run_point_keeps_prev, run_point_keeps_lp32).
struct LeafBound {
    uint32_t cycles = 0, cps = 0;
    uint32_t zeroed = 0, dirty = 0;
    bool prev = true, lp32 = true;
};

// The emitter's fast paths a translation may go without (--paths-off), to measure what
// each gains: timed runs, their overlap and moved guards, a run's loop passes and quick
// form, GTE words in runs, poll loads, and the laid-out leaves (whose records are the
// runs': runs off takes them too). Cycles stay the same.
enum PathOff : uint32_t {
    kOffRuns = 1, kOffOverlap = 2, kOffMoved = 4, kOffLoops = 8, kOffQuick = 16, kOffGte = 32, kOffPoll = 64,
    kOffLeaves = 128,
};
// The bits of a comma list of their names (runs, overlap, moved, loops, quick, gte, poll,
// leaves); false at an unknown name.
bool paths_off(const std::string& list, uint32_t* bits);

struct EmitPolicy {
    bool game = false;
    uint32_t off = 0;  // PathOff bits
    // Overlay shard code (BIOS form otherwise): its checkpoints go through the runtime's
    // service table, a resume pc it has no label for declines the call, and it writes no
    // dispatcher entry word.
    bool shard = false;
    bool hookable = false;                          // the mod entry hooks at the top (mod_entry_hooks)
    bool cycle_precise = false;                     // the precise check before every block
    const std::set<uint32_t>* chain = nullptr;      // translated functions a fall-through may call directly
    const std::set<uint32_t>* leaves = nullptr;     // entries of the plain leaves among them (plain_leaf)
    const std::set<uint32_t>* path_leaves = nullptr;  // and of those laid out along a path (path_leaf)
    const std::map<uint32_t, LeafBound>* leaf_bounds = nullptr;  // the laid-out leaves' (leaf_bound)
    uint32_t end = 0;                               // the address after the function's extent
    const SiteHooks* site_hooks = nullptr;
    const std::set<uint32_t>* wide_sites = nullptr;  // physical addresses of the widescreen sites
    const std::set<uint32_t>* mod_sites = nullptr;   // physical addresses of the mod instruction sites
    const std::map<uint32_t, HandlerExit>* handler_exits = nullptr;  // BIOS code
    const NativeRoutine* cd_read = nullptr;                          // BIOS code
};

// A widescreen or mod site at a: its instruction takes no fast form (runs, leaves).
bool listed_site(const EmitPolicy& policy, uint32_t a);
// The instruction at a mod site: the mod instruction hooks first, and a load's or a
// store's address as the mod memory sites give it (plain: the instruction's own code).
std::string mod_site_insn(const EmitPolicy& policy, uint32_t pc, uint32_t w, const std::string& plain);

// What the policy adds to a function; each "" where it adds nothing.
// The native step of the CD read routine, before the resume switch.
std::string cd_read_step(const EmitPolicy& policy, const GuestImage& image, const Function& f);
// The code at the top of a function (not at its resume labels), after the resume switch.
std::string game_top(const EmitPolicy& policy, uint32_t entry);
// The check before the block at a.
std::string block_check(const EmitPolicy& policy, const GuestImage& image, const Function& f, uint32_t a);
// The statement that goes on at a outside the function by calling the next one directly.
std::string chain_call(const EmitPolicy& policy, uint32_t a);
// Whether a call of target may go straight to its translated function (the runtime's
// game_call_direct decides at each call whether it does).
bool direct_call(const EmitPolicy& policy, uint32_t target);
// The same for a call whose target is known only when it runs.
bool direct_call(const EmitPolicy& policy);
// A function whose whole code is one timed run returning through ra, with no label, store,
// hook or site, writing neither sp nor ra: taken whole in its fast form with its return's
// checkpoint quiet it runs nothing that could move what a direct call's entry tested.
bool plain_leaf(const EmitPolicy& policy, const GuestImage& image, const Function& f);
// A function that calls and stores nothing, with no hook or site, writing neither sp nor
// ra, whose words are plain ALU words and loads, its branches going forwards inside it,
// its register jumps returning through ra or going to its own labels: what emit_leaf
// lays out along the path it takes (path_leaf_runs: its runs as the function plans them).
bool path_leaf(const EmitPolicy& policy, const GuestImage& image, const Function& f);
// The branch checkpoint routine.
std::string checkpoint(const EmitPolicy& policy);
// The hook calls after the instructions at `sites`, in that order (a delay slot's before
// its branch's, as the interpreter runs them).
std::string site_hooks(const EmitPolicy& policy, const GuestImage& image, std::initializer_list<uint32_t> sites);

}  // namespace recomp
