/*
 * Prepares the state a bus test starts from: a generated 512 KiB image, written to a temporary
 * file on first use, and a reset that clears hooks, devices and shared globals before loading that
 * image. The image holds a computed pattern, so a test can predict a word by its offset without
 * reading the file. The RAM helpers copy straight to and from the host array, so they pass no
 * hook, log or address decoding.
 */
#include "bus_fixture.h"

#include <cstring>
#include <memory>

#include "core/bus/io.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/bus/mem_guards.h"
#include "core/bus/mem_hooks.h"
#include "core/bus/mem_mod.h"
#include "core/cpu/guest_access.h"
#include "temp_dir.h"

namespace core_test {

// The multiplication binds before the XOR, and the + 1 keeps word 0 from being the bare XOR
// constant: bios_word(0) is 0x9E3779B9 ^ 0x5A5A0000 = 0xC46D79B9.
uint32_t bios_word(uint32_t offset) { return 0x9E3779B9u * (offset / 4 + 1) ^ 0x5A5A0000u; }

const std::string& bios_path() {
    static const vt_test::TempDir dir;  // removed at the program's exit
    static const std::string path = [] {
        std::string bytes(MEM_BIOS_SIZE, '\0');
        for (uint32_t off = 0; off < MEM_BIOS_SIZE; off += 4) {
            const uint32_t w = bios_word(off);
            std::memcpy(&bytes[off], &w, 4);
        }
        return dir.write("bios.bin", bytes);
    }();
    return path;
}

// The load comes last because it calls bios_load_reset and updates the cause bit through the
// registered pointer. A test may have left a hook there or a pointer to a local that is gone by
// TearDown, so both are dropped first.
void reset_bus() {
    mem_hook_table = mem_hooks{};
    mem_fast_path.access_log = MEM_LOG_OFF;
    mem_fast_path.replay_active = 0;
    dma_nesting = 0;
    mem_tracking = mem_store_tracking{};
    mem_set_store_observer(nullptr);
    mem_set_sr_pointer(nullptr);
    mem_set_cache_control(0);
    mem_clear_bios_identity();
    mem_clear_guard_identity();
    mem_set_card_guard(0);
    mem_diag_reset();
    mem_clear_8mb_request();
    mod_memory_reset(1);
    for (int d = 0; d < IO_DEV_COUNT; ++d) io_register_device(io_device(d), nullptr);
    io_set_cpu_context(nullptr);
    irq_set_cause_pointer(nullptr);
    irq_handler_active = 0;
    irq_mask_trace_reset();
    guest_set_aligned_read(nullptr);
    last_store_pc = 0;
    current_func = 0;
    load_bios_image(bios_path().c_str());
}

uint32_t ram_word(uint32_t offset) {
    uint32_t v;
    std::memcpy(&v, mem_ram() + offset, 4);
    return v;
}

void set_ram_word(uint32_t offset, uint32_t value) { std::memcpy(mem_ram() + offset, &value, 4); }

}  // namespace core_test
