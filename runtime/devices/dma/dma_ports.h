/* The ends of the DMA channels that live in other devices, and the few outer services
 * the controller calls. Each device installs its table once at start-up; a missing
 * table or entry behaves as described next to it, so the controller runs without
 * the device (a GPU, CD-ROM or SPU that is not there yet, or a test stand-in). */
#ifndef MORVELANT_DEVICES_DMA_PORTS_H
#define MORVELANT_DEVICES_DMA_PORTS_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The GPU's linked-list walk record (44 bytes). The controller holds the one
 * instance, saves it and reads its counters; the GPU's DMA engine walks it. */
typedef struct gpu_dma_list {
    uint8_t active;
    uint8_t state;          /* 1 read the node header, 2 packet begins, 3 send payload */
    uint8_t send_payload;
    uint8_t aborted;
    uint32_t list_start;
    uint32_t current_node;
    uint32_t next_node;     /* header AND 0xFFFFFF */
    uint32_t node_words;    /* header >> 24 */
    uint32_t words_sent;
    uint32_t cycles_owed;
    uint32_t nodes_visited;
    uint32_t node_limit;
    uint32_t steps;
    uint32_t node_counter;  /* starts at 0xFFFFFFFF */
} gpu_dma_list;

/* The operations the controller hands the GPU engine with every list step; the
 * context argument is 0 and ignored. */
typedef struct dma_list_ops {
    uint32_t (*translate)(void* ctx, uint32_t addr);
    uint32_t (*read)(void* ctx, uint32_t addr);
    void (*header)(void* ctx, uint32_t node, uint32_t header);
    int (*packet)(void* ctx, uint32_t node, uint32_t words);   /* send-payload flag */
    void (*word)(void* ctx, uint32_t addr, uint32_t word);
    void (*done)(void* ctx, int aborted);
} dma_list_ops;

typedef void (*dma_burst_charge_fn)(uint32_t cycles, uint32_t remainder);

/* Channel 2. Without the list engine a list ends at once as an empty one; without
 * the port words sent to the GPU are dropped and GPUREAD gives 0. */
typedef struct dma_gpu_port {
    void (*dma_start)(gpu_dma_list* list, uint32_t start, uint32_t node_limit);
    void (*dma_advance)(gpu_dma_list* list, uint32_t cycles, const dma_list_ops* ops, void* ctx);
    uint32_t (*dma_cycles_left)(const gpu_dma_list* list);           /* absent: 1 */
    uint32_t (*dma_burst)(gpu_dma_list* list, dma_burst_charge_fn charge);  /* absent: 0 */
    void (*dma_burst_forget)(gpu_dma_list* list);
    void (*dma_reset)(gpu_dma_list* list);
    void (*dma_list_finish)(void);
    void (*dma_list_reset)(void);
    void (*coverage_frame_end)(uint32_t start);
    void (*set_packet_source)(uint32_t addr);
    void (*gp0_write_from_dma)(uint32_t word);
    uint32_t (*read_data)(void);
    void (*packet_cache_note_header)(uint32_t addr, uint32_t header);
    void (*packet_cache_check_payload)(uint32_t addr, uint32_t words);
    void (*note_packet)(uint32_t addr, uint32_t words);
    void (*set_packet_counter)(uint32_t value);
} dma_gpu_port;

/* Channel 3. Without it the CD-ROM never has data and no Setloc sector is known. */
typedef struct dma_cdrom_port {
    int (*dma_fetch)(void);
    uint32_t (*dma_read_word)(void);
    uint32_t (*dma_words_pending)(void);
    int32_t (*setloc_lba)(void);  /* the sector in the drive's buffer (-1: none) */
} dma_cdrom_port;

/* Channel 4. Without it words to the SPU are dropped and words from it read 0. */
typedef struct dma_spu_port {
    void (*dma_write_word)(uint32_t word);
    uint32_t (*dma_read_word)(void);
    void (*audio_trace_record)(uint32_t kind, uint32_t value, uint32_t limit);
} dma_spu_port;

/* Outer services: the guest frame number, code capture, page tracking, debug taps
 * and the fatal stop. Every entry is optional. Guest time, the catch-up and the
 * cycle divisor come from the scheduler itself. */
typedef struct dma_host_port {
    uint32_t (*guest_frame_number)(void);
    void (*mark_pages_dirty)(uint32_t addr, uint32_t length);
    void (*capture_dma)(uint32_t addr, uint32_t length);
    void (*capture_record)(uint32_t addr, uint32_t length, const uint8_t* host);
    void (*event_tap)(uint32_t kind, uint32_t device, uint32_t value);
    void (*display_push)(uint32_t kind, uint32_t a, uint32_t b);
    void (*count_unmapped)(int is_write);
    void (*fatal_halt)(const char* message);    /* absent: "FATAL: " line, run report, exit 1 */
} dma_host_port;

/* Copy the table; null removes it. */
void dma_install_gpu_port(const dma_gpu_port* port);
void dma_install_cdrom_port(const dma_cdrom_port* port);
void dma_install_spu_port(const dma_spu_port* port);
void dma_install_host_port(const dma_host_port* port);

#ifdef __cplusplus
}
#endif
#endif
