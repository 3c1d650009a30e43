// Channel 3: the CD-ROM's data FIFO into RAM, a word a cycle while the drive has data,
// and disc data the host delivers straight into RAM.
#include <algorithm>

#include "core/bus/mem.h"
#include "devices/dma/dma_internal.h"

namespace {

// Disc data reaches RAM by two paths that share the delivery log and the capture hooks. For
// channel 3, dma_cdrom_start arms a progress record, and dma_cdrom_step then moves words as cycles
// and drive data allow, keeping its place in MADR between calls until finish clears the record and
// completes the channel. dma_deliver_to_ram copies a whole host buffer in one call and leaves the
// progress record and channel registers alone.
uint32_t capture_length(uint32_t offset, uint32_t words) {
    return uint32_t(std::min<uint64_t>(uint64_t(words) * 4, mem_ram_size() - offset));
}

// Without a hook the sector is -1, which dma_delivery_append drops.
int32_t setloc_sector() { return dma_cdrom.setloc_lba ? dma_cdrom.setloc_lba() : -1; }

void finish() {
    dma_clear_progress(DMA_PROG_CDROM);
    dma_clear_delay(DMA_CH_CDROM);
    dma_complete_channel(DMA_CH_CDROM);
}

}  // namespace

void dma_cdrom_start() {
    dma_channel& c = dma_st.ch[DMA_CH_CDROM];
    dma_progress& p = dma_st.prog[DMA_PROG_CDROM];
    if (c.chcr & DMA_CHCR_FROM_RAM) {
        c.chcr &= ~(DMA_CHCR_START | DMA_CHCR_TRIGGER);   // the drive takes nothing
        return;
    }
    // A second start keeps the running transfer's count and credit.
    if (p.active) return;
    const uint32_t words = dma_word_count(DMA_CH_CDROM);
    p = dma_progress{1, 0, words, words, 0, dma_ram_offset(c.madr)};
    // A zero count has to complete here, since a step that moves no word returns before it reaches
    // finish.
    if (!words) finish();
}

void dma_cdrom_step(uint32_t cycles) {
    dma_progress& p = dma_st.prog[DMA_PROG_CDROM];
    dma_channel& c = dma_st.ch[DMA_CH_CDROM];
    if (!p.active || !dma_chcr_running(DMA_CH_CDROM) || !dma_enabled(DMA_CH_CDROM) ||
        (c.chcr & DMA_CHCR_FROM_RAM))
        return;
    // Credit builds up only while the drive has data, so time spent waiting is not paid back later
    // as a burst.
    if (!dma_cdrom_fetch()) return;
    p.credit = cycles > 0xFFFFFFFFu - p.credit ? 0xFFFFFFFFu : p.credit + cycles;
    uint32_t addr = dma_ram_offset(c.madr);
    dma_st.current = dma_transfer{addr, c.bcr, dma_st.start_pc[DMA_CH_CDROM], DMA_CH_CDROM};
    // Holds until the first word has moved, so the hook runs before RAM is overwritten.
    if (p.remaining == p.total && p.credit && dma_outside_stack_area(addr))
        dma_capture_dma(addr, capture_length(addr, p.total));
    uint32_t moved = 0;
    while (p.remaining && moved < p.credit) {
        if (!dma_cdrom_fetch()) break;
        const uint32_t w = dma_cdrom.dma_read_word ? dma_cdrom.dma_read_word() : 0;
        dma_st.current.addr = addr;
        mem_write32(addr, w);
        dma_mark_dirty(addr, 4);
        --p.remaining;
        ++moved;
        addr = dma_ram_next(addr, c.chcr);
    }
    if (!moved) return;
    p.credit -= moved;
    c.madr = addr;
    if (p.remaining) return;
    if (p.total && dma_outside_stack_area(p.start_addr)) {
        const uint32_t length = capture_length(p.start_addr, p.total);
        dma_delivery_append(setloc_sector(), p.start_addr, length);
        dma_capture_record(p.start_addr, length);
    }
    finish();
}

extern "C" int dma_deliver_to_ram(uint32_t address, const void* buffer, uint32_t length, int32_t sector) {
    if ((address | length) & 3) return 0;
    if (!buffer && length) return 0;
    const uint32_t offset = dma_ram_offset(address);
    // Subtracting from the RAM size cannot overflow as offset + length could. With 4 bytes left, a
    // length of 8 is refused.
    if (offset >= mem_ram_size() || mem_ram_size() - offset < length) return 0;
    if (!length) return 1;
    // A delivery may arrive during another transfer, so its record is put back at the end.
    const dma_transfer saved = dma_st.current;
    dma_st.current = dma_transfer{offset, length / 4, saved.start_pc, DMA_CH_CDROM};
    ++dma_nesting;
    const bool capture = dma_outside_stack_area(offset);
    if (capture) dma_capture_dma(offset, length);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (uint32_t i = 0; i < length; i += 4) {
        // Guest words are little-endian: bytes 01 02 03 04 become 0x04030201 on any host.
        const uint32_t w = uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 |
                           uint32_t(bytes[i + 2]) << 16 | uint32_t(bytes[i + 3]) << 24;
        dma_st.current.addr = offset + i;
        mem_write32(offset + i, w);
    }
    dma_mark_dirty(offset, length);
    if (capture) {
        dma_delivery_append(sector, offset, length);
        dma_capture_record(offset, length);
    }
    --dma_nesting;
    dma_st.current = saved;
    return 1;
}
