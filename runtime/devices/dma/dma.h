/* The DMA controller: seven channels between guest RAM and the devices, registers at
 * 0x1F801080-0x1F8010FF, IRQ 3 on completion, and section 12 of the save state. */
#ifndef MORVELANT_DEVICES_DMA_H
#define MORVELANT_DEVICES_DMA_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    DMA_CH_MDEC_IN = 0, DMA_CH_MDEC_OUT = 1, DMA_CH_GPU = 2, DMA_CH_CDROM = 3,
    DMA_CH_SPU = 4, DMA_CH_PIO = 5, DMA_CH_OTC = 6, DMA_CHANNELS = 7
};

#define DMA_REG_BASE 0x1F801080u
#define DMA_REG_DPCR 0x1F8010F0u
#define DMA_REG_DICR 0x1F8010F4u

#define DMA_CHCR_FROM_RAM 0x00000001u
#define DMA_CHCR_STEP_BACK 0x00000002u
#define DMA_CHCR_SYNC_SHIFT 9
#define DMA_CHCR_START 0x01000000u
#define DMA_CHCR_TRIGGER 0x10000000u

#define DMA_DPCR_RESET 0x07654321u
#define DMA_STATE_SIZE 253u
/* Longest transfer a start accepts, in words (a GPU list is exempt). */
#define DMA_MAX_WORDS 0x80000u
/* Nodes one GPU list transfer walks at most. */
#define DMA_LIST_NODE_LIMIT 0x40000u

typedef struct dma_channel {
    uint32_t madr;
    uint32_t bcr;
    uint32_t chcr;
} dma_channel;

/* Power-on state; also plugs the controller into the I/O routing and the scheduler. */
void dma_reset(void);

/* Register access with the word-aligned physical address. */
uint32_t dma_read(uint32_t addr);
void dma_write(uint32_t addr, uint32_t value);
void dma_write_masked(uint32_t addr, uint32_t value, uint32_t mask);

/* Guest time. */
void dma_advance(uint32_t cycles);
uint32_t dma_step_horizon(void);
uint32_t dma_list_burst_horizon(void);
uint32_t dma_next_event(uint32_t i_mask);
uint32_t dma_next_irq_event(uint32_t i_mask);
int dma_cdrom_active(void);
int dma_gpu_list_busy(void);

/* Disc data the host serves straight into guest RAM, as channel 3 would. */
int dma_deliver_to_ram(uint32_t address, const void* buffer, uint32_t length, int32_t sector);

/* Section 12 of the save state: exactly DMA_STATE_SIZE bytes. The check validates
 * without applying; the load applies nothing unless the whole section is valid. */
uint32_t dma_state_size(void);
void dma_save_state(uint8_t* buffer);
int dma_check_state(const uint8_t* buffer, uint32_t size);
int dma_load_state(const uint8_t* buffer, uint32_t size);

/* The transfer in flight, for the bus's DMA path and diagnostics: the guest address
 * of the current word, the channel's BCR and start PC, and the channel (-1 when no
 * transfer runs). Any pointer may be null. */
void dma_current_transfer(uint32_t* addr, uint32_t* bcr, uint32_t* start_pc, int32_t* channel);

/* Diagnostics. */
uint32_t dma_read_dicr(void);
uint32_t dma_read_dpcr(void);

typedef struct dma_debug_channel {
    uint32_t madr, bcr, chcr, busy, words, cycles;
} dma_debug_channel;
typedef struct dma_debug_state {
    uint32_t dpcr, dicr;
    dma_debug_channel ch[DMA_CHANNELS];
} dma_debug_state;
void dma_debug_snapshot(dma_debug_state* out);

typedef struct dma_list_stop {
    uint32_t store_pc, chcr, nodes, steps, cycles, polls;
} dma_list_stop;
typedef struct dma_list_stats {
    uint64_t started, restarted, finished, stopped;
    uint32_t last_nodes, max_nodes, last_steps, max_steps;
    uint64_t last_cycles, max_cycles;
    uint64_t chcr2_reads, chcr2_reads_active;
    uint32_t list_polls;
    uint64_t list_start_cycle;
    uint32_t stop_count;
    dma_list_stop stops[8];
    uint32_t list_active;
    uint32_t start_pc;
} dma_list_stats;
void dma_gpu_list_stats(dma_list_stats* out);

/* The register trace: starts ('S'), completions ('C') and DICR writes ('W'). */
#define DMA_TRACE_RING 16384u
typedef struct dma_trace_entry {
    uint64_t sequence;
    uint32_t frame;
    uint32_t kind;
    int32_t channel;        /* -1 for 'W' */
    uint32_t value;         /* the word count for 'S' */
    uint32_t reg;           /* 0x1F8010F4 for 'W' */
    uint32_t written, mask; /* 'W' only */
    uint32_t madr, bcr, chcr, dpcr;
    uint32_t dicr_before, dicr_after;
    uint32_t istat_before, istat_after;
    uint32_t func, store_pc;
} dma_trace_entry;
/* Points at the ring (written at sequence AND 0x3FFF); returns the sequence. */
uint64_t dma_trace_ring(const dma_trace_entry** out);
void dma_trace_clear(void);

/* The synchronous GPU list runs: totals and a ring of the last 4096. */
#define DMA_RUN_RING 4096u
typedef struct dma_run_record {
    uint64_t run;
    uint64_t start_cycle;
    uint32_t cycles, steps, loops, host_us, frame, store_pc, madr2;
    uint8_t in_handler, still_active;
    uint8_t reserved[2];
} dma_run_record;
typedef struct dma_run_totals {
    uint64_t runs, cycles, host_us, steps, loops;
    uint64_t burst_runs, burst_steps;
    uint64_t irq_runs, irq_cycles, irq_host_us;
} dma_run_totals;
void dma_trace_counters(dma_run_totals* out, const dma_run_record** ring);

/* The disc-to-RAM delivery ring: 65536 entries, the oldest overwritten. */
uint32_t dma_delivery_count(void);
/* Gives sector -1 for an index not yet written or older than the last 65536. */
void dma_delivery_entry(uint32_t index, int32_t* sector, uint32_t* address, uint32_t* length);

#ifdef __cplusplus
}
#endif
#endif
