// The console the save-state tests run: our boot ROM, a disc or none, the slice hooks
// of the start-up with the save-state service in them, and captures of the machine.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/cpu/cpu_state.h"

namespace state_test {

constexpr uint32_t kBios = 0x0B105C0Du;
constexpr uint32_t kEntry = 0x80010000u;

std::string guest_file(const std::string& name);
// Reset, ROM loaded, devices on `disc` (empty: none), hooks installed; the cpu at reset.
void reset_machine(cpu_state& cpu, const std::string& disc = "");
// The start-up's slice hooks with these save-state entries (null: the slot service's).
void install_state_hooks(int32_t (*pending)(void) = nullptr, void (*service)(cpu_state*, uint32_t) = nullptr);
// The machine's uncompressed blob with the test identity.
std::vector<uint8_t> capture(const cpu_state& cpu);
// The compressed file form of the same.
std::vector<uint8_t> file_blob(const cpu_state& cpu, const std::string& path);
std::vector<uint8_t> read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

// What a round trip compares: the memories and the cycle counter.
struct Snapshot {
    std::vector<uint8_t> ram, scratchpad, spu_ram;
    std::vector<uint16_t> vram;
    uint64_t cycles = 0;
    bool operator==(const Snapshot&) const = default;
};
Snapshot snapshot();

}  // namespace state_test
