// The voice engine: key on and key off, ADPCM block decoding with its loop flags,
// Gaussian interpolation, the pitch counter, ADSR envelopes, volume sweeps and noise.
#include <cstring>

#include "devices/spu/spu_diag.h"
#include "devices/spu/spu_internal.h"
#include "devices/spu/spu_voice_tables.h"

namespace {

// An end flag without a repeat flag: a voice whose bank can't supply the block decodes this one,
// and spu_voice_sample() ends the voice at the next block boundary.
const uint8_t silent_end_block[16] = {0, SPU_FLAG_END};

// The rate rule of envelope phases and sweeps: one counter tick of rate R, then a
// level step once the counter reaches bit 15. Returns the step (0: no step).
int32_t rate_tick(int32_t* counter, int rate, bool decreasing, bool exponential, int32_t level, bool release) {
    // The low two bits of the rate set the base step: 7 down to 4 when rising, -8 up to -5 when
    // falling.
    int32_t step = decreasing ? (rate & 3) - 8 : 7 - (rate & 3);
    int32_t inc = 0x8000;
    // Fast rates enlarge the step and slow ones shrink the counter increment. Rate 0 rises by 7 <<
    // 11 = 14336 on every tick; rate 48 adds 0x4000 per tick and so steps on every second one.
    if (rate < 44) step *= 1 << ((47 - rate) >> 2);
    else if (rate >= 48) inc = 0x8000 >> ((rate - 44) >> 2);
    if (exponential && decreasing) {
        // The fall is proportional to the level. The right shift rounds a negative product down,
        // so even level 1 gets a step of -1 and the curve does reach 0.
        step = (step * level) >> 15;
    } else if (exponential && (level & 0x7FFF) >= 0x6000) {
        // From 0x6000 up an exponential rise runs at a quarter of its speed, taken from the step,
        // from the increment, or half from each, depending on the rate.
        if (rate < 40) step >>= 2;
        else if (rate < 44) step >>= 1, inc >>= 1;
        else inc >>= 2;
    }
    const bool frozen = rate == 127 || (release && rate == 124);
    // Very slow rates, such as 108, shift the increment down to 0. Raising it to 1 keeps them
    // moving, one step per 0x8000 ticks, while the frozen rates stay still.
    if (inc == 0 && !frozen) inc = 1;
    *counter += inc;
    if (!(*counter & 0x8000)) return 0;
    *counter = 0;
    return step;
}

// Weighs the four samples ending at position, with bits 4-11 of the pitch counter as the phase.
// Negative indices reach into the previous block's last three samples: x(-1) is history[2] and
// x(-3) is history[0].
int16_t interpolate(const spu_voice& v) {
    const int i = (v.pitch_counter >> 4) & 0xFF;
    const int p = v.position;
    auto x = [&v](int m) -> int32_t { return m >= 0 ? v.samples[m] : v.history[3 + m]; };
    const int32_t s = spu_gauss_table[0xFF - i] * x(p - 3) + spu_gauss_table[0x1FF - i] * x(p - 2) +
                      spu_gauss_table[0x100 + i] * x(p - 1) + spu_gauss_table[i] * x(p);
    return static_cast<int16_t>(s >> 15);
}

bool voice_noise(int k) {
    if (k < SPU_GUEST_VOICES) return (spu_reg32(SPU_REG_NON_LO) >> k) & 1;
    return spu.extra_flags[k - SPU_GUEST_VOICES] & 1;
}

}  // namespace

void spu_voices_reset(void) {
    std::memset(spu.voice, 0, sizeof spu.voice);
    std::memset(spu.sweep, 0, sizeof spu.sweep);
    std::memset(spu.main_sweep, 0, sizeof spu.main_sweep);
}

