/* The GPU side of DMA channel 2's linked lists: a node-by-node walker costing one
 * cycle per header and per word, a batch path that feeds the rest of a GP0 command at
 * once, and a native-list path that pre-scans a whole list so the scheduler can jump
 * over it. The controller owns the walk record and hands every step its operations. */
#ifndef MORVELANT_GPU_DMA_H
#define MORVELANT_GPU_DMA_H
#include <stdint.h>

#include "devices/dma/dma_ports.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef gpu_dma_list GpuDmaTransfer;
typedef dma_list_ops GpuListOps;

#define GPU_DMA_LIST_END 0x00FFFFFFu
#define GPU_DMA_NODE_LIMIT 0x40000u
#define GPU_DMA_MAX_POSITIONS 64

void gpu_dma_start_list(GpuDmaTransfer* t, uint32_t start, uint32_t node_limit);
void gpu_dma_advance(GpuDmaTransfer* t, uint32_t cycles, const GpuListOps* ops, void* ctx);
uint32_t gpu_dma_cycles_left(const GpuDmaTransfer* t);
/* Jumps the whole list when it can; returns the words it announced (0: no jump). */
typedef void (*gpu_dma_jump_fn)(uint32_t cycles, uint32_t remainder);
uint32_t gpu_dma_native_list_run(GpuDmaTransfer* t, gpu_dma_jump_fn jump);
/* Words (headers included) of the list from its start, 0 when it cannot be jumped. */
uint32_t gpu_dma_prescan_list(const GpuDmaTransfer* t, uint64_t budget);
void gpu_dma_reset(GpuDmaTransfer* t);
void gpu_dma_drop_candidate(const GpuDmaTransfer* t);

int gpu_dma_batch_allowed(void);
int gpu_dma_is_batch_candidate(const GpuDmaTransfer* t);
/* n words at a (translated) address in main RAM or the mod memory window, or null. */
const uint32_t* gpu_dma_host_words(uint32_t address, uint32_t n);
/* The recorded end positions of fills and settings of the last prescan. */
int gpu_dma_positions(const uint32_t** out);
/* Re-reads PSX_GPU_DMA_BATCH and PSX_GPU_DMA_NATIVE_LIST at the next start. */
void gpu_dma_reread_switches(void);

/* The channel-2 end the controller installs (dma_install_gpu_port). */
const dma_gpu_port* gpu_dma_port(void);

#ifdef __cplusplus
}
#endif
#endif
