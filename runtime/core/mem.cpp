// Placeholder bus: flat RAM with mirrors, scratchpad and BIOS; enough for device work
// until the full bus lands.
#include "core/mem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/io.h"

namespace {

struct MemState {
    uint8_t ram[MEM_RAM_BUFFER_SIZE];
    uint8_t scratch[MEM_SCRATCHPAD_SIZE];
    uint8_t bios[MEM_BIOS_SIZE];
    // Must stay a power of two, because ram_size - 1 serves as the mirror mask.
    uint32_t ram_size = 0x200000;
    const uint32_t* sr;
};
MemState mem;

// Builds the value byte by byte, so the result depends on neither the host's byte order nor the
// alignment of p.
uint32_t load_le(const uint8_t* p, int w) {
    uint32_t v = 0;
    for (int i = 0; i < w; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
}
void store_le(uint8_t* p, int w, uint32_t v) {
    for (int i = 0; i < w; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t bus_read(uint32_t addr, int w) {
    // Dropping the top three bits makes the cached and uncached views of an address meet:
    // 0x80001000 and 0xA0001000 both become 0x00001000.
    const uint32_t phys = addr & 0x1FFFFFFF;
    // With 2 MiB the mask is 0x1FFFFF, so 0x00200010 reads offset 0x10; the 8 MiB window shows the
    // RAM four times.
    if (phys < 0x800000) return load_le(&mem.ram[phys & (mem.ram_size - 1)], w);
    // The unsigned difference wraps for lower addresses, so one comparison checks both ends:
    // 0x1F7FFFFF gives 0xFFFFFFFF and fails.
    if (phys - 0x1F800000 < MEM_SCRATCHPAD_SIZE) return load_le(&mem.scratch[phys & 0x3FF], w);
    if (phys - 0x1F801000 < 0x3000)
        return w == 4 ? io_read32(phys) : w == 2 ? io_read16(phys) : io_read8(phys);
    if (phys - 0x1FC00000 < MEM_BIOS_SIZE) return load_le(&mem.bios[phys & 0x7FFFF], w);
    return 0;
}

// Takes the same ranges as bus_read except the BIOS: a store there, like one to an unmapped
// address, is dropped.
void bus_write(uint32_t addr, uint32_t v, int w) {
    const uint32_t phys = addr & 0x1FFFFFFF;
    if (phys < 0x800000) return store_le(&mem.ram[phys & (mem.ram_size - 1)], w, v);
    if (phys - 0x1F800000 < MEM_SCRATCHPAD_SIZE) return store_le(&mem.scratch[phys & 0x3FF], w, v);
    if (phys - 0x1F801000 < 0x3000) {
        if (w == 4) io_write32(phys, v);
        else if (w == 2) io_write16(phys, v);
        else io_write8(phys, v);
    }
}

}  // namespace

extern "C" {

int32_t dma_nesting;

uint32_t mem_read8(uint32_t a) { return bus_read(a, 1); }
uint32_t mem_read16(uint32_t a) { return bus_read(a, 2); }
uint32_t mem_read32(uint32_t a) { return bus_read(a, 4); }
void mem_write8(uint32_t a, uint32_t v) { bus_write(a, v, 1); }
void mem_write16(uint32_t a, uint32_t v) { bus_write(a, v, 2); }
void mem_write32(uint32_t a, uint32_t v) { bus_write(a, v, 4); }
void mem_host_write8(uint32_t a, uint32_t v) { bus_write(a, v, 1); }
void mem_host_write16(uint32_t a, uint32_t v) { bus_write(a, v, 2); }
void mem_host_write32(uint32_t a, uint32_t v) { bus_write(a, v, 4); }

int mem_peek32(uint32_t addr, uint32_t* out) {
    if (addr & 3) return 0;
    const uint32_t v = bus_read(addr, 4);
    if (out) *out = v;
    return 1;
}

uint8_t* mem_ram(void) { return mem.ram; }
uint8_t* mem_scratchpad(void) { return mem.scratch; }
uint8_t* mem_bios(void) { return mem.bios; }
uint32_t mem_ram_size(void) { return mem.ram_size; }
uint32_t mem_ram_mask(void) { return mem.ram_size - 1; }
int mem_is_8mb(void) { return mem.ram_size > 0x200000; }
uint32_t mem_bios_checksum(void) { return 0; }
int mem_set_8mb_request(int) { return 1; }
void mem_clear_8mb_request(void) {}
void mem_apply_ram_size(void) {}
void mem_set_sr_pointer(const uint32_t* sr) { mem.sr = sr; }
// Reads through the pointer at each call, so the word must outlive its use here; 0 stands in until
// a pointer is set.
uint32_t mem_sr_value(void) { return mem.sr ? *mem.sr : 0; }

void load_bios_image(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "FATAL: cannot open BIOS file: %s\n", path);
        std::exit(1);
    }
    const size_t n = std::fread(mem.bios, 1, MEM_BIOS_SIZE, f);
    std::fclose(f);
    // fread stops at MEM_BIOS_SIZE, so a longer file passes with its first 512 KiB; a shorter one
    // or a read error ends here.
    if (n != MEM_BIOS_SIZE) {
        std::fprintf(stderr, "FATAL: BIOS file %s is %zu bytes (expected %d)\n", path, n, 524288);
        std::exit(1);
    }
}

}  // extern "C"
