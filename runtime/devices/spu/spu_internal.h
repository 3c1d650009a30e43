/* The SPU's one state record and the operations its files share. */
#ifndef MORVELANT_DEVICES_SPU_INTERNAL_H
#define MORVELANT_DEVICES_SPU_INTERNAL_H
#include <stdint.h>

#include <vector>

#include "devices/spu/spu.h"
#include "devices/spu/spu_capture.h"

enum { SPU_PHASE_ATTACK = 0, SPU_PHASE_DECAY = 1, SPU_PHASE_SUSTAIN = 2, SPU_PHASE_RELEASE = 3 };
enum { SPU_LOOP_NORMAL = 0, SPU_LOOP_KEYED = 1, SPU_LOOP_PINNED = 2 };
enum { SPU_FLAG_END = 0x01, SPU_FLAG_REPEAT = 0x02, SPU_FLAG_START = 0x04 };

struct spu_voice {
    int32_t active;
    uint32_t address;
    uint32_t loop_address;
    uint32_t source;        /* 0 sound RAM, 1-31 host sample bank */
    uint32_t next_source;
    int16_t samples[SPU_BLOCK_SAMPLES];
    int16_t history[3];     /* samples 25-27 of the previous block */
    int32_t position;       /* 28: block used up */
    uint32_t pitch_counter;
    int16_t newest, older;
    uint8_t block_flags;
    uint8_t loop_state;
    uint16_t env_level;
    int32_t env_counter;
    uint8_t env_phase;
};

struct spu_state {
    uint8_t ram[SPU_RAM_SIZE];
    uint16_t regs[256];                 /* mirror of 0x1F801C00-0x1F801DFE */
    spu_voice voice[SPU_VOICE_SLOTS];
    uint16_t extra_regs[SPU_VOICE_SLOTS - SPU_GUEST_VOICES][8];
    uint8_t extra_flags[SPU_VOICE_SLOTS - SPU_GUEST_VOICES];  /* bit 0 noise, bit 1 reverb */
    int32_t voices48;
    spu_sweep sweep[SPU_VOICE_SLOTS][2];
    spu_sweep main_sweep[2];

    uint32_t transfer_addr;
    uint8_t irq_flag;
    uint32_t endx;
    uint32_t kon, koff;
    uint32_t key_on_count;
    uint16_t noise_level;
    int32_t noise_timer;

    uint32_t reverb_addr;
    uint8_t reverb_phase;
    int32_t reverb_pending[2];
    int32_t reverb_out[2];
    uint32_t capture_pos;

    uint32_t tracked_mask;
    int32_t tracked_reeval;
    int32_t tracked_gain;

    uint64_t frames_mixed;
    uint64_t non_silent;
    uint32_t last_peak;
    uint32_t highest_peak;

    uint64_t base;
    int32_t base_set;
    int32_t running;
    int16_t scratch[SPU_MIX_BLOCK * 2];

    int16_t fifo[SPU_OUTPUT_FRAMES * 2];
    uint32_t fifo_read;
    uint32_t fifo_count;
    uint64_t overflow;
    int (*gate)(void);
    void (*tap)(int16_t* frames, uint32_t count);

    std::vector<uint8_t> bank[32];      /* host sample banks 1-31 */
};

extern spu_state spu;

static inline int16_t spu_clamp16(int64_t v) {
    return (int16_t)(v < -0x8000 ? -0x8000 : v > 0x7FFF ? 0x7FFF : v);
}
static inline uint32_t spu_reg_index(uint32_t address) { return (address - SPU_REG_BASE) >> 1; }
static inline uint16_t spu_reg(uint32_t address) { return spu.regs[spu_reg_index(address)]; }
static inline void spu_set_reg(uint32_t address, uint16_t v) { spu.regs[spu_reg_index(address)] = v; }
static inline uint32_t spu_reg32(uint32_t low_address) {
    return spu_reg(low_address) | (uint32_t)spu_reg(low_address + 2) << 16;
}
/* A voice register by offset: voices 0-23 from the mirror, 24-47 from their own block. */
static inline uint16_t spu_voice_reg(int k, uint32_t offset) {
    if (k < SPU_GUEST_VOICES) return spu.regs[k * 8 + (offset >> 1)];
    return spu.extra_regs[k - SPU_GUEST_VOICES][offset >> 1];
}
/* The volume a register gives: its sweep level in sweep mode, else twice the value. */
static inline int16_t spu_volume(uint16_t reg, const spu_sweep& sweep) {
    return (reg & 0x8000) ? sweep.level : (int16_t)(uint16_t)(reg * 2);
}
static inline int spu_voice_count(void) { return spu.voices48 ? SPU_VOICE_SLOTS : SPU_GUEST_VOICES; }
uint32_t spu_frame_number(void);

/* The gain the tracked voices share: 1/(n+1) of full scale for n >= 2, else one half. */
static inline int32_t spu_tracked_target(uint32_t mask) {
    const int n = __builtin_popcount(mask);
    return n >= 2 ? 0x10000 / (n + 1) : 0x8000;
}

/* Files of the SPU. */
void spu_voices_reset(void);
void spu_reverb_step(int32_t in_left, int32_t in_right, int writes, int32_t out[2]);
int spu_cd_ring_take(int16_t* left, int16_t* right, int cd_enabled);
void spu_cd_ring_stats(uint32_t* queued, uint64_t* pushed, uint64_t* dropped, uint64_t* underruns);
/* Shadow capture: on for one mix call with its first frames cleared; the mix selects
 * the frame, the voices fill their records in it. */
void spu_capture_begin(int on, int32_t count);
int spu_capture_on(void);
spu_capture_frame* spu_capture_select(int32_t frame);
void spu_capture_voice_sample(int k);
void spu_output_push(const int16_t* frames, uint32_t count);

/* The game layer's answer whether a voice plays one of its tracked sounds. */
extern "C" int32_t vantorque_spu_voice_tracked(uint32_t voice, uint32_t start_address);

#endif
