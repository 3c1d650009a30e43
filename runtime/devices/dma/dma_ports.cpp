// The installed ends of the DMA channels, their fallbacks, and the address rules.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/bus/mem.h"
#include "core/report/run_report.h"
#include "core/time/event_ring.h"
#include "core/time/sched.h"
#include "devices/dma/dma_internal.h"

// Other parts of the program reach the DMA channels through four tables of function pointers, and
// the wrappers here supply a fallback where a hook is null. The address helpers turn guest
// addresses into word offsets under either the RAM rule or the GPU rule. Disc deliveries are
// logged in a ring inside dma_st, written by dma_delivery_append and read back by index.
dma_gpu_port dma_gpu;
dma_cdrom_port dma_cdrom;
dma_spu_port dma_spu;
dma_host_port dma_host;

extern "C" {

// The table is copied, so the caller need not keep it; null removes all hooks.
void dma_install_gpu_port(const dma_gpu_port* port) { dma_gpu = port ? *port : dma_gpu_port{}; }
void dma_install_cdrom_port(const dma_cdrom_port* port) { dma_cdrom = port ? *port : dma_cdrom_port{}; }
void dma_install_spu_port(const dma_spu_port* port) { dma_spu = port ? *port : dma_spu_port{}; }
void dma_install_host_port(const dma_host_port* port) { dma_host = port ? *port : dma_host_port{}; }

}  // extern "C"

int dma_gpu_engine_present() { return dma_gpu.dma_start && dma_gpu.dma_advance; }

uint32_t dma_gpu_cycles_left() {
    // An idle list never asks for a step. Without a hook, an active one asks for the next cycle.
    if (!dma_st.list.active) return 0xFFFFFFFFu;
    return dma_gpu.dma_cycles_left ? dma_gpu.dma_cycles_left(&dma_st.list) : 1;
}

// The engine's reset also lets its burst tracker go; the record is zero either way.
void dma_gpu_list_clear() {
    if (dma_gpu.dma_reset) dma_gpu.dma_reset(&dma_st.list);
    dma_st.list = gpu_dma_list{};
}

// With no drive there is never data, so a channel 3 transfer simply waits.
int dma_cdrom_fetch() { return dma_cdrom.dma_fetch ? dma_cdrom.dma_fetch() : 0; }

uint32_t dma_cycle_divisor() { return sched_effective_cycle_divisor(); }

void dma_event_tap(uint32_t kind, uint32_t device, uint32_t value) {
    debug_event_ring_tap_value(kind, device, value);
    if (dma_host.event_tap) dma_host.event_tap(kind, device, value);
}

// Returns to the caller if the installed halt hook returns; otherwise the process exits.
void dma_fatal(const char* message) {
    if (dma_host.fatal_halt) {
        dma_host.fatal_halt(message);
        return;
    }
    std::fprintf(stderr, "FATAL: %s\n", message);
    std::fflush(stderr);
    write_run_report(message, nullptr);
    std::exit(1);
}

void dma_capture_dma(uint32_t addr, uint32_t length) {
    if (dma_host.capture_dma) dma_host.capture_dma(addr, length);
}

void dma_capture_record(uint32_t addr, uint32_t length) {
    // The hook gets a host pointer, so addr must already be a RAM offset.
    if (dma_host.capture_record) dma_host.capture_record(addr, length, mem_ram() + addr);
}

void dma_mark_dirty(uint32_t addr, uint32_t length) {
    if (dma_host.mark_pages_dirty) dma_host.mark_pages_dirty(addr, length);
}

void dma_delivery_append(int32_t sector, uint32_t addr, uint32_t length) {
    if (sector < 0) return;
    // The ring size is a power of two, so the mask wraps the index: entry 65536 overwrites slot 0.
    dma_st.delivery[dma_st.delivery_total & (DMA_DELIVERY_RING - 1)] =
        dma_delivery{uint32_t(sector), addr, length};
    ++dma_st.delivery_total;
}

// Drops the segment bits and the low two bits: 0x80010007 becomes 0x010004.
uint32_t dma_ram_offset(uint32_t addr) { return addr & mem_ram_mask() & 0x7FFFFCu; }

uint32_t dma_ram_next(uint32_t offset, uint32_t chcr) {
    // Stepping back from offset 0 wraps the unsigned value, and the mask turns it into the last
    // word of RAM.
    return dma_ram_offset(chcr & DMA_CHCR_STEP_BACK ? offset - 4 : offset + 4);
}

uint32_t dma_gpu_offset(uint32_t addr) { return mem_dma_word_offset(addr); }

// Inside the mod-memory window a block moves on inside it while the next word fits;
// from RAM it wraps inside RAM.
uint32_t dma_gpu_next(uint32_t offset, uint32_t chcr) {
    const uint32_t next = chcr & DMA_CHCR_STEP_BACK ? offset - 4 : offset + 4;
    // RAM offsets end at 0x7FFFFC, so a larger one lies in the window. The current word picks the
    // rule, not the next.
    return offset >= 0x800000u ? mem_dma_word_offset(next) : dma_ram_offset(next);
}

// Transfers into the stack and heap area at the top of 2 MiB are not code.
int dma_outside_stack_area(uint32_t offset) { return offset < 0x1C0000u || offset > 0x1FFFFFu; }

extern "C" {

uint32_t dma_delivery_count(void) { return dma_st.delivery_total; }

void dma_delivery_entry(uint32_t index, int32_t* sector, uint32_t* address, uint32_t* length) {
    // After 70000 deliveries, indexes 4464 to 69999 are readable. The first test keeps the
    // subtraction from wrapping.
    const bool valid = index < dma_st.delivery_total && dma_st.delivery_total - index <= DMA_DELIVERY_RING;
    const dma_delivery e = valid ? dma_st.delivery[index & (DMA_DELIVERY_RING - 1)] : dma_delivery{};
    if (sector) *sector = valid ? int32_t(e.sector) : -1;
    if (address) *address = e.addr;
    if (length) *length = e.length;
}

}  // extern "C"
