// The frame mix: voices, CD input, capture buffers, noise clock, half-rate reverb and
// main volume, one 44,100 Hz frame per 768 guest cycles; and the lazy catch-up that
// mixes every whole frame since the last one into the output FIFO.
#include <algorithm>
#include <cstdlib>

#include "core/time/sched.h"
#include "devices/spu/spu_diag.h"
#include "devices/spu/spu_internal.h"

namespace {

// Turns elapsed guest time into stereo frames. spu_sync works out how many whole frames are due
// and passes them to spu_mix in blocks; spu_mix picks mix_quiet or mix_full once for the whole
// call. Each enabled frame ends in finish_frame, which adds CD input and reverb and applies the
// main volume. Sweeps, noise, reverb phase and capture position carry over in the global spu
// state, so frames must be mixed once each and in order.
const int16_t silence[SPU_MIX_BLOCK * 2] = {};

// The sums are 32 bits wide so that many voices can add up past the 16-bit range; clamping waits
// until the end of the frame.
struct FrameInput {
    int32_t dry[2];
    int32_t reverb[2];
    int16_t voice1, voice3;
};

void tap_silence(int32_t count, int32_t piece) {
    for (int32_t done = 0; done < count; done += piece) audio_tap_update(AUDIO_TAP_DRY, silence, std::min(piece, count - done));
}

// The interrupt check runs before the bytes change; the sample is stored low byte first.
void capture_write(uint32_t address, int16_t value) {
    spu_irq_check(address, 2);
    spu.ram[address] = static_cast<uint8_t>(value);
    spu.ram[address + 1] = static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8);
}

// CD input, capture writes, noise clock and reverb of one frame; then the output.
void finish_frame(uint16_t cnt, FrameInput& in, const int16_t main[2], int16_t* out, uint32_t& call_peak) {
    int16_t cd[2] = {0, 0};
    // A frame is taken even with CD input disabled, so the ring keeps draining at the playback
    // rate.
    spu_cd_ring_take(&cd[0], &cd[1], cnt & SPU_CNT_CD_ENABLE);
    if (cnt & SPU_CNT_CD_ENABLE) {
        for (int s = 0; s < 2; ++s) {
            // The volume is a signed fraction of 0x8000: 0x4000 times a sample of 1000 gives 500,
            // and a negative volume inverts the sample.
            const int32_t v = (static_cast<int16_t>(spu_reg(SPU_REG_CD_VOL_L + 2 * s)) * cd[s]) >> 15;
            in.dry[s] += v;
            if (cnt & SPU_CNT_CD_REVERB) in.reverb[s] += v;
        }
    }
    // Four buffers of 0x400 bytes share one position. They receive the CD samples before their
    // volume and voices 1 and 3 before theirs; the position wraps from 0x3FE to 0.
    const uint32_t p = spu.capture_pos;
    capture_write(p, cd[0]);
    capture_write(p + 0x400, cd[1]);
    capture_write(p + 0x800, in.voice1);
    capture_write(p + 0xC00, in.voice3);
    spu.capture_pos = (p + 2) & 0x3FF;
    spu_noise_step(cnt);

    int32_t rev[2];
    // Reverb runs on every second frame. Phase 0 stores its input and repeats the last result;
    // phase 1 averages both inputs, steps the reverb and outputs the midpoint of the old and new
    // results. Going from 100 to 200, the frames give 150 and then 200.
    if (spu.reverb_phase == 0) {
        spu.reverb_pending[0] = in.reverb[0];
        spu.reverb_pending[1] = in.reverb[1];
        rev[0] = spu.reverb_out[0];
        rev[1] = spu.reverb_out[1];
        spu.reverb_phase = 1;
    } else {
        int32_t fresh[2];
        spu_reverb_step(spu_clamp16((spu.reverb_pending[0] + in.reverb[0]) >> 1),
                        spu_clamp16((spu.reverb_pending[1] + in.reverb[1]) >> 1), cnt & SPU_CNT_REVERB_WRITES, fresh);
        for (int s = 0; s < 2; ++s) {
            rev[s] = (spu.reverb_out[s] + fresh[s]) >> 1;
            spu.reverb_out[s] = fresh[s];
        }
        spu.reverb_phase = 0;
    }
    // The sum is clamped before the main volume and again after it, since -0x8000 times -0x8000
    // shifted by 15 is 0x8000, one too high.
    for (int s = 0; s < 2; ++s) out[s] = spu_clamp16((spu_clamp16(rev[s] + in.dry[s]) * main[s]) >> 15);
    const uint32_t peak = static_cast<uint32_t>(std::max(std::abs(out[0]), std::abs(out[1])));
    if (peak) ++spu.non_silent;
    call_peak = std::max(call_peak, peak);
}

void main_volumes(int16_t main[2]) {
    for (int s = 0; s < 2; ++s) main[s] = spu_volume(spu_reg(SPU_REG_MAIN_VOL_L + 2 * s), spu.main_sweep[s]);
}

