// Start-up load of the BIOS image: the reset of the bus and its registers, then the
// 512 KiB file. A missing or short file ends the process before the guest runs.
#include <cstdio>
#include <cstdlib>

#include "core/bus/io.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/bus/mem_hooks.h"
#include "core/bus/mem_internal.h"

using namespace morvelant::mem;

extern "C" void load_bios_image(const char* path) {
    mem_clear_last_word_store();
    mem_apply_ram_size();
    reset_memory();
    io_reset_registers();
    irq_reset_registers();
    if (mem_hook_table.bios_load_reset) mem_hook_table.bios_load_reset();

    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "FATAL: cannot open BIOS file: %s\n", path);
        std::exit(1);
    }
    const size_t n = std::fread(state.bios, 1, MEM_BIOS_SIZE, f);
    std::fclose(f);
    if (n != MEM_BIOS_SIZE) {
        std::fprintf(stderr, "FATAL: BIOS file %s is %zu bytes (expected %d)\n", path, n,
                     int(MEM_BIOS_SIZE));
        std::exit(1);
    }
    uint32_t sum = 0;
    for (uint32_t off = 0; off < MEM_BIOS_SIZE; off += 4) sum += load_le(state.bios + off, 4);
    state.bios_checksum = sum;
}