extern "C" {

void spu_key_on(uint32_t bits) {
    spu_tracked_voices_refresh();
    bool sounding_tracked = false;
    // This must run before the keying loop, which rewrites tracked_mask: it asks whether a tracked
    // voice that is not being keyed now is still audible.
    for (int n = 0; n < SPU_GUEST_VOICES; ++n) {
        if (((spu.tracked_mask & ~bits) >> n) & 1 && spu.voice[n].env_level != 0) sounding_tracked = true;
    }
    for (int n = 0; n < SPU_GUEST_VOICES; ++n) {
        if (!((bits >> n) & 1)) continue;
        ++spu.key_on_count;
        spu.tracked_mask &= ~(1u << n);
        spu_voice& v = spu.voice[n];
        // The source chosen for the next key on is saved across the wipe below, which also puts
        // next_source back to its default, so a choice serves one key on.
        const uint32_t source = v.next_source;
        v = spu_voice{};
        v.source = source;
        v.loop_state = SPU_LOOP_KEYED;
        v.active = 1;
        // A position at the block's end makes the next spu_voice_sample() decode the first block
        // before it plays anything.
        v.position = SPU_BLOCK_SAMPLES;
        // The register counts units of 8 bytes, and clearing its low bit aligns the address to a
        // 16-byte block: 0x1235 gives 0x1234 * 8 = 0x91A0.
        v.address = (spu_voice_reg(n, SPU_VOICE_START) & 0xFFFEu) * 8u;
        v.loop_address = (spu_voice_reg(n, SPU_VOICE_REPEAT) & 0xFFFEu) * 8u;
        v.env_phase = SPU_PHASE_ATTACK;
        spu.endx &= ~(1u << n);
        if (v.source == 0 && vantorque_spu_voice_tracked(static_cast<uint32_t>(n), v.address)) spu.tracked_mask |= 1u << n;
        spu_event_record(SPU_EVENT_KEY_ON, n, v.address);
    }
    // The gain is set to its new target at once only if no other tracked voice is sounding;
    // otherwise it is left as it is here.
    if (!sounding_tracked) spu.tracked_gain = spu_tracked_target(spu.tracked_mask);
}

// The voice keeps playing from its present level. It becomes inactive in spu_voice_sample() once
// the release has brought the level to 0.
void spu_key_off(uint32_t bits) {
    for (int n = 0; n < SPU_GUEST_VOICES; ++n) {
        spu_voice& v = spu.voice[n];
        if (!((bits >> n) & 1) || !v.active) continue;
        spu_event_record(SPU_EVENT_KEY_OFF, n, v.address);
        v.env_phase = SPU_PHASE_RELEASE;
        v.env_counter = 0;
    }
}

void spu_voice_decode_block(int k) {
    spu_voice& v = spu.voice[k];
    uint32_t a = v.address & SPU_RAM_MASK;
    // A block that would run past the end of RAM is read from address 0 instead.
    if (a + 16 > SPU_RAM_SIZE) a = 0;
    const uint8_t* block = silent_end_block;
    if (v.source == 0) {
        spu_irq_check(a, 16);
        block = spu.ram + a;
    } else if (v.source < 32 && !spu.bank[v.source].empty() && spu.bank[v.source].size() >= 16 &&
               a <= spu.bank[v.source].size() - 16) {
        block = spu.bank[v.source].data() + a;
    }
    int shift = block[0] & 0xF;
    // At 12 the shift cancels the << 12 below, so the nibble counts at its own value: 0xF adds -1.
    if (shift > 12) shift = 12;
    int filter = block[0] >> 4;
    // The filter tables have five entries, so larger numbers fall back to filter 0.
    if (filter > 4) filter = 0;
    const int32_t pos = spu_adpcm_filter_pos[filter], neg = spu_adpcm_filter_neg[filter];
    // The last three samples must be saved before the loop overwrites them, because interpolation
    // at the start of the new block needs them.
    std::memcpy(v.history, v.samples + 25, sizeof v.history);
    for (int i = 0; i < SPU_BLOCK_SAMPLES; ++i) {
        // The low nibble of each byte comes first. The next line extends its sign, so 0x9 becomes
        // -7.
        const int nib = (block[2 + i / 2] >> ((i & 1) * 4)) & 0xF;
        const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(nib) << 28) >> 28;
        // newest and older carry over from block to block, so blocks must be decoded in playing
        // order. The + 32 rounds the division by 64.
        const int32_t s = ((n << 12) >> shift) + ((v.newest * pos + v.older * neg + 32) >> 6);
        const int16_t c = spu_clamp16(s);
        v.older = v.newest;
        v.newest = c;
        v.samples[i] = c;
    }
    const uint8_t flags = block[1];
    const uint8_t state_before = v.loop_state;
    if (v.loop_state == SPU_LOOP_KEYED) v.loop_state = SPU_LOOP_NORMAL;
    // The state from before this block decides: a pinned loop address is not replaced by a start
    // flag. For guest voices the new address is also mirrored into the repeat register, in units
    // of 8 bytes.
    if ((flags & SPU_FLAG_START) && state_before != SPU_LOOP_PINNED) {
        v.loop_address = a;
        if (k < SPU_GUEST_VOICES) spu.regs[k * 8 + (SPU_VOICE_REPEAT >> 1)] = static_cast<uint16_t>(a >> 3);
    }
    v.block_flags = flags;
    v.position = 0;
    v.address = (a + 16) & SPU_RAM_MASK;
    // The end bit is raised when the block is decoded, before its samples are played.
    if ((flags & SPU_FLAG_END) && k < SPU_GUEST_VOICES) spu.endx |= 1u << k;
}

