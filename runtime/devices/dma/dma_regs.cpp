// DMA register file: MADR/BCR/CHCR per channel, DPCR, DICR and its interrupt, and the
// start, stop and completion of a channel.
#include <cstdio>

#include "core/bus/io.h"
#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/cpu/cpu_state.h"
#include "core/time/sched.h"
#include "devices/dma/dma_internal.h"
#include "devices/mdec/mdec.h"

// Turns register reads and writes into changes of the shared dma_st and into starts, stops and
// completions of channels. A write goes through dma_write_masked, and one that touches the start
// bit of a CHCR carries on into dma_start_channel or dma_stop_channel. A start hands over to the
// routine for its channel. The end comes through dma_complete_channel, which sets the DICR flag
// and may raise the interrupt; dma_advance calls it when a completion delay runs out. dma_reset
// also registers the bus and scheduler hooks, so it has to run before either can reach this code.
dma_state_record dma_st;

namespace {

// The flag bits 24-30 are left out because a write can clear them but not set them, and bit 31
// because it is worked out on each read.
constexpr uint32_t DICR_STORED = 0x00FF807Fu;   // bits 0-6, 15, 16-23
constexpr uint32_t DICR_FLAGS = 0x7F000000u;
constexpr uint32_t DICR_FORCE = 1u << 15;
constexpr uint32_t DICR_MASTER_ENABLE = 1u << 23;

// Force alone is enough; otherwise the master enable and at least one flag are needed. So
// 0x04800000 gives true, while 0x04000000, a flag without the master enable, gives false.
bool master_flag(uint32_t dicr) {
    return (dicr & DICR_FORCE) || ((dicr & DICR_MASTER_ENABLE) && (dicr & DICR_FLAGS));
}

// Bits outside the mask keep their old value: old 0x11223344, value 0xAABBCCDD and mask 0x0000FFFF
// give 0x1122CCDD.
uint32_t merge(uint32_t old, uint32_t value, uint32_t mask) { return (value & mask) | (old & ~mask); }

void write_dicr(uint32_t value, uint32_t mask) {
    const uint32_t old = dma_st.dicr;
    const uint32_t istat = irq_stat();
    const uint32_t w = mask & DICR_STORED;
    // Writing 1 to a flag clears it and writing 0 leaves it. With old 0x04840000, a full write of
    // 0x04840000 leaves 0x00840000: the enables stay and the flag of channel 2 goes.
    dma_st.dicr = ((value & w) | (old & ~w)) & ~(value & mask & DICR_FLAGS);
    // The interrupt belongs to the change of the master flag from 0 to 1. A write that leaves it
    // set raises nothing new.
    if (!master_flag(old) && master_flag(dma_st.dicr))
        irq_raise(IRQ_DMA, int32_t((dma_st.dicr >> 24) & 0x7F));
    dma_trace_note('W', -1, 0, value, mask, dma_dicr_value(old), istat);
}

void write_chcr(int n, uint32_t value, uint32_t mask) {
    dma_st.ch[n].chcr = merge(dma_st.ch[n].chcr, value, mask);
    // A narrow write that does not cover the start bit only stores its bits; without this test it
    // would start a running channel again.
    if (!(mask & DMA_CHCR_START)) return;
    if (!dma_chcr_running(n)) dma_stop_channel(n);
    else dma_start_channel(n);
}

void count_unmapped(int is_write) {
    if (dma_host.count_unmapped) dma_host.count_unmapped(is_write);
}

uint32_t sched_next_event(uint32_t i_mask) {
    // Asked for every event, the scheduler gets the bound of the next transfer step;
    // asked with an interrupt mask, the next completion that mask lets through.
    return i_mask == 0xFFFFFFFFu ? dma_step_horizon() : dma_next_event(i_mask);
}

void register_device() {
    io_device_ops io{};
    io.read = dma_read;
    io.write = dma_write;
    io.write_masked = dma_write_masked;
    io_register_device(IO_DEV_DMA, &io);
    sched_device_ops ops{};
    ops.next_event = sched_next_event;
    ops.advance = dma_advance;
    sched_register_device(SCHED_DEV_DMA, &ops);
}

}  // namespace

uint32_t dma_dicr_value(uint32_t dicr) { return dicr | (master_flag(dicr) ? 0x80000000u : 0); }

// A block size of 0 means 0x10000 words, except on the CD-ROM channel, where it means whatever the
// drive has pending. Sync mode 1 multiplies by the block count, with 0 taken as 1: BCR 0x00040020
// gives 32 * 4 = 128 words. The largest product, 0x10000 * 0xFFFF, still fits 32 bits.
uint32_t dma_word_count(int n) {
    const uint32_t bs = dma_st.ch[n].bcr & 0xFFFF, ba = dma_st.ch[n].bcr >> 16;
    if (n == DMA_CH_CDROM && bs == 0)
        return dma_cdrom.dma_words_pending ? dma_cdrom.dma_words_pending() : 0;
    uint32_t words = bs ? bs : 0x10000u;
    if (dma_sync_mode(n) == 1) words *= ba ? ba : 1;
    return words;
}

