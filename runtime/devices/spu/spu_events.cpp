// The SPU voice event ring (key on, key off, block ends, interrupts) and the SPU's
// read-only snapshots for the debug server.
#include <cstring>

#include "devices/spu/spu_diag.h"
#include "devices/spu/spu_internal.h"
#include "devices/spu/spu_ring.h"

namespace {

// Records voice events in a fixed ring and copies live SPU state into plain records for a
// debugger. spu_event_record overwrites the oldest slot once the ring is full, and readers find
// the newest entries from the running total. The snapshot functions only read the global spu state
// and the CD ring's counters, and each clears its destination before filling it.
struct EventRing {
    spu_event ring[SPU_EVENT_ENTRIES];
    uint32_t index;
    uint64_t total;
};
EventRing ev;

// Sets bit k when test(k) holds, for the guest voices only; voices 1 and 3 alone give 0xA.
uint32_t voice_mask(bool (*test)(int)) {
    uint32_t m = 0;
    for (int k = 0; k < SPU_GUEST_VOICES; ++k) m |= test(k) ? 1u << k : 0;
    return m;
}

}  // namespace

extern "C" {

void spu_event_record(uint8_t kind, int32_t voice, uint32_t value) {
    // The mask replaces a modulo, which works because the ring's size is a power of two; event
    // 0x100000 lands in slot 0 again.
    spu_event& e = ev.ring[ev.index & (SPU_EVENT_ENTRIES - 1)];
    // Clearing the slot first keeps an interrupt event, which has no voice registers, from showing
    // those of the event it overwrites.
    e = spu_event{};
    e.sequence = ev.total;
    e.frame = spu_frame_number();
    e.kind = kind;
    // The voice is cut to a byte, so -1 is stored as 255.
    e.voice = static_cast<uint8_t>(voice);
    e.value = value;
    // The range test keeps a number that is no voice from indexing the registers. The volumes are
    // stored as raw register values, not as current sweep levels.
    if (kind != SPU_EVENT_IRQ && voice >= 0 && voice < SPU_VOICE_SLOTS) {
        e.pitch = spu_voice_reg(voice, SPU_VOICE_PITCH);
        e.adsr_lo = spu_voice_reg(voice, SPU_VOICE_ADSR_LO);
        e.adsr_hi = spu_voice_reg(voice, SPU_VOICE_ADSR_HI);
        e.volume_left = spu_voice_reg(voice, SPU_VOICE_VOL_L);
        e.volume_right = spu_voice_reg(voice, SPU_VOICE_VOL_R);
    }
    ++ev.index;
    ++ev.total;
}

uint32_t spu_event_ring_read(spu_event* destination, uint32_t n) {
    // The u32 write index is the total modulo 2^32, a multiple of the ring's size.
    return spu_ring_read_newest(destination, n, ev.ring, SPU_EVENT_ENTRIES, ev.total);
}

uint64_t spu_event_count(void) { return ev.total; }

// Readers take only the entries written since (each written whole): the ring's pages are
// never cleared, so a reset does not touch its megabytes.
void spu_event_ring_clear(void) {
    // Both restart together, because reading takes the index to be the total modulo 2^32. Sequence
    // numbers start again at 0 too.
    ev.index = 0;
    ev.total = 0;
}

void spu_debug_snapshot(spu_debug_info* d) {
    if (!d) return;
    std::memset(d, 0, sizeof *d);
    d->control = spu_reg(SPU_REG_CONTROL);
    d->main_volume_left = spu_reg(SPU_REG_MAIN_VOL_L);
    d->main_volume_right = spu_reg(SPU_REG_MAIN_VOL_R);
    // Keeps the 24 guest voices' bits.
    d->kon = spu.kon & 0xFFFFFFu;
    d->koff = spu.koff & 0xFFFFFFu;
    d->pmon = spu_reg32(SPU_REG_PMON_LO);
    d->non = spu_reg32(SPU_REG_NON_LO);
    d->eon = spu_reg32(SPU_REG_EON_LO);
    d->endx = spu.endx;
    d->active_mask = voice_mask([](int k) { return spu.voice[k].active != 0; });
    d->irq_flag = spu.irq_flag;
    d->reverb_enable = (d->control & SPU_CNT_REVERB_WRITES) ? 1 : 0;
    // Address registers count in units of 8 bytes: 0x200 means byte address 0x1000.
    d->irq_address = static_cast<uint32_t>(spu_reg(SPU_REG_IRQ_ADDR)) * 8u;
    d->reverb_base = static_cast<uint32_t>(spu_reg(SPU_REG_MBASE)) * 8u;
    d->reverb_current = spu.reverb_addr;
    d->capture_position = spu.capture_pos;
    d->noise_level = spu.noise_level;
    // Bit 15 of a volume register selects sweep mode, so the mask shows which voices' left volume
    // comes from a sweep level.
    d->sweep_left_mask = voice_mask([](int k) { return (spu_voice_reg(k, SPU_VOICE_VOL_L) & 0x8000) != 0; });
    d->sweep_right_mask = voice_mask([](int k) { return (spu_voice_reg(k, SPU_VOICE_VOL_R) & 0x8000) != 0; });
    // Bit 0 is the left side, bit 1 the right.
    d->main_sweep_bits = (spu_reg(SPU_REG_MAIN_VOL_L) >> 15) | ((spu_reg(SPU_REG_MAIN_VOL_R) >> 15) << 1);
}

void spu_mix_stats(spu_mix_info* d) {
    if (!d) return;
    std::memset(d, 0, sizeof *d);
    d->control = spu_reg(SPU_REG_CONTROL);
    d->active_mask = voice_mask([](int k) { return spu.voice[k].active != 0; });
    // The volume in effect, not the register: the sweep level in sweep mode, else twice the value.
    // Halving brings a fixed 0x3FFF back to 0x3FFF.
    d->main_volume_left = static_cast<int16_t>(spu_volume(spu_reg(SPU_REG_MAIN_VOL_L), spu.main_sweep[0]) >> 1);
    d->main_volume_right = static_cast<int16_t>(spu_volume(spu_reg(SPU_REG_MAIN_VOL_R), spu.main_sweep[1]) >> 1);
    d->cd_volume_left = spu_reg(SPU_REG_CD_VOL_L);
    d->cd_volume_right = spu_reg(SPU_REG_CD_VOL_R);
    d->key_on_count = spu.key_on_count;
    d->frames_mixed = spu.frames_mixed;
    d->non_silent_frames = spu.non_silent;
    d->last_peak = spu.last_peak;
    d->highest_peak = spu.highest_peak;
    spu_cd_ring_stats(&d->cd_queued, &d->cd_pushed, &d->cd_dropped, &d->cd_underruns);
}

void spu_voice_info(uint32_t voice, spu_voice_view* d) {
    if (!d) return;
    std::memset(d, 0, sizeof *d);
    // Voices from 24 up give an all-zero view; their registers are not in the mirror, where voice
    // * 8 would reach other registers.
    if (voice >= SPU_GUEST_VOICES) return;
    const spu_voice& v = spu.voice[voice];
    d->active = static_cast<uint32_t>(v.active);
    // Copies words 0 to 5 and then word 7; the envelope level below comes from the voice state
    // instead of a register.
    for (int i = 0; i < 6; ++i) d->regs[i] = spu.regs[voice * 8 + i];
    d->repeat = spu.regs[voice * 8 + 7];
    d->address = v.address;
    d->loop_address = v.loop_address;
    d->block_flags = v.block_flags;
    d->position = static_cast<uint8_t>(v.position);
    d->pitch_counter = static_cast<uint16_t>(v.pitch_counter);
    d->envelope_level = v.env_level;
    d->envelope_phase = v.env_phase;
    d->volume_left = spu_volume(spu.regs[voice * 8], spu.sweep[voice][0]);
    d->volume_right = spu_volume(spu.regs[voice * 8 + 1], spu.sweep[voice][1]);
}

}  // extern "C"
