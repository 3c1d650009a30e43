// The machine the DMA and MDEC tests run on: clean RAM, interrupt lines, devices and
// guest time, stand-ins for the GPU, CD-ROM and SPU ends; time passes through the
// scheduler's catch-up, which steps the DMA.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "core/bus/irq.h"
#include "core/bus/mem.h"
#include "core/time/sched.h"
#include "devices/dma/dma.h"
#include "devices/dma/dma_ports.h"
#include "devices/mdec/mdec.h"

namespace bench {

struct Recorder {
    std::vector<std::pair<uint32_t, uint32_t>> gp0;   // (packet source, word)
    uint32_t packet_source = 0;
    uint32_t gpuread = 0;
    std::vector<uint32_t> spu_in;
    uint32_t spu_out = 0;
    std::deque<uint32_t> cd_fifo;
    int32_t setloc = -1;
    std::vector<std::pair<uint32_t, uint32_t>> captures;   // capture_dma (addr, length)
    std::vector<std::pair<uint32_t, uint32_t>> records;    // capture_record (addr, length)
    int fatal_calls = 0;
};
Recorder& rec();

void install_stand_ins(bool gpu_engine);

inline void write32(uint32_t off, uint32_t v) { mem_write32(off, v); }
inline uint32_t read32(uint32_t off) { return mem_read32(off); }

inline uint32_t chan_reg(int n, int reg) { return DMA_REG_BASE + 16u * n + 4u * reg; }
inline void program(int n, uint32_t madr, uint32_t bcr) {
    dma_write(chan_reg(n, 0), madr);
    dma_write(chan_reg(n, 1), bcr);
}
inline void start(int n, uint32_t chcr) { dma_write(chan_reg(n, 2), chcr); }
inline uint32_t madr(int n) { return dma_read(chan_reg(n, 0)); }
inline uint32_t chcr(int n) { return dma_read(chan_reg(n, 2)); }
inline bool busy(int n) { return chcr(n) & DMA_CHCR_START; }
inline bool irq3() { return irq_stat() & (1u << IRQ_DMA); }

// Guest time moves on by `cycles` and the devices are caught up, as before an I/O access.
void pass(uint32_t cycles);
// A start whose store returns at once: during a replay pass a list does not run to its
// end inside the start but moves with the ordinary steps.
void start_without_waiting(int n, uint32_t chcr);

class Machine : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace bench
