// Leaves laid out at their call sites, between the runtime's gate and effects of the
// call's whole road (direct_leaf.h), which the call site tries before the call itself:
// a plain leaf without loads as its one run in its fast form; a path leaf (path_leaf)
// taken ahead along the path it takes into C locals, its effects committed only once
// that path has reached its jr ra with every run in its fast form.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "discover.h"
#include "emit_policy.h"
#include "emit_timing.h"
#include "image.h"

namespace recomp {

// A path leaf's runs as its own code plans them, where its path form can take them:
// every word in one, no run's end leaving a load delay, none polling a register.
std::optional<RunPlan> path_leaf_runs(const GuestImage& image, const Function& f);
// The plain leaf at entry (policy.leaves) or the path leaf (policy.path_leaves) may be
// laid out at its call sites.
bool inline_leaf(const EmitPolicy& policy, const GuestImage& image, uint32_t entry);
// Its longest road where it may be laid out: a plain leaf's one run, a path leaf's
// longest path (every path goes forwards).
std::optional<LeafBound> leaf_bound(const EmitPolicy& policy, const GuestImage& image, const Function& f);
// A run's end, or a leaf's ends, taken into b's account of what the ends write.
void add_end(LeafBound* b, const RunPoint& p);
void add_ends(LeafBound* b, const LeafBound& leaf);
// Its declaration and its definition, which reads its run's records (emitted with the
// leaf); `pass` (a constant at each call) says the call is a laid pass's (emit.cpp), whose
// word is VT_PASS_WORD and whose head tested the deadline's and the service period's room
// for the leaf's longest road; bit 2, also that what its ends write of the load delays
// stands (the entries they write 0 at 0, prev_load_reg at 32, load_pending[32] holding
// last_access_cycles); bit 4 (GAME_LEAF_PASS_PLAIN), that no wait skip acts where it
// enters or returns, no slice nesting is left to lower and neither a vouched pc nor
// cpu->pc stands; bit 8 (GAME_LEAF_PASS_STAMPED, the copy's `ps`), that the site's stamp
// was found since.
std::string leaf_inline_decl(uint32_t entry);
std::string leaf_inline_fn(const EmitPolicy& policy, const GuestImage& image, const Function& f);
// The call of the laid-out leaf at target from a site returning to ret (`site`: its record,
// `word`: what holds at the call): above 0 as game_call_quiet answers where it took the
// road and came back, -1 where a wait skip on it took pc over (the caller returns), 0 with
// nothing done.
std::string leaf_inline_call(uint32_t target, uint32_t ret, const std::string& site, const std::string& word,
                             const std::string& pass = "0");

}  // namespace recomp
