/*
 * Puts the committed plan's main_exe writes into guest memory, at the entry point or after a
 * restore. At entry all guards are compared before the first byte is stored, so a plan goes in
 * whole or not at all. A restore that comes before the entry decision makes the same check but
 * also accepts bytes the plan itself writes. The two paths share entry_decided and entry_rejected
 * in the runtime record, which settle whether guards are still to be checked and whether a restore
 * may write.
 */
#include "mods/mod_patches.h"

#include <cstdio>
#include <map>

#include "core/bus/code_pages.h"
#include "core/bus/mem.h"
#include "mods/hook_registry.h"
#include "mods/mod_runtime.h"

using namespace MorvelantV4;

namespace {

bool is_exe(const ModPlanWrite& w) { return w.target == ModPatchTarget::main_exe; }

void store(uint64_t address, const ModBytes& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) mem_host_write8(uint32_t(address + i), bytes[i]);
    // The mask drops the segment bits, so 0x80010000 and 0xA0010000 both mark physical 0x00010000.
    // An empty run marks nothing.
    if (!bytes.empty()) mem_mark_pages_dirty(uint32_t(address) & 0x1FFFFFFFu, uint32_t(bytes.size()));
}

// Writes every main_exe write; the count of writes made.
size_t write_all(const ModResolution& plan) {
    size_t made = 0;
    for (const ModPlanWrite& w : plan.writes) {
        if (!is_exe(w)) continue;
        // A write takes one form: the replacement counts only when there are no sparse entries,
        // else only the entries are stored.
        if (w.sparse.empty()) store(w.address, w.replacement);
        for (const ModPlanSparseEntry& e : w.sparse) store(w.address + e.offset, e.bytes);
        // Counts plan writes, not stores: a write with three sparse entries adds one.
        ++made;
    }
    return made;
}

// The first guard byte not in place, or false. `written`, when given, holds bytes that
// count as in place too (the plan's own, in a state saved after it was applied).
bool first_miss(const ModResolution& plan, const std::map<uint32_t, uint8_t>* written, uint32_t& at) {
    for (const ModPlanWrite& w : plan.writes) {
        if (!is_exe(w)) continue;
        for (size_t i = 0; i < w.guard.size(); ++i) {
            const uint32_t address = uint32_t(w.address + i);
            const uint8_t found = uint8_t(mem_read8(address));
            if (found == w.guard[i]) continue;
            // After a restore a byte may be stock or already patched. If the guard says 0x24 and
            // the plan writes 0x00, a found 0x00 passes here but is a miss at the entry, where
            // written is null.
            if (written) {
                const auto it = written->find(address);
                if (it != written->end() && it->second == found) continue;
            }
            at = address;
            return true;
        }
    }
    return false;
}

// Goes through the plan in the same order as write_all, so where writes share an address the map
// keeps the last value, the one memory would end up with.
std::map<uint32_t, uint8_t> written_bytes(const ModResolution& plan) {
    std::map<uint32_t, uint8_t> out;
    auto put = [&](uint64_t address, const ModBytes& bytes) {
        for (size_t i = 0; i < bytes.size(); ++i) out[uint32_t(address + i)] = bytes[i];
    };
    for (const ModPlanWrite& w : plan.writes) {
        if (!is_exe(w)) continue;
        if (w.sparse.empty()) put(w.address, w.replacement);
        for (const ModPlanSparseEntry& e : w.sparse) put(w.address + e.offset, e.bytes);
    }
    return out;
}

bool plan_live(const ModRuntimeState& s) { return s.booted && s.committed_plan.ok && !s.own_view_active; }

}  // namespace

extern "C" {

void apply_mod_plan(cpu_state*, uint32_t pc) {
    ModRuntimeState& s = mod_runtime_state();
    // The dispatched pc loses its segment bits before the comparison, so entry_pc has to be held
    // in physical form.
    if (!s.booted || s.entry_decided || (pc & 0x1FFFFFFFu) != s.entry_pc) return;
    const ModResolution& plan = s.committed_plan;
    // Set before the plan is looked at, so the decision falls once even when there is no usable
    // plan or a guard fails.
    s.entry_decided = true;
    s.entry_rejected = false;
    if (!plan.ok) return;
    if (uint32_t at = 0; first_miss(plan, nullptr, at)) {
        std::fprintf(stderr, "morvelant: mod plan %s rejected at 0x%08X (expected-byte guard failed; booting unmodified)\n",
                     plan.fingerprint.c_str(), at);
        s.entry_rejected = true;
        return;
    }
    write_all(plan);
    if (!plan.writes.empty()) std::printf("morvelant: applied mod plan %s\n", plan.fingerprint.c_str());
}

void mod_reapply_after_restore(void) {
    ModRuntimeState& s = mod_runtime_state();
    if (!plan_live(s) || s.entry_rejected) return;
    const ModResolution& plan = s.committed_plan;
    // Once the entry has accepted the plan, its guards are not compared again and the writes go
    // straight in.
    if (!s.entry_decided) {
        const std::map<uint32_t, uint8_t> written = written_bytes(plan);
        if (uint32_t at = 0; first_miss(plan, &written, at)) {
            std::fprintf(stderr,
                         "morvelant: mod plan %s rejected after savestate restore at 0x%08X (expected-byte guard "
                         "failed)\n",
                         plan.fingerprint.c_str(), at);
            return;
        }
    }
    const size_t made = write_all(plan);
    // Keeps a later pass over the entry PC from comparing the guards with bytes the plan has just
    // replaced.
    s.entry_decided = true;
    // Runs after the writes, so restore callbacks find the patched executable. Each has its own
    // plugin as the current feature, no guest context, and leaves the in-hook counter as it was.
    for (const ModPlanPlugin& p : plan.plugins)
        mod_run_as_feature(&p, nullptr, false, [&] { mod_group_run_restore(p.id); });
    if (made) std::printf("morvelant: reapplied mod plan %s after savestate restore\n", plan.fingerprint.c_str());
}

void mod_enable_disc_patches(void) { mod_runtime_state().disc_patches_active = true; }

int mod_disc_change_query(int* request) {
    if (request) *request = 0;
    return 0;
}

}  // extern "C"
