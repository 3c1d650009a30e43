// Channels 0 and 1: RAM to the MDEC at 1 cycle a word, MDEC to RAM at 14, in batches
// of up to 32 words, only while the MDEC can take or give words.
#include <algorithm>

#include "core/bus/mem.h"
#include "devices/dma/dma_internal.h"
#include "devices/mdec/mdec.h"

namespace {

constexpr uint32_t BATCH = 32;

bool ready(int n) { return n == DMA_CH_MDEC_IN ? mdec_in_ready() : mdec_out_pending(); }

void finish(int n) {
    if (n == DMA_CH_MDEC_IN) mdec_note_dma_in_words(dma_st.prog[n].total);
    dma_clear_progress(n);
    dma_complete_channel(n);
}

// Moves up to `due` words; returns the words moved and leaves the address reached.
uint32_t move_words(int n, uint32_t& addr, uint32_t due) {
    dma_progress& p = dma_st.prog[n];
    const uint32_t chcr = dma_st.ch[n].chcr;
    uint32_t moved = 0;
    if (n == DMA_CH_MDEC_IN && !(chcr & DMA_CHCR_STEP_BACK)) {
        while (due > 0 && mdec_in_ready()) {
            const uint32_t left = mem_ram_size() - addr;
            if (left < 4) break;
            const uint32_t want = std::min({p.remaining, due, left / 4});
            const uint32_t taken = mdec_in_write_block(mem_ram() + addr, want);
            if (!taken) break;
            p.remaining -= taken;
            due -= taken;
            moved += taken;
            addr = dma_ram_offset(addr + 4 * taken);
            if (!p.remaining) break;
        }
        return moved;
    }
    if (n == DMA_CH_MDEC_OUT) {
        ++dma_nesting;
        dma_st.current.channel = DMA_CH_MDEC_OUT;
    }
    while (moved < due && p.remaining && ready(n)) {
        if (n == DMA_CH_MDEC_IN) {
            mdec_in_write_word(mem_read32(addr));
        } else {
            dma_st.current.addr = addr;
            mem_write32(addr, mdec_out_read_word());
        }
        --p.remaining;
        ++moved;
        addr = dma_ram_next(addr, chcr);
    }
    if (n == DMA_CH_MDEC_OUT) --dma_nesting;
    return moved;
}

}  // namespace

void dma_mdec_start(int n) {
    dma_progress& p = dma_st.prog[n];
    if (p.active) return;   // a running MDEC transfer is not restarted
    const uint32_t words = dma_word_count(n);
    p = dma_progress{1, 1, words, words, 0, 0};
}

void dma_mdec_step(int n, uint32_t cycles) {
    dma_progress& p = dma_st.prog[n];
    if (!p.active || !dma_chcr_running(n) || !dma_enabled(n)) return;
    const bool from_ram = dma_st.ch[n].chcr & DMA_CHCR_FROM_RAM;
    if ((n == DMA_CH_MDEC_IN) != from_ram) {
        finish(n);   // the direction this channel does not serve
        return;
    }
    if (!ready(n)) return;
    const uint32_t per_word = n == DMA_CH_MDEC_IN ? 1 : 14;
    p.credit = cycles > 0xFFFFFFFFu - p.credit ? 0xFFFFFFFFu : p.credit + cycles;
    const uint32_t due = p.credit / per_word;
    if (due < std::min(p.remaining, BATCH)) return;
    uint32_t addr = dma_ram_offset(dma_st.ch[n].madr);
    const uint32_t moved = move_words(n, addr, due);
    if (!moved) return;
    dma_st.ch[n].madr = addr;
    p.credit -= per_word * moved;
    if (!p.remaining) finish(n);
}
