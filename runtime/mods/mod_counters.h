// The mod runtime's two diagnostics: the provider phase ring (timed steps of the plan's
// start-up application) and the named event counters with the vblank of their last count.
#pragma once
#include <cstdint>

#include "core/report/timing_scope.h"

enum ModPhaseKind {
    MOD_PHASE_PROVIDER_COMMIT = 0, MOD_PHASE_RUNTIME_COMMIT = 1, MOD_PHASE_COMMIT = 2, MOD_PHASE_DISC_HASH = 3,
    MOD_PHASE_PREPARE_RESOURCES = 4, MOD_PHASE_MEDIA_PROVIDER = 5, MOD_PHASE_RESOLVE = 6,
    MOD_PHASE_OVERLAY_VERIFY = 7, MOD_PHASE_DERIVED_DISC = 8, MOD_PHASE_SAVE_STATE = 9,
    MOD_PHASE_BUILD_DISC_INDEX = 10, MOD_PHASE_OVERLAY_WORKER = 11, MOD_PHASE_OVERLAY_JOIN = 12,
    MOD_PHASE_PLUGIN_ACTIVATION = 13, MOD_PHASE_PLUGIN_CALLBACK = 14, MOD_PHASE_PROVIDER_NETPLAY_COMMIT = 15,
};

// The ring the phases' timing scopes close into.
host_timing_profiler* mod_phase_ring();

// One timed phase: opened on construction, closed (with ok as set) on destruction.
struct ModPhase {
    host_timing_scope scope;
    ModPhase(int kind, const char* package = nullptr, const char* feature = nullptr) {
        host_timing_scope_open(&scope, kind, package, feature, mod_phase_ring());
    }
    ~ModPhase() { host_timing_scope_close(&scope); }
    void succeeded() { scope.record.ok = true; }
    ModPhase(const ModPhase&) = delete;
    ModPhase& operator=(const ModPhase&) = delete;
};

extern "C" {
const char* mod_phase_name(int kind);
// The newest min(total, 256, capacity) records, oldest first; total and overwritten as
// counted since the start.
int mod_phase_records_read(host_timing_record* records, int capacity, uint64_t* total, uint64_t* overwritten);

void mod_counter_add(const char* name, uint64_t amount);
int mod_counters_read(const char** names, uint64_t* counts, uint64_t* vblanks, int capacity, uint64_t* overflow);
uint64_t mod_counter_vblank(void);
void mod_counter_vblank_tick(void);
// Tests: an empty counter table and phase ring.
void mod_counters_reset(void);
}
