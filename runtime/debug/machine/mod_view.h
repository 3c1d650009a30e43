// What the run-status and override commands read of the mod runtime: its command table
// and its function override registry. No mod runtime is built in yet: until one (or a
// test) installs them, the commands answer that the mod runtime is missing.
#pragma once
#include <cstddef>
#include <cstdint>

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
};

void set_mod_view(const ModView& view);
const ModView& mod_view();

}  // namespace debug_detail
