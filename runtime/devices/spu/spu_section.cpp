// Section 9 of the save state: registers, voices with their sweeps, the mix's running
// values, then the optional tails (frame phase, loop-state masks, tracked-voice trailer),
// for 24 voices or the 48-voice layout: ten accepted sizes. One field list serves the
// writer and the reader; a load is parsed into an image of the section, checked whole,
// and only then applied. Also the checks of section 10 (sound RAM).
#include "core/time/sched.h"
#include "devices/spu/spu_internal.h"
#include "devices/state_io.h"

namespace {

// Moves the SPU state to and from a byte section whose length alone tells its layout. form_of
// turns the length into flags, and base_form and tail_fields then pass each field through a cursor
// that either reads or writes, so the order of those calls is the format. Validation and loading
// both parse into the shared image next and must not run at the same time. After a load,
// spu_state_after_load completes the tracked-voice values if the section did not carry them.
constexpr uint32_t kBase24 = 3312, kBase48 = 6456;
constexpr uint32_t kPhase = 4, kMasks = 8, kTrailer = 12;
// One above the largest mask of 24 voices, so a mask is valid when it is below this.
constexpr uint32_t kVoiceBits = 0x1000000;
constexpr int32_t kFullGain = 0x8000;
constexpr int kExtraVoices = SPU_VOICE_SLOTS - SPU_GUEST_VOICES;

// The section's share of the SPU, with the record's member names so that one field
// list reads into it and writes from the SPU itself.
struct image {
    uint16_t regs[256];
    spu_voice voice[SPU_VOICE_SLOTS];
    uint16_t extra_regs[kExtraVoices][8];
    uint8_t extra_flags[kExtraVoices];
    spu_sweep sweep[SPU_VOICE_SLOTS][2];
    spu_sweep main_sweep[2];
    uint32_t transfer_addr, key_on_count, endx, kon, koff;
    uint8_t irq_flag;
    uint16_t noise_level;
    int32_t noise_timer;
    uint32_t reverb_addr;
    uint8_t reverb_phase;
    int32_t reverb_pending[2], reverb_out[2];
    uint32_t capture_pos;
};

// The tails.
struct tails {
    uint32_t phase, pinned, keyed, marker, tracked_mask;
    int32_t tracked_gain;
};

// Which parts a section of a given size has.
struct form {
    bool ok, voices48, phase, masks, trailer;
};

form form_of(uint32_t size) {
    for (uint32_t base : {kBase24, kBase48}) {
        // A size smaller than the base wraps to a huge number and matches no tail. The four tail
        // sums, 4, 12, 16 and 24, all differ, so the remainder settles the form: 3,328 bytes leave
        // 16, which is phase and trailer without masks.
        const uint32_t t = size - base;
        const bool b48 = base == kBase48;
        if (size == base) return {true, b48, false, false, false};
        if (t == kPhase) return {true, b48, true, false, false};
        if (t == kPhase + kMasks) return {true, b48, true, true, false};
        if (t == kPhase + kTrailer) return {true, b48, true, false, true};
        if (t == kPhase + kMasks + kTrailer) return {true, b48, true, true, true};
    }
    // The empty form has ok false, which parse takes as a refusal.
    return {};
}

void sweep(state_cursor& io, spu_sweep& s) {
    io(s.level);
    io(s.counter);
}

// loop_state is not in the record. It travels in the masks tail, so that sections without that
// tail keep the same record size.
void voice_record(state_cursor& io, spu_voice& v, spu_sweep (&sw)[2]) {
    io(v.active);
    for (uint32_t* f : {&v.address, &v.loop_address, &v.source, &v.next_source}) io(*f);
    io.raw(v.samples, sizeof v.samples);
    io.raw(v.history, sizeof v.history);
    io(v.position);
    io(v.pitch_counter);
    io(v.newest);
    io(v.older);
    io(v.block_flags);
    io(v.env_level);
    io(v.env_counter);
    io(v.env_phase);
    sweep(io, sw[0]);
    sweep(io, sw[1]);
}

template <typename R>
void base_form(state_cursor& io, R& s, bool voices48) {
    io.raw(s.regs, sizeof s.regs);
    for (int k = 0; k < SPU_GUEST_VOICES; ++k) voice_record(io, s.voice[k], s.sweep[k]);
    for (uint32_t* f : {&s.transfer_addr, &s.key_on_count, &s.endx, &s.kon, &s.koff}) io(*f);
    io(s.irq_flag);
    io(s.noise_level);
    io(s.noise_timer);
    io(s.reverb_addr);
    io(s.reverb_phase);
    for (int32_t* f : {&s.reverb_pending[0], &s.reverb_pending[1], &s.reverb_out[0], &s.reverb_out[1]}) io(*f);
    io(s.capture_pos);
    sweep(io, s.main_sweep[0]);
    sweep(io, s.main_sweep[1]);
    // The extra voices come after the main sweeps, which makes the 24-voice form a prefix of the
    // longer one. Each adds 16 bytes of registers, a flag byte and a 114-byte record, and 24 times
    // 131 is the 3,144 bytes between the two base sizes.
    if (!voices48) return;
    for (int i = 0; i < kExtraVoices; ++i) {
        io.raw(s.extra_regs[i], sizeof s.extra_regs[i]);
        io(s.extra_flags[i]);
        voice_record(io, s.voice[SPU_GUEST_VOICES + i], s.sweep[SPU_GUEST_VOICES + i]);
    }
}

void tail_fields(state_cursor& io, const form& f, tails& t) {
    if (f.phase) io(t.phase);
    if (f.masks) {
        io(t.pinned);
        io(t.keyed);
    }
    if (f.trailer) {
        io(t.marker);
        io(t.tracked_mask);
        io(t.tracked_gain);
    }
}

// Values the writer never produces; each would index past what it names.
bool values_valid(const image& s, const form& f, const tails& t) {
    const int voices = f.voices48 ? SPU_VOICE_SLOTS : SPU_GUEST_VOICES;
    for (int k = 0; k < voices; ++k) {
        const spu_voice& v = s.voice[k];
        if (v.source >= 32 || v.next_source >= 32) return false;
        // The position may equal the block length, one past the last sample, but not exceed it.
        if (v.position < 0 || v.position > SPU_BLOCK_SAMPLES) return false;
    }
    for (int i = 0; f.voices48 && i < kExtraVoices; ++i)
        if (s.extra_flags[i] > 3) return false;
    if (s.capture_pos >= 0x400) return false;
    // A voice has one loop state, so no bit may be in both masks: pinned 3 with keyed 2 claims
    // voice 1 twice and is refused.
    if (f.masks && (t.pinned >= kVoiceBits || t.keyed >= kVoiceBits || (t.pinned & t.keyed))) return false;
    if (f.trailer) {
        if (t.marker != 1 || t.tracked_mask >= kVoiceBits) return false;
        if (t.tracked_gain < 1 || t.tracked_gain > kFullGain) return false;
        if (t.tracked_mask == 0 && t.tracked_gain != kFullGain) return false;
    }
    return true;
}

bool parse(const uint8_t* data, uint32_t size, image& s, form& f, tails& t) {
    if (!data) return false;
    f = form_of(size);
    if (!f.ok) return false;
    state_cursor io = state_cursor::reading(data, size);
    base_form(io, s, f.voices48);
    tail_fields(io, f, t);
    // Ending exactly at the last byte proves that the field list and the size constants agree. A
    // field added to the list without a new size fails here.
    return io.at_end() && values_valid(s, f, t);
}

image next;  // a parsed section, kept out of the stack

}  // namespace

