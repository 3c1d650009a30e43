// What the run-status and override commands read of the mod runtime: its command table,
// its function override registry, its named counters and its provider phase ring. Start-up
// installs them; until it (or a test) does, the commands answer that the mod runtime is
// missing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/report/timing_scope.h"

namespace debug_detail {

struct OverrideEntry {
    char name[64];
    uint32_t pc;
    uint64_t calls, guard_misses;
    int32_t guard_words;
    int32_t credit;  // negative: the override charges its own cycles
};

struct ModView {
    // Runs the named command into reply (1024 bytes); -1 when the table has no such name.
    int32_t (*run_command)(const char* name, const char* args, char* reply, size_t size) = nullptr;
    int32_t (*override_count)() = nullptr;
    // 0 for an index out of range.
    int (*override_copy)(int32_t index, OverrideEntry* out) = nullptr;
    // The first min(used, capacity) counters; returns how many are used.
    int (*counters_read)(const char** names, uint64_t* counts, uint64_t* frames, int capacity,
                         uint64_t* overflow) = nullptr;
    // The newest min(total, 256, capacity) phase records, oldest first.
    int (*phases_read)(host_timing_record* records, int capacity, uint64_t* total, uint64_t* overwritten) = nullptr;
    const char* (*phase_name)(int kind) = nullptr;
};

void set_mod_view(const ModView& view);
const ModView& mod_view();

}  // namespace debug_detail