void dma_start_channel(int n) {
    dma_channel& c = dma_st.ch[n];
    if (!dma_chcr_running(n) || !dma_enabled(n)) return;
    c.chcr &= ~DMA_CHCR_TRIGGER;
    const uint32_t words = dma_word_count(n);
    // Noted before the length check, so a refused transfer still shows up in the trace.
    dma_trace_note('S', n, words, 0, 0, dma_dicr_value(dma_st.dicr), irq_stat());
    dma_event_tap(5, uint32_t(n), c.chcr);
    dma_event_tap(9, uint32_t(n + 1), words);
    // A linked list takes its length from the node headers, so the count from BCR says nothing
    // about it and the limit does not apply.
    const bool gpu_list = n == DMA_CH_GPU && dma_sync_mode(n) == 2;
    if (!gpu_list && words > DMA_MAX_WORDS) {
        char msg[160];
        std::snprintf(msg, sizeof msg,
                      "DMA ch%d insane transfer length 0x%X words (MADR=0x%08X BCR=0x%08X CHCR=0x%08X)",
                      n, words, c.madr, c.bcr, c.chcr);
        dma_fatal(msg);
        // Keeps the transfer from starting if dma_fatal comes back.
        return;
    }
    dma_st.start_pc[n] = last_store_pc;
    // A copy of the registers as they stood at the start, for dma_current_transfer; the transfer
    // routine may change the live ones.
    dma_st.current = dma_transfer{c.madr, c.bcr, last_store_pc, n};
    ++dma_nesting;
    switch (n) {
    case DMA_CH_MDEC_IN:
    case DMA_CH_MDEC_OUT: dma_mdec_start(n); break;
    case DMA_CH_GPU: dma_gpu_start(); break;
    case DMA_CH_CDROM: dma_cdrom_start(); break;
    case DMA_CH_SPU: dma_spu_start(); break;
    case DMA_CH_PIO: dma_pio_start(); break;
    default: dma_otc_start(); break;
    }
    --dma_nesting;
    dma_st.current.channel = -1;
}

// Drops the work in progress and any pending completion without setting a DICR flag or raising an
// interrupt. The MDEC channels use their own number as the progress index, the CD-ROM has a
// separate one.
void dma_stop_channel(int n) {
    if (n == DMA_CH_MDEC_IN || n == DMA_CH_MDEC_OUT) dma_clear_progress(n);
    else if (n == DMA_CH_CDROM) dma_clear_progress(DMA_PROG_CDROM);
    else if (n == DMA_CH_GPU && dma_st.list.active) dma_gpu_record_stop();
    dma_clear_delay(n);
}

void dma_complete_channel(int n) {
    dma_channel& c = dma_st.ch[n];
    const uint32_t dicr_before = dma_dicr_value(dma_st.dicr), istat_before = irq_stat();
    // Clears bits 24 and 28 and keeps the rest of CHCR.
    c.chcr &= 0xEEFFFFFFu;
    const uint32_t enable = 1u << (16 + n);
    // The flag is recorded only when both the channel's enable and the master enable are set.
    // Channel 2 tests bit 18 and sets bit 26. If another flag already holds the master flag up,
    // the new one is stored but no further interrupt is raised.
    if ((dma_st.dicr & enable) && (dma_st.dicr & DICR_MASTER_ENABLE)) {
        const bool before = master_flag(dma_st.dicr);
        dma_st.dicr |= 1u << (24 + n);
        if (!before && master_flag(dma_st.dicr))
            irq_raise(IRQ_DMA, int32_t((dma_st.dicr >> 24) & 0x7F));
    }
    dma_trace_note('C', n, 0, 0, 0, dicr_before, istat_before);
    dma_event_tap(6, uint32_t(n), c.chcr);
    dma_event_tap(10, uint32_t(n + 1), c.chcr);
}