extern "C" {

uint32_t spu_state_size(void) {
    // The writer emits all three tails, so the result is 3,336 or 6,480 bytes. It follows
    // voices48, so the buffer must be sized under the same setting that the write will see.
    return (spu.voices48 ? kBase48 : kBase24) + kPhase + kMasks + kTrailer;
}

void spu_state_write(uint8_t* buffer) {
    if (!buffer) return;
    spu_sync();
    // The sync and this refresh both come before the tails are filled, so the phase, mask and gain
    // saved are those left by the two calls.
    spu_tracked_voices_refresh();
    tails t{uint32_t(sched_now() - spu.base), 0, 0, 1, spu.tracked_mask, spu.tracked_gain};
    for (int k = 0; k < SPU_GUEST_VOICES; ++k) {
        // Only the first 24 voices have mask bits. One in neither mask loads as normal.
        if (spu.voice[k].loop_state == SPU_LOOP_PINNED) t.pinned |= 1u << k;
        if (spu.voice[k].loop_state == SPU_LOOP_KEYED) t.keyed |= 1u << k;
    }
    const form f{true, spu.voices48 != 0, true, true, true};
    state_cursor io = state_cursor::writing(buffer, spu_state_size());
    base_form(io, spu, f.voices48);
    tail_fields(io, f, t);
}

int spu_state_validate(const uint8_t* buffer, uint32_t size) {
    form f;
    tails t{};
    // Clearing first keeps values of an earlier parse out of the parts that this size does not
    // fill. The live SPU state is not touched here.
    next = image{};
    return parse(buffer, size, next, f, t) ? 1 : 0;
}

int spu_state_load(const uint8_t* buffer, uint32_t size) {
    form f;
    tails t{};
    next = image{};
    if (!parse(buffer, size, next, f, t)) return 0;
    // Without the masks tail, each loop_state keeps the zero of the cleared image.
    for (int k = 0; f.masks && k < SPU_GUEST_VOICES; ++k) {
        const uint32_t bit = 1u << k;
        next.voice[k].loop_state = (t.pinned & bit) ? SPU_LOOP_PINNED : (t.keyed & bit) ? SPU_LOOP_KEYED : SPU_LOOP_NORMAL;
    }
    // Voices 24-47 of a 24-voice section stay as the image has them: cleared.
    std::memcpy(spu.regs, next.regs, sizeof spu.regs);
    std::memcpy(spu.voice, next.voice, sizeof spu.voice);
    std::memcpy(spu.extra_regs, next.extra_regs, sizeof spu.extra_regs);
    std::memcpy(spu.extra_flags, next.extra_flags, sizeof spu.extra_flags);
    std::memcpy(spu.sweep, next.sweep, sizeof spu.sweep);
    std::memcpy(spu.main_sweep, next.main_sweep, sizeof spu.main_sweep);
    spu.voices48 = f.voices48;
    spu.transfer_addr = next.transfer_addr;
    spu.key_on_count = next.key_on_count;
    spu.endx = next.endx;
    spu.kon = next.kon;
    spu.koff = next.koff;
    spu.irq_flag = next.irq_flag;
    spu.noise_level = next.noise_level;
    spu.noise_timer = next.noise_timer;
    spu.reverb_addr = next.reverb_addr;
    spu.reverb_phase = next.reverb_phase;
    std::memcpy(spu.reverb_pending, next.reverb_pending, sizeof spu.reverb_pending);
    std::memcpy(spu.reverb_out, next.reverb_out, sizeof spu.reverb_out);
    spu.capture_pos = next.capture_pos;

    const uint64_t now = sched_now();
    const uint64_t phase = t.phase % SPU_FRAME_CYCLES;
    // Places the frame start so that the saved distance into the frame holds at the present time:
    // now 10,000 and phase 300 give 9,700. If now is smaller than the phase, the subtraction would
    // wrap, so the frame starts at now. A section without the phase tail has phase 0 and gives the
    // same result.
    spu.base = now >= phase ? now - phase : now;
    spu.base_set = 1;
    // Queued output is not in the section, so frames mixed before the load are dropped.
    spu.fifo_read = spu.fifo_count = 0;
    spu.tracked_mask = f.trailer ? t.tracked_mask : 0;
    spu.tracked_gain = f.trailer ? t.tracked_gain : kFullGain;
    // Without a trailer the mask and gain above are neutral values, and this flag asks
    // spu_state_after_load to work them out.
    spu.tracked_reeval = f.trailer ? 0 : 1;
    return 1;
}

// Call it after a successful spu_state_load; a section that had a trailer needs no work here.
void spu_state_after_load(void) {
    if (spu.tracked_reeval) spu_tracked_voices_refresh();
}

int spu_ram_state_check(const uint8_t* buffer, uint32_t size) {
    // Only presence and exact size are checked, since sound RAM may hold any bytes.
    return buffer && size == SPU_RAM_SIZE ? 1 : 0;
}

}  // extern "C"
