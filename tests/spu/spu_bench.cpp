/*
 * Gives the SPU tests their sound data and a known starting point. Tests build ADPCM blocks, store
 * them in SPU RAM and program a voice to play them, while the fixture resets the clock, interrupts
 * and SPU before each test and removes the output hooks after it. A shared mask decides which
 * voices the C hook at the end reports as tracked.
 */
#include "spu_bench.h"

#include <cstdlib>

#include "core/time/vblank.h"
#include "guest_clock.h"

namespace spu_test {

uint32_t tracked_voices_mask = 0;

std::vector<uint8_t> block(int shift, int filter, uint8_t flags, const std::vector<int>& nibbles) {
    std::vector<uint8_t> b(16, 0);
    b[0] = static_cast<uint8_t>((filter & 0xF) << 4 | (shift & 0xF));
    b[1] = flags;
    int i = 0;
    for (int n : nibbles) {
        // The low half of a byte comes first: nibbles 1, 2 give 0x21. At most 28 fit in the 14
        // data bytes; fewer leave zeros.
        b[2 + i / 2] |= static_cast<uint8_t>((n & 0xF) << ((i & 1) * 4));
        ++i;
    }
    return b;
}

void store(uint32_t address, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) spu_ram()[(address + i) & SPU_RAM_MASK] = bytes[i];
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> blocks) {
    std::vector<uint8_t> out;
    for (const auto& b : blocks) out.insert(out.end(), b.begin(), b.end());
    return out;
}

void setup_voice(int n, uint32_t start, uint16_t pitch, uint16_t adsr_lo, uint16_t adsr_hi) {
    reg(voice_reg(n, SPU_VOICE_VOL_L), 0x3FFF);
    reg(voice_reg(n, SPU_VOICE_VOL_R), 0x3FFF);
    reg(voice_reg(n, SPU_VOICE_PITCH), pitch);
    // The register counts in units of 8 bytes, so start should be a multiple of 8: 0x1000 is
    // written as 0x200.
    reg(voice_reg(n, SPU_VOICE_START), static_cast<uint16_t>(start / 8));
    reg(voice_reg(n, SPU_VOICE_ADSR_LO), adsr_lo);
    reg(voice_reg(n, SPU_VOICE_ADSR_HI), adsr_hi);
}

void shadow(bool on) {
    unsetenv("PSX_AUDIO_SHADOW");
    spu_shadow_set_enabled(on);
}

void Spu::SetUp() {
    tracked_voices_mask = 0;
    shadow(false);
    vt_test::reset_guest_clock();
    vblank_reset();
    irq_reset_registers();
    spu_set_output_gate(nullptr);
    spu_set_output_tap(nullptr);
    spu_reset();
    audio_taps_reset();
    spu_sync();
}

void Spu::TearDown() {
    spu_set_output_gate(nullptr);
    spu_set_output_tap(nullptr);
}

}  // namespace spu_test

extern "C" int32_t vantorque_spu_voice_tracked(uint32_t voice, uint32_t start_address) {
    // The range check comes first and also keeps the shift within the mask's width.
    return voice < 24 && start_address != 0 && ((spu_test::tracked_voices_mask >> voice) & 1) ? 1 : 0;
}