void step_main_sweeps() {
    for (int s = 0; s < 2; ++s) spu_sweep_step(&spu.main_sweep[s], spu_reg(SPU_REG_MAIN_VOL_L + 2 * s));
}

// Does nothing when capture is off or the frame lies past the capture block, where select returns
// null.
void capture_frame_end(int32_t i, bool enabled, const int16_t main[2]) {
    spu_capture_frame* rec = spu_capture_select(i);
    if (!rec) return;
    rec->enabled = enabled;
    rec->main_left = static_cast<int16_t>(main[0] >> 1);
    rec->main_right = static_cast<int16_t>(main[1] >> 1);
}

// For calls with no busy voice: CD input, noise, capture writes and the reverb tail still advance,
// but voice sweeps do not, and the dry tap is given silence.
void mix_quiet(int16_t* frames, int32_t count, uint16_t cnt, uint32_t& call_peak) {
    tap_silence(count, SPU_MIX_BLOCK);
    for (int32_t i = 0; i < count; ++i) {
        int16_t main[2];
        main_volumes(main);
        step_main_sweeps();
        FrameInput in{};
        finish_frame(cnt, in, main, frames + 2 * i, call_peak);
    }
}

void mix_full(int16_t* frames, int32_t count, uint16_t cnt, bool enabled, bool busy, uint32_t& call_peak) {
    static int16_t dry_tap[SPU_MIX_BLOCK * 2];
    spu_tracked_voices_refresh();
    int32_t target = spu_tracked_target(spu.tracked_mask);
    const int voices = spu_voice_count();
    const uint32_t eon = spu_reg32(SPU_REG_EON_LO);
    for (int32_t i = 0; i < count; ++i) {
        int16_t main[2];
        main_volumes(main);
        int16_t* out = frames + 2 * i;
        // A disabled SPU outputs zeros and its CD ring, sweeps, noise and reverb stand still; only
        // the capture record is written.
        if (!enabled) {
            out[0] = out[1] = 0;
            capture_frame_end(i, false, main);
            continue;
        }
        // Selecting the frame here makes spu_capture_on true for the voice loop below.
        spu_capture_select(i);
        step_main_sweeps();
        FrameInput in{};
        if (busy) {
            // Voice volumes are used after this frame's sweep step, while the main volumes were
            // read before theirs.
            for (int k = 0; k < voices; ++k) {
                spu_sweep_step(&spu.sweep[k][0], spu_voice_reg(k, SPU_VOICE_VOL_L));
                spu_sweep_step(&spu.sweep[k][1], spu_voice_reg(k, SPU_VOICE_VOL_R));
            }
            int32_t& g = spu.tracked_gain;
            // The gain falls by 1/64 of the gap per frame but rises by 1/1024. Rounding up moves
            // it by at least 1, so it reaches the target: from 32768 towards 21845 the first step
            // is 171.
            if (spu.tracked_mask) {
                if (g > target) g -= (g - target + 63) / 64;
                else if (g < target) g += (target - g + 1023) / 1024;
            }
            // A gain of 0x8000 gives 15360, so a tracked voice plays at about 0.47 of its volume.
            const int32_t scale = (g * 15) / 32;
            uint32_t ended = 0;
            for (int k = 0; k < voices; ++k) {
                const int16_t s = spu_voice_sample(k);
                if (k == 1) in.voice1 = s;
                if (k == 3) in.voice3 = s;
                int32_t vol[2] = {spu_volume(spu_voice_reg(k, SPU_VOICE_VOL_L), spu.sweep[k][0]),
                                  spu_volume(spu_voice_reg(k, SPU_VOICE_VOL_R), spu.sweep[k][1])};
                if (k < SPU_GUEST_VOICES && ((spu.tracked_mask >> k) & 1)) {
                    if (!spu.voice[k].active) ended |= 1u << k;
                    vol[0] = (vol[0] * scale) >> 15;
                    vol[1] = (vol[1] * scale) >> 15;
                }
                if (spu_capture_on()) {
                    spu_capture_frame* rec = spu_capture_select(i);
                    rec->voice[k].volume_left = static_cast<int16_t>(vol[0] >> 1);
                    rec->voice[k].volume_right = static_cast<int16_t>(vol[1] >> 1);
                }
                // Comes after the capture, so a zero sample still has its volumes recorded.
                if (s == 0) continue;
                const bool reverb = k < SPU_GUEST_VOICES ? (eon >> k) & 1 : spu.extra_flags[k - SPU_GUEST_VOICES] & 2;
                for (int side = 0; side < 2; ++side) {
                    const int32_t c = (s * vol[side]) >> 15;
                    in.dry[side] += c;
                    if (reverb) in.reverb[side] += c;
                }
            }
            // Ended voices leave the mask after the loop, so the shared target changes from the
            // next frame on.
            if (ended) {
                spu.tracked_mask &= ~ended;
                target = spu_tracked_target(spu.tracked_mask);
                if (!spu.tracked_mask) g = 0x8000;
            }
        }
        // The tap buffer holds one block; frames beyond it are reported as silence after the loop.
        if (i < SPU_MIX_BLOCK) {
            dry_tap[2 * i] = spu_clamp16(in.dry[0]);
            dry_tap[2 * i + 1] = spu_clamp16(in.dry[1]);
        }
        finish_frame(cnt, in, main, out, call_peak);
        capture_frame_end(i, true, main);
    }
    if (enabled) {
        const int32_t kept = std::min(count, SPU_MIX_BLOCK);
        audio_tap_update(AUDIO_TAP_DRY, dry_tap, kept);
        tap_silence(count - kept, 256);
    }
}

}  // namespace

