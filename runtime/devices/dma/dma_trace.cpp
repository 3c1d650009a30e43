// The DMA's diagnostic rings: the register trace and the GPU list runs.
#include <cstring>

#include "core/bus/irq.h"
#include "core/cpu/cpu_state.h"
#include "devices/dma/dma_internal.h"

// Records register events and GPU list runs in two fixed rings inside dma_st, overwriting the
// oldest entries. The register code calls dma_trace_note after each change it wants kept, and the
// accessors hand out pointers to the live rings, not copies.
static_assert(sizeof(dma_trace_entry) == 80, "trace entries are 80 bytes");
static_assert(sizeof(dma_run_record) == 48, "run records are 48 bytes");

void dma_trace_note(char kind, int channel, uint32_t value, uint32_t written, uint32_t mask,
                    uint32_t dicr_before, uint32_t istat_before) {
    // The mask works as a modulo only while the ring size is a power of two.
    dma_trace_entry& e = dma_st.trace[dma_st.trace_seq & (DMA_TRACE_RING - 1)];
    // Wipes the overwritten entry, since each kind of note fills only part of the fields.
    e = dma_trace_entry{};
    e.sequence = dma_st.trace_seq++;
    e.frame = dma_host.guest_frame_number ? dma_host.guest_frame_number() : 0;
    e.kind = uint32_t(kind);
    e.channel = channel;
    e.value = value;
    if (channel >= 0) {
        e.madr = dma_st.ch[channel].madr;
        e.bcr = dma_st.ch[channel].bcr;
        e.chcr = dma_st.ch[channel].chcr;
    } else {
        e.reg = DMA_REG_DICR;
        e.written = written;
        e.mask = mask;
    }
    e.dpcr = dma_st.dpcr;
    e.dicr_before = dicr_before;
    // The after values are read here, so the caller must make its change first and pass in the
    // before values it saved.
    e.dicr_after = dma_dicr_value(dma_st.dicr);
    e.istat_before = istat_before;
    e.istat_after = irq_stat();
    e.func = current_func;
    e.store_pc = last_store_pc;
}

void dma_trace_run(const dma_run_record& r) {
    dma_run_totals& t = dma_st.run_totals;
    // The run count doubles as the write position, so it is used before it goes up.
    dma_st.runs[t.runs & (DMA_RUN_RING - 1)] = r;
    ++t.runs;
    t.cycles += r.cycles;
    t.host_us += r.host_us;
    t.steps += r.steps;
    t.loops += r.loops;
    // Runs inside a handler are counted in both sets of totals; the irq figures are a share of the
    // others, not an addition.
    if (r.in_handler) {
        ++t.irq_runs;
        t.irq_cycles += r.cycles;
        t.irq_host_us += r.host_us;
    }
}

extern "C" {

// Returns the number of entries ever written since the last clear, which can exceed the ring size.
// The newest one is at that number minus 1, masked by the ring size minus 1.
uint64_t dma_trace_ring(const dma_trace_entry** out) {
    if (out) *out = dma_st.trace;
    return dma_st.trace_seq;
}

void dma_trace_clear(void) {
    std::memset(dma_st.trace, 0, sizeof dma_st.trace);
    dma_st.trace_seq = 0;
}

void dma_trace_counters(dma_run_totals* out, const dma_run_record** ring) {
    if (out) *out = dma_st.run_totals;
    if (ring) *ring = dma_st.runs;
}

}  // extern "C"
