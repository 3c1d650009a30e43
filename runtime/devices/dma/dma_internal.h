// The DMA controller's one state record and the operations its files share.
#pragma once
#include <cstdint>

#include "devices/dma/dma.h"
#include "devices/dma/dma_ports.h"

struct dma_progress {
    uint8_t active;
    uint8_t started;
    uint32_t total;
    uint32_t remaining;
    uint32_t credit;
    uint32_t start_addr;   // RAM offset; channel 3 only
};

struct dma_completion_delay {
    uint8_t pending;
    uint32_t words;
    uint32_t cycles_left;
};

struct dma_transfer {
    uint32_t addr;
    uint32_t bcr;
    uint32_t start_pc;
    int32_t channel;       // -1 when no transfer runs
};

struct dma_delivery {
    uint32_t sector;
    uint32_t addr;
    uint32_t length;
};

enum { DMA_PROG_MDEC_IN, DMA_PROG_MDEC_OUT, DMA_PROG_CDROM, DMA_PROGRESS_RECORDS };
enum : uint32_t { DMA_DELIVERY_RING = 65536, DMA_STOP_RING = 8 };

struct dma_state_record {
    dma_channel ch[DMA_CHANNELS];
    uint32_t dpcr;
    uint32_t dicr;          // bit 31 never stored
    dma_progress prog[DMA_PROGRESS_RECORDS];
    gpu_dma_list list;
    dma_completion_delay delay[DMA_CHANNELS];
    uint32_t start_pc[DMA_CHANNELS];
    dma_transfer current;
    dma_list_stats stats;   // survives a reset
    uint32_t delivery_total;
    dma_delivery delivery[DMA_DELIVERY_RING];
    uint64_t trace_seq;
    dma_trace_entry trace[DMA_TRACE_RING];
    dma_run_totals run_totals;
    dma_run_record runs[DMA_RUN_RING];
};
extern dma_state_record dma_st;

// Installed ends (dma_ports.cpp).
extern dma_gpu_port dma_gpu;
extern dma_cdrom_port dma_cdrom;
extern dma_spu_port dma_spu;
extern dma_host_port dma_host;
int dma_gpu_engine_present();
uint32_t dma_gpu_cycles_left();
void dma_gpu_list_clear();
int dma_cdrom_fetch();
uint32_t dma_cycle_divisor();
void dma_event_tap(uint32_t kind, uint32_t device, uint32_t value);
void dma_fatal(const char* message);
void dma_capture_dma(uint32_t addr, uint32_t length);
void dma_capture_record(uint32_t addr, uint32_t length);
void dma_mark_dirty(uint32_t addr, uint32_t length);
void dma_delivery_append(int32_t sector, uint32_t addr, uint32_t length);

// The register trace (dma_trace.cpp): DICR and I_STAT as they were before the event.
void dma_trace_note(char kind, int channel, uint32_t value, uint32_t written, uint32_t mask,
                    uint32_t dicr_before, uint32_t istat_before);
void dma_trace_run(const dma_run_record& r);

// Registers, start, stop and completion (dma_regs.cpp).
uint32_t dma_dicr_value(uint32_t dicr);    // with the master flag in bit 31
void dma_start_channel(int n);
void dma_stop_channel(int n);
void dma_complete_channel(int n);
uint32_t dma_word_count(int n);
uint32_t dma_next_step_cycles(int exclude_list);

// Addresses.
uint32_t dma_ram_offset(uint32_t addr);    // the RAM rule
uint32_t dma_ram_next(uint32_t offset, uint32_t chcr);
uint32_t dma_gpu_offset(uint32_t addr);    // the GPU rule (mod memory window or RAM)
uint32_t dma_gpu_next(uint32_t offset, uint32_t chcr);
int dma_outside_stack_area(uint32_t offset);

inline bool dma_chcr_running(int n) { return dma_st.ch[n].chcr & DMA_CHCR_START; }
inline bool dma_enabled(int n) { return dma_st.dpcr & (8u << (4 * n)); }
inline uint32_t dma_sync_mode(int n) { return (dma_st.ch[n].chcr >> DMA_CHCR_SYNC_SHIFT) & 3; }
inline void dma_clear_progress(int rec) { dma_st.prog[rec] = dma_progress{}; }
inline void dma_clear_delay(int n) { dma_st.delay[n] = dma_completion_delay{}; }

// Channel work.
void dma_mdec_start(int n);
void dma_mdec_step(int n, uint32_t cycles);
void dma_gpu_start();
void dma_gpu_list_step(uint32_t cycles);
void dma_gpu_record_stop();
void dma_cdrom_start();
void dma_cdrom_step(uint32_t cycles);
void dma_spu_start();
void dma_pio_start();
void dma_otc_start();