void spu_envelope_step(int k) {
    spu_voice& v = spu.voice[k];
    const uint16_t lo = spu_voice_reg(k, SPU_VOICE_ADSR_LO), hi = spu_voice_reg(k, SPU_VOICE_ADSR_HI);
    // The attack ends on the step after the level has reached 0x7FFF.
    if (v.env_phase == SPU_PHASE_ATTACK && v.env_level == 0x7FFF) v.env_phase = SPU_PHASE_DECAY;
    int rate = 0;
    bool decreasing = true, exponential = false;
    switch (v.env_phase) {
    case SPU_PHASE_ATTACK:
        rate = (lo >> 8) & 0x7F, decreasing = false, exponential = lo & 0x8000;
        break;
    case SPU_PHASE_DECAY: rate = ((lo >> 4) & 0xF) * 4, exponential = true; break;
    case SPU_PHASE_SUSTAIN:
        rate = (hi >> 6) & 0x7F, decreasing = hi & 0x4000, exponential = hi & 0x8000;
        break;
    default: rate = (hi & 0x1F) * 4, exponential = hi & 0x20; break;
    }
    const int32_t step = rate_tick(&v.env_counter, rate, decreasing, exponential, v.env_level,
                                   v.env_phase == SPU_PHASE_RELEASE);
    if (step == 0) return;
    uint16_t level = static_cast<uint16_t>(v.env_level + step);
    // Bit 15 shows that the step left the range. Falling from 3 by 8 wraps to 0xFFFB and becomes
    // 0; rising from 0x7000 by 0x1800 gives 0x8800 and becomes 0x7FFF.
    if (level & 0x8000) {
        if (v.env_phase == SPU_PHASE_ATTACK) level = (v.env_level & 0x8000) ? level : 0x7FFF;
        else level = decreasing ? 0 : 0x7FFF;
    }
    v.env_level = level;
    // The low nibble sets the sustain level: 3 gives 0x2000. 15 gives 0x8000, above the highest
    // level, so the decay ends with its first step.
    if (v.env_phase == SPU_PHASE_DECAY && level < ((lo & 0xF) + 1) * 0x800) v.env_phase = SPU_PHASE_SUSTAIN;
}

