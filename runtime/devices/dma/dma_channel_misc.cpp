// Channels 4 (SPU), 5 (PIO) and 6 (ordering-table clear): every word within the start.
#include "core/bus/mem.h"
#include "devices/dma/dma_internal.h"

// Three channels move their whole transfer inside the start call and differ in how they end. The
// SPU channel leaves a completion delay that runs down later, while PIO and the ordering-table
// clear complete at once.
void dma_spu_start() {
    dma_channel& c = dma_st.ch[DMA_CH_SPU];
    const uint32_t words = dma_word_count(DMA_CH_SPU);
    const uint32_t start = dma_ram_offset(c.madr);
    const bool to_spu = c.chcr & DMA_CHCR_FROM_RAM;
    uint32_t addr = start;
    for (uint32_t i = 0; i < words; ++i) {
        if (to_spu) {
            const uint32_t w = mem_read32(addr);
            if (dma_spu.dma_write_word) dma_spu.dma_write_word(w);
        } else {
            mem_write32(addr, dma_spu.dma_read_word ? dma_spu.dma_read_word() : 0);
        }
        addr = dma_ram_next(addr, c.chcr);
    }
    if (dma_spu.audio_trace_record) dma_spu.audio_trace_record(to_spu ? 8 : 11, words, start);
    c.madr = addr;
    // Charges 48 cycles a word, so 64 words take 3072; the 64-bit product is capped, not wrapped.
    const uint64_t cycles = uint64_t(words) * 48;
    dma_st.delay[DMA_CH_SPU] = dma_completion_delay{1, words, cycles > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(cycles)};
    dma_event_tap(8, DMA_CH_SPU, c.chcr);
}

void dma_pio_start() {
    dma_channel& c = dma_st.ch[DMA_CH_PIO];
    const uint32_t words = dma_word_count(DMA_CH_PIO);
    uint32_t addr = dma_ram_offset(c.madr);
    for (uint32_t i = 0; i < words; ++i) {
        // No device is attached here: words from RAM are read and dropped, and RAM is filled with
        // zeros.
        if (c.chcr & DMA_CHCR_FROM_RAM) (void)mem_read32(addr);
        else mem_write32(addr, 0);
        addr = dma_ram_next(addr, c.chcr);
    }
    c.madr = addr;
    dma_complete_channel(DMA_CH_PIO);
}

// Each entry points at the one below it; the last one ends the list.
void dma_otc_start() {
    const dma_channel& c = dma_st.ch[DMA_CH_OTC];
    const uint32_t bs = c.bcr & 0xFFFF;
    const uint32_t n = bs ? bs : 0x10000u;
    uint32_t addr = dma_ram_offset(c.madr);
    for (uint32_t i = 0; i < n; ++i) {
        // Four entries from 0x100C down hold 0x1008, 0x1004, 0x1000 and 0x00FFFFFF. The step
        // direction in CHCR is not consulted, and MADR keeps its value.
        mem_write32(addr, i + 1 == n ? 0x00FFFFFFu : (addr - 4) & 0xFFFFFFu);
        addr = dma_ram_offset(addr - 4);
    }
    dma_complete_channel(DMA_CH_OTC);
}