extern "C" {

void dma_reset(void) {
    for (dma_channel& c : dma_st.ch) c = dma_channel{};
    dma_st.dpcr = DMA_DPCR_RESET;
    dma_st.dicr = 0;
    for (int i = 0; i < DMA_PROGRESS_RECORDS; ++i) dma_clear_progress(i);
    dma_gpu_list_clear();
    for (int n = 0; n < DMA_CHANNELS; ++n) dma_clear_delay(n);
    dma_st.current = dma_transfer{0, 0, 0, -1};
    dma_trace_clear();
    register_device();
}

uint32_t dma_read(uint32_t addr) {
    // Drops the byte offset and the bits above the register window. An address ending in 0xA8
    // gives 0x28, which is channel 2 and its CHCR.
    const uint32_t off = addr & 0x7Cu;
    if (off < 0x70) {
        const int n = int(off >> 4);
        switch (off & 0xC) {
        case 0: return dma_st.ch[n].madr;
        case 4: return dma_st.ch[n].bcr;
        case 8:
            if (n == DMA_CH_GPU) {
                // Reading this register changes the statistics, so a debug view should use
                // dma_debug_snapshot, which counts nothing.
                ++dma_st.stats.chcr2_reads;
                if (dma_st.list.active) {
                    ++dma_st.stats.chcr2_reads_active;
                    ++dma_st.stats.list_polls;
                }
            }
            return dma_st.ch[n].chcr;
        default: return 0;
        }
    }
    if (off == 0x70) return dma_st.dpcr;
    if (off == 0x74) return dma_dicr_value(dma_st.dicr);
    count_unmapped(0);
    return 0;
}

void dma_write(uint32_t addr, uint32_t value) { dma_write_masked(addr, value, 0xFFFFFFFFu); }

void dma_write_masked(uint32_t addr, uint32_t value, uint32_t mask) {
    const uint32_t off = addr & 0x7Cu;
    if (off < 0x70) {
        const int n = int(off >> 4);
        switch (off & 0xC) {
        case 0: dma_st.ch[n].madr = merge(dma_st.ch[n].madr, value, mask); break;
        case 4: dma_st.ch[n].bcr = merge(dma_st.ch[n].bcr, value, mask); break;
        case 8: write_chcr(n, value, mask); break;
        default: break;
        }
        return;
    }
    if (off == 0x70) dma_st.dpcr = merge(dma_st.dpcr, value, mask);
    else if (off == 0x74) write_dicr(value, mask);
    else count_unmapped(1);
}

uint32_t dma_read_dicr(void) { return dma_dicr_value(dma_st.dicr); }
uint32_t dma_read_dpcr(void) { return dma_st.dpcr; }

int dma_cdrom_active(void) {
    return dma_st.prog[DMA_PROG_CDROM].active && dma_chcr_running(DMA_CH_CDROM) &&
           dma_enabled(DMA_CH_CDROM) && !(dma_st.ch[DMA_CH_CDROM].chcr & DMA_CHCR_FROM_RAM);
}

int dma_gpu_list_busy(void) { return dma_st.list.active; }

// Any pointer may be null. Between transfers the channel is -1 while the other fields can still
// hold values of the last transfer, so check the channel first.
void dma_current_transfer(uint32_t* addr, uint32_t* bcr, uint32_t* start_pc, int32_t* channel) {
    const dma_transfer& t = dma_st.current;
    if (addr) *addr = t.addr;
    if (bcr) *bcr = t.bcr;
    if (start_pc) *start_pc = t.start_pc;
    if (channel) *channel = t.channel;
}

void dma_debug_snapshot(dma_debug_state* out) {
    out->dpcr = dma_st.dpcr;
    out->dicr = dma_dicr_value(dma_st.dicr);
    for (int n = 0; n < DMA_CHANNELS; ++n) {
        dma_debug_channel& d = out->ch[n];
        const dma_completion_delay& delay = dma_st.delay[n];
        d.madr = dma_st.ch[n].madr;
        d.bcr = dma_st.ch[n].bcr;
        d.chcr = dma_st.ch[n].chcr;
        // The delay supplies the defaults; a running list or progress record replaces them below.
        // The meaning of cycles changes with the source: cycles left for a delay, cycles owed for
        // a list, credit for a progress record.
        d.busy = delay.pending;
        d.words = delay.words;
        d.cycles = delay.cycles_left;
        const int rec = n == DMA_CH_CDROM ? DMA_PROG_CDROM : n;
        if (n == DMA_CH_GPU) {
            d.busy = dma_st.list.active || delay.pending;
            if (dma_st.list.active) {
                d.words = dma_st.list.node_words - dma_st.list.words_sent;
                d.cycles = dma_st.list.cycles_owed;
            }
        } else if (n <= DMA_CH_CDROM) {
            const dma_progress& p = dma_st.prog[rec];
            d.busy = p.active || delay.pending;
            if (p.active) {
                d.words = p.remaining;
                d.cycles = p.credit;
            }
        }
    }
}

void dma_gpu_list_stats(dma_list_stats* out) {
    *out = dma_st.stats;
    // The counters come from the stored statistics, but these two are filled from the live state
    // at the time of the call.
    out->list_active = dma_st.list.active;
    out->start_pc = dma_st.start_pc[DMA_CH_GPU];
}

}  // extern "C"