extern "C" {

// A requested re-evaluation asks the game layer about every active guest voice playing from sound
// RAM and sets the gain at once. Otherwise voices can only leave the mask, and the gain is left to
// glide in mix_full.
void spu_tracked_voices_refresh(void) {
    if (!spu.tracked_mask && !spu.tracked_reeval) return;
    if (spu.tracked_reeval) {
        uint32_t mask = 0;
        for (int k = 0; k < SPU_GUEST_VOICES; ++k) {
            const spu_voice& v = spu.voice[k];
            if (v.active && v.source == 0 &&
                vantorque_spu_voice_tracked(static_cast<uint32_t>(k), (spu_voice_reg(k, SPU_VOICE_START) & 0xFFFEu) * 8u))
                mask |= 1u << k;
        }
        spu.tracked_mask = mask;
        spu.tracked_gain = spu_tracked_target(mask);
        spu.tracked_reeval = 0;
    } else {
        for (int k = 0; k < SPU_GUEST_VOICES; ++k) {
            if (!spu.voice[k].active || spu.voice[k].source != 0) spu.tracked_mask &= ~(1u << k);
        }
    }
    if (!spu.tracked_mask) spu.tracked_gain = 0x8000;
}

void spu_mix(int16_t* frames, int32_t count) {
    if (!frames || count <= 0) return;
    const uint16_t cnt = spu_reg(SPU_REG_CONTROL);
    const bool enabled = cnt & SPU_CNT_ENABLE;
    bool busy = false;
    if (enabled) {
        for (int k = 0; k < spu_voice_count() && !busy; ++k) {
            const spu_voice& v = spu.voice[k];
            // An inactive guest voice still counts as busy while its pitch is non-zero or its
            // block is used up; the extra voices count only when active.
            busy = v.active || (k < SPU_GUEST_VOICES && ((spu_voice_reg(k, SPU_VOICE_PITCH) & 0x3FFF) != 0 ||
                                                         v.position >= SPU_BLOCK_SAMPLES));
        }
    }
    const bool shadow = spu_shadow_enabled();
    spu_capture_begin(shadow, count);
    uint32_t call_peak = 0;
    // The shadow mix forces the full path, because mix_quiet writes no capture records.
    if (enabled && !busy && !shadow) mix_quiet(frames, count, cnt, call_peak);
    else mix_full(frames, count, cnt, enabled, busy, call_peak);
    // Closes the capture, so a voice sampled outside this mix writes no record.
    spu_capture_select(-1);
    spu.frames_mixed += static_cast<uint64_t>(count);
    spu.last_peak = call_peak;
    spu.highest_peak = std::max(spu.highest_peak, call_peak);
    // Runs before both taps, so they receive the buffer as the shadow mix leaves it; the peaks are
    // already taken.
    spu_shadow_mix(frames, count);
    if (spu.tap) spu.tap(frames, static_cast<uint32_t>(count));
    audio_tap_update(AUDIO_TAP_OUTPUT, frames, count);
}

void spu_sync(void) {
    const uint64_t now = sched_now();
    if (!spu.base_set) {
        spu.base = now;
        spu.base_set = 1;
    }
    // When the clock is behind the base, counting restarts from now and nothing is mixed; the
    // unsigned difference would otherwise be huge.
    if (now < spu.base) {
        spu.base = now;
        return;
    }
    uint64_t frames = (now - spu.base) / SPU_FRAME_CYCLES;
    // A nested call during a mix returns without moving the base, leaving its time to a later
    // call.
    if (frames == 0 || spu.running) return;
    // Advancing by whole frames keeps the remainder: 2000 cycles give 2 frames and leave 464 for
    // next time.
    spu.base += frames * SPU_FRAME_CYCLES;
    spu.running = 1;
    // The gate is asked once per catch-up; a non-zero answer keeps the frames out of the FIFO, but
    // they are still mixed so the SPU's state advances.
    const bool queue = !(spu.gate && spu.gate());
    while (frames) {
        const int32_t n = static_cast<int32_t>(std::min<uint64_t>(frames, SPU_MIX_BLOCK));
        spu_mix(spu.scratch, n);
        if (queue) spu_output_push(spu.scratch, static_cast<uint32_t>(n));
        frames -= static_cast<uint64_t>(n);
    }
    spu.running = 0;
}

}  // extern "C"
