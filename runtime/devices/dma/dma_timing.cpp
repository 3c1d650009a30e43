// How guest time moves the running transfers, and the horizons the scheduler asks.
#include <algorithm>

#include "core/bus/mem.h"
#include "devices/dma/dma_internal.h"
#include "devices/mdec/mdec.h"

namespace {

// Moves running transfers forward by elapsed guest cycles and tells the scheduler how long it can
// wait before the next step or completion. dma_advance steps the transfers, then counts down the
// completion delays and finishes those that run out. The horizon functions read the same dma_st
// and take the minimum over all candidates, which is why the value for no event is the largest
// one.
constexpr uint32_t NONE = 0xFFFFFFFFu;

bool gpu_list_runs() {
    return dma_st.list.active && dma_chcr_running(DMA_CH_GPU) && dma_enabled(DMA_CH_GPU);
}

uint32_t mdec_bound(int n) {
    const dma_progress& p = dma_st.prog[n];
    if (!p.active || !p.remaining || !dma_chcr_running(n) || !dma_enabled(n)) return NONE;
    const bool from_ram = dma_st.ch[n].chcr & DMA_CHCR_FROM_RAM;
    if ((n == DMA_CH_MDEC_IN) != from_ram) return 1;   // the next step ends it
    // No cycle count can be given while the MDEC has nothing to take or deliver, so the channel
    // sets no bound.
    if (n == DMA_CH_MDEC_IN ? !mdec_in_ready() : !mdec_out_pending()) return NONE;
    const uint32_t per_word = n == DMA_CH_MDEC_IN ? 1 : 14;
    // A step is due once the credit pays for up to 32 words, at 1 cycle a word in and 14 out. With
    // 100 words left to read out and a credit of 40, that is 14 * 32 - 40 = 408 cycles.
    const uint32_t due = per_word * std::min(p.remaining, 32u);
    return p.credit < due ? due - p.credit : 1;
}

uint32_t cdrom_bound() {
    const dma_progress& p = dma_st.prog[DMA_PROG_CDROM];
    if (!p.active || !p.remaining || !dma_chcr_running(DMA_CH_CDROM) || !dma_enabled(DMA_CH_CDROM))
        return NONE;
    if (dma_st.ch[DMA_CH_CDROM].chcr & DMA_CHCR_FROM_RAM) return 1;
    return dma_cdrom_fetch() ? 1 : NONE;
}

uint32_t completion_horizon(uint32_t i_mask, bool irq_only) {
    // Bit 3 is the DMA's bit in the interrupt mask; without it no completion counts. With irq_only
    // the channel also needs its DICR enable and the master enable.
    if (!(i_mask & (1u << 3))) return NONE;
    const auto counts = [irq_only](int n) {
        return !irq_only || ((dma_st.dicr & (1u << 23)) && (dma_st.dicr & (1u << (16 + n))));
    };
    uint32_t best = NONE;
    const int prog_channel[DMA_PROGRESS_RECORDS] = {DMA_CH_MDEC_IN, DMA_CH_MDEC_OUT, DMA_CH_CDROM};
    for (int r = 0; r < DMA_PROGRESS_RECORDS; ++r) {
        const dma_progress& p = dma_st.prog[r];
        if (p.active && p.remaining && counts(prog_channel[r]))
            best = std::min(best, p.credit < p.remaining ? p.remaining - p.credit : 0u);
    }
    if (dma_st.list.active && counts(DMA_CH_GPU)) best = std::min(best, dma_gpu_cycles_left());
    for (int n = 0; n < DMA_CHANNELS; ++n)
        if (dma_st.delay[n].pending && counts(n)) best = std::min(best, dma_st.delay[n].cycles_left);
    return best;
}

}  // namespace

// exclude_list leaves out the list's own bound, so that a burst of the list is limited by the
// other work alone.
uint32_t dma_next_step_cycles(int exclude_list) {
    uint32_t best = std::min(mdec_bound(DMA_CH_MDEC_IN), mdec_bound(DMA_CH_MDEC_OUT));
    best = std::min(best, cdrom_bound());
    if (!exclude_list && gpu_list_runs()) best = std::min(best, dma_gpu_cycles_left());
    for (const dma_completion_delay& d : dma_st.delay)
        if (d.pending) best = std::min(best, d.cycles_left);
    return best;
}

extern "C" {

void dma_advance(uint32_t cycles) {
    if (cycles == 0) return;
    ++dma_nesting;
    dma_mdec_step(DMA_CH_MDEC_IN, cycles);
    dma_mdec_step(DMA_CH_MDEC_OUT, cycles);
    if (gpu_list_runs()) dma_gpu_list_step(cycles);
    dma_cdrom_step(cycles);
    for (int n = 0; n < DMA_CHANNELS; ++n) {
        dma_completion_delay& d = dma_st.delay[n];
        if (!d.pending) continue;
        if (cycles < d.cycles_left) {
            d.cycles_left -= cycles;
        } else {
            // Cleared before completing, so a delay set again during the completion is not wiped.
            // A delay of 10 ends on exactly 10 cycles, and cycles beyond that are not carried
            // over.
            dma_clear_delay(n);
            dma_complete_channel(n);
        }
    }
    --dma_nesting;
    dma_st.current.channel = -1;
}

uint32_t dma_step_horizon(void) { return dma_next_step_cycles(0); }

// Gives 0, no room for a burst, while an MDEC or CD-ROM transfer is active. Otherwise only pending
// completion delays limit it.
uint32_t dma_list_burst_horizon(void) {
    for (const dma_progress& p : dma_st.prog)
        if (p.active) return 0;
    return dma_next_step_cycles(1);
}

uint32_t dma_next_event(uint32_t i_mask) { return completion_horizon(i_mask, false); }
uint32_t dma_next_irq_event(uint32_t i_mask) { return completion_horizon(i_mask, true); }

}  // extern "C"
