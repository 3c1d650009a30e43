/* [cadenzo_timing], the legacy timing section, and [timing], the guest clock
 * divisor with its hold switch and RAM predicates. */
#include "config/game/runtime_sections.h"
#include "config/value_readers.h"

namespace {

// Reads the two timing sections into the runtime record. read_timing_section takes its predicates
// either as a single table or as an array and passes each through read_gate, which checks the
// address and size before the gate is appended. Gates are added to whatever the list holds, so the
// record has to be fresh.
constexpr std::size_t kMaxGates = 8;

// A missing key is the library's missing-key error.
std::uint32_t read_gate_word(const toml::value& gate, const char* key) {
    const auto v = toml::find<std::int64_t>(gate, key);
    if (!in_range_u64(v, 0, 0xFFFFFFFFu)) config_fail("[timing] guest_cycle_scale_gate: {} must be 0..0xFFFFFFFF", key);
    return low32(v);
}

cycle_scale_gate read_gate(const toml::value& table) {
    cycle_scale_gate gate;
    gate.addr = read_gate_word(table, "addr");
    gate.value = read_gate_word(table, "value");
    if (table.contains("size")) gate.size = read_gate_word(table, "size");
    if (table.contains("mask")) gate.mask = read_gate_word(table, "mask");
    const std::uint32_t phys = guest_physical(gate.addr);
    // size_ok is tested first in the condition below, so a size of 0 is refused before the modulo
    // could divide by it. Address 0x80012346 has the physical offset 0x12346: it passes with size
    // 2 but fails with size 4, as the remainder is 2. Alignment also keeps the last bytes of a
    // gate within 0x7FFFFF.
    const bool size_ok = gate.size == 1 || gate.size == 2 || gate.size == 4;
    if (!size_ok || phys % gate.size != 0 || phys > 0x7FFFFFu)
        config_fail("[timing] guest_cycle_scale_gate: addr must be an aligned main-RAM address and size 1, 2 or 4");
    return gate;
}

}  // namespace

void read_cadenzo_timing_section(const toml::value& root, runtime_defaults& rt) {
    if (!root.contains("cadenzo_timing")) return;
    const toml::value& t = toml::find(root, "cadenzo_timing");
    // The table's mere presence sets this, even when it has no keys.
    rt.has_legacy_timing = true;
    // The mode is only lowercased here, not checked against a set of names.
    if (read_into(t, "mode", rt.legacy_timing_mode)) rt.legacy_timing_mode = lower_ascii(rt.legacy_timing_mode);
    read_checked_int(t, "extra_early", rt.legacy_extra_early, int_within(0, 60),
                     "[cadenzo_timing] extra_early out of range (0..60): {}");
    read_checked_int(t, "extra_late", rt.legacy_extra_late, int_within(0, 60),
                     "[cadenzo_timing] extra_late out of range (0..60): {}");
}

void read_timing_section(const toml::value& root, runtime_defaults& rt) {
    if (!root.contains("timing")) return;
    const toml::value& t = toml::find(root, "timing");
    read_checked_int(t, "guest_cycle_scale", rt.guest_cycle_scale, int_within(1, 64),
                     "[timing] guest_cycle_scale must be 1..64");
    read_into(t, "guest_cycle_scale_gated", rt.guest_cycle_scale_gated);
    read_into(t, "guest_cycle_scale_batch", rt.guest_cycle_scale_batch);
    if (!t.contains("guest_cycle_scale_gate")) return;
    const toml::value& gates = toml::find(t, "guest_cycle_scale_gate");
    if (gates.is_table()) {
        rt.guest_cycle_scale_gate.push_back(read_gate(gates));
        return;
    }
    // Counted before any gate is read, so nine gates are refused with none stored. An empty array
    // is accepted and adds nothing.
    if (gates.as_array().size() > kMaxGates) config_fail("[timing] guest_cycle_scale_gate: at most 8 predicates");
    for (const toml::value& gate : gates.as_array()) rt.guest_cycle_scale_gate.push_back(read_gate(gate));
}
