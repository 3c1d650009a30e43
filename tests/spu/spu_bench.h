// The machine the SPU tests run on: a reset SPU with clean interrupt lines, guest time
// moved by whole output frames, and small builders of ADPCM blocks.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/bus/irq.h"
#include "core/time/sched.h"
#include "devices/spu/spu.h"
#include "devices/spu/spu_diag.h"
#include "devices/spu/spu_internal.h"

namespace spu_test {

inline void reg(uint32_t address, uint16_t value) { spu_write(address, value); }
inline uint16_t rd(uint32_t address) { return spu_read(address); }
inline uint32_t voice_reg(int voice, uint32_t offset) { return SPU_REG_BASE + 16u * voice + offset; }

// Guest time passes by n output frames; the SPU catches up.
inline void frames(uint64_t n) {
    while (n) {
        const uint32_t step = n > 4096 ? 4096u : static_cast<uint32_t>(n);
        sched_add_cycles(step * SPU_FRAME_CYCLES);
        n -= step;
    }
    spu_sync();
}

// A 16-byte ADPCM block: shift and filter in byte 0, flags, then 28 nibbles (values
// -8..7, low nibble first); missing nibbles are 0.
std::vector<uint8_t> block(int shift, int filter, uint8_t flags, const std::vector<int>& nibbles);
// Stores blocks into sound RAM at a byte address, one after the other.
void store(uint32_t address, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> blocks);

// Voice n set up to play from byte address `start`: pitch, full fixed volume, ADSR.
void setup_voice(int n, uint32_t start, uint16_t pitch, uint16_t adsr_lo = 0x00FF, uint16_t adsr_hi = 0x0000);

// The game layer's answer for tracked voices, settable by the tests.
extern uint32_t tracked_voices_mask;

// The shadow mix on or off as the host's setting, with PSX_AUDIO_SHADOW unset.
void shadow(bool on);

class Spu : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace spu_test
