// The walker's module state shared by the walk and the prescan.
#pragma once
#include <stdint.h>

#include "gpu/transfer/gpu_dma.h"

struct GpuDmaModule {
    int32_t batch_switch = -1;   // -1 unread
    int32_t native_switch = -1;
    const GpuDmaTransfer* candidate = nullptr;
    uint64_t predicted_cycle = 0;
    uint32_t run_size = 0;
    uint32_t positions[GPU_DMA_MAX_POSITIONS] = {};
    int32_t position_count = 0;
    int32_t position_cursor = 0;
};
extern GpuDmaModule gpu_dma;