void spu_sweep_step(spu_sweep* sweep, uint16_t reg) {
    if (!sweep || !(reg & 0x8000)) return;
    const bool negative = reg & 0x1000;
    // The sweep works on the magnitude and puts the sign back at the end. A level whose sign
    // disagrees with the register's sign bit is clamped to 0 and starts from there.
    int32_t m = negative ? -sweep->level : sweep->level;
    m = m < 0 ? 0 : m > 0x7FFF ? 0x7FFF : m;
    const int32_t step = rate_tick(&sweep->counter, reg & 0x7F, reg & 0x2000, reg & 0x4000, m, false);
    if (step == 0) return;
    m += step;
    m = m < 0 ? 0 : m > 0x7FFF ? 0x7FFF : m;
    sweep->level = static_cast<int16_t>(negative ? -m : m);
}

void spu_noise_step(uint16_t control) {
    spu.noise_timer -= 4 + ((control >> 8) & 3);
    if (spu.noise_timer >= 0) return;
    const int32_t period = 0x20000 >> ((control >> 10) & 0xF);
    spu.noise_timer += period;
    const uint16_t l = spu.noise_level;
    // The feedback bit is inverted, so a noise level of 0 shifts in a 1 and can't get stuck.
    const uint16_t bit = 1 ^ ((l >> 15) & 1) ^ ((l >> 12) & 1) ^ ((l >> 11) & 1) ^ ((l >> 10) & 1);
    spu.noise_level = static_cast<uint16_t>((l << 1) | bit);
    // The shortest period is 4 but up to 7 is taken off per call: from 0 the timer goes to -7,
    // then -3, and this second addition brings it to 1.
    if (spu.noise_timer < 0) spu.noise_timer += period;
}

int16_t spu_voice_sample(int k) {
    spu_voice& v = spu.voice[k];
    const uint32_t pitch = spu_voice_reg(k, SPU_VOICE_PITCH) & 0x3FFF;
    // An inactive guest voice with a non-zero pitch still walks through its blocks, so its end
    // bits and address checks go on. Inactive extra voices stop here.
    if (!v.active && (k >= SPU_GUEST_VOICES || (pitch == 0 && v.position < SPU_BLOCK_SAMPLES))) return 0;
    if (v.position >= SPU_BLOCK_SAMPLES) {
        if (v.block_flags & SPU_FLAG_END) {
            // The jump to the loop address happens with or without the repeat flag. Without it the
            // envelope is also forced to 0, which makes the voice inactive further down.
            v.address = v.loop_address & SPU_RAM_MASK;
            if (v.block_flags & SPU_FLAG_REPEAT) {
                if (v.active) spu_event_record(SPU_EVENT_REPEAT, k, v.loop_address);
            } else {
                if (v.active) spu_event_record(SPU_EVENT_END, k, v.address);
                v.env_phase = SPU_PHASE_RELEASE;
                v.env_level = 0;
                v.env_counter = 0;
            }
        }
        spu_voice_decode_block(k);
    }
    int32_t s = 0;
    if (v.active) s = voice_noise(k) ? static_cast<int16_t>(spu.noise_level) : interpolate(v);
    // The sample is scaled by the level from before this call's envelope step.
    const int16_t out = spu_clamp16((static_cast<int32_t>(v.env_level) * s) >> 15);
    if (v.active) {
        if (spu_capture_on()) spu_capture_voice_sample(k);
        spu_envelope_step(k);
    }
    if (v.env_phase == SPU_PHASE_RELEASE && v.env_level == 0) v.active = 0;
    v.pitch_counter += pitch;
    while (v.pitch_counter >= 0x1000) {
        v.pitch_counter -= 0x1000;
        // Leaving at the block's end keeps position from passing it; what remains in the counter
        // is carried into the next call, which decodes the next block first.
        if (++v.position >= SPU_BLOCK_SAMPLES) break;
    }
    return out;
}

// Source 0 means SPU RAM, so only banks 1-31 can be set. The data is copied and the caller keeps
// its buffer; null or empty data releases the bank's memory through the swap.
void spu_set_sample_bank(uint32_t n, const uint8_t* data, uint32_t size) {
    if (n < 1 || n > 31) return;
    if (!data || size == 0) std::vector<uint8_t>().swap(spu.bank[n]);
    else spu.bank[n].assign(data, data + size);
}

}  // extern "C"
