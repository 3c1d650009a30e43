/* The SPU: the register file at 0x1F801C00-0x1F801DFF with the voice volume window at
 * 0x1F801E00-0x1F801E5F, 512 KiB of sound RAM filled through the transfer FIFO and DMA
 * channel 4, interrupt line 9, 24 ADPCM voices, the mix with its half-rate reverb, the
 * lazy catch-up into the output FIFO, and the CD input ring. One SPU, guest thread only. */
#ifndef MORVELANT_DEVICES_SPU_H
#define MORVELANT_DEVICES_SPU_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SPU_RAM_SIZE 0x80000u
#define SPU_RAM_MASK 0x7FFFFu
#define SPU_REG_BASE 0x1F801C00u
#define SPU_REG_END 0x1F801DFFu
#define SPU_VOLUME_WINDOW 0x1F801E00u
#define SPU_VOLUME_WINDOW_END 0x1F801E5Fu
#define SPU_GUEST_VOICES 24
#define SPU_VOICE_SLOTS 48
#define SPU_FRAME_CYCLES 768u
#define SPU_MIX_BLOCK 2048
#define SPU_OUTPUT_FRAMES 16384u
#define SPU_CD_RING_FRAMES 352800u
#define SPU_BLOCK_SAMPLES 28

/* Global registers (byte addresses). */
enum {
    SPU_REG_MAIN_VOL_L = 0x1F801D80u, SPU_REG_MAIN_VOL_R = 0x1F801D82u,
    SPU_REG_REVERB_OUT_L = 0x1F801D84u, SPU_REG_REVERB_OUT_R = 0x1F801D86u,
    SPU_REG_KON_LO = 0x1F801D88u, SPU_REG_KON_HI = 0x1F801D8Au,
    SPU_REG_KOFF_LO = 0x1F801D8Cu, SPU_REG_KOFF_HI = 0x1F801D8Eu,
    SPU_REG_PMON_LO = 0x1F801D90u, SPU_REG_NON_LO = 0x1F801D94u, SPU_REG_EON_LO = 0x1F801D98u,
    SPU_REG_ENDX_LO = 0x1F801D9Cu, SPU_REG_ENDX_HI = 0x1F801D9Eu,
    SPU_REG_MBASE = 0x1F801DA2u, SPU_REG_IRQ_ADDR = 0x1F801DA4u,
    SPU_REG_TRANSFER_ADDR = 0x1F801DA6u, SPU_REG_TRANSFER_FIFO = 0x1F801DA8u,
    SPU_REG_CONTROL = 0x1F801DAAu, SPU_REG_STATUS = 0x1F801DAEu,
    SPU_REG_CD_VOL_L = 0x1F801DB0u, SPU_REG_CD_VOL_R = 0x1F801DB2u,
    SPU_REG_CUR_MAIN_VOL_L = 0x1F801DB8u, SPU_REG_CUR_MAIN_VOL_R = 0x1F801DBAu,
    SPU_REG_REVERB_BASE = 0x1F801DC0u
};

/* Voice register offsets (voice n at 0x1F801C00 + 16n). */
enum {
    SPU_VOICE_VOL_L = 0x0, SPU_VOICE_VOL_R = 0x2, SPU_VOICE_PITCH = 0x4,
    SPU_VOICE_START = 0x6, SPU_VOICE_ADSR_LO = 0x8, SPU_VOICE_ADSR_HI = 0xA,
    SPU_VOICE_LEVEL = 0xC, SPU_VOICE_REPEAT = 0xE
};

/* SPUCNT bits the SPU acts on. */
enum {
    SPU_CNT_ENABLE = 0x8000, SPU_CNT_REVERB_WRITES = 0x80, SPU_CNT_IRQ_ENABLE = 0x40,
    SPU_CNT_CD_REVERB = 0x04, SPU_CNT_CD_ENABLE = 0x01
};

/* Power-on state. Also plugs the registers into the I/O routing and the channel 4 end
 * into the DMA controller. The output FIFO's overflow count, the gate and the tap
 * survive it. */
void spu_reset(void);

uint16_t spu_read(uint32_t address);
void spu_write(uint32_t address, uint32_t value);
/* DMA channel 4: one word through the transfer address. */
void spu_dma_write_word(uint32_t word);
uint32_t spu_dma_read_word(void);
uint16_t spu_control(void);

uint8_t* spu_ram(void);
uint32_t spu_ram_size(void);
/* Copies from sound RAM, clipped at its end; 0 for a null destination or a position
 * past the end. */
uint32_t spu_ram_read(uint32_t position, void* destination, uint32_t length);

/* The interrupt test of every sound-RAM access: raises line 9 when a touched 8-byte
 * unit is the IRQ address (once, until the guest clears SPUCNT bit 6). */
void spu_irq_check(uint32_t address, uint32_t length);

/* Voices. */
typedef struct spu_sweep {
    int16_t level;
    int32_t counter;
} spu_sweep;

void spu_key_on(uint32_t bits);
void spu_key_off(uint32_t bits);
int16_t spu_voice_sample(int voice);
void spu_voice_decode_block(int voice);
void spu_envelope_step(int voice);
void spu_sweep_step(spu_sweep* sweep, uint16_t volume_register);
void spu_noise_step(uint16_t control);
/* Host sample bank n (1-31): a copy of the bytes; null or 0 removes it. */
void spu_set_sample_bank(uint32_t n, const uint8_t* data, uint32_t size);

/* Mix and catch-up. */
void spu_sync(void);
void spu_mix(int16_t* frames, int32_t count);
void spu_tracked_voices_refresh(void);

int32_t spu_output_available(void);
uint32_t spu_output_pop(int16_t* destination, uint32_t n);
void spu_output_discard(uint32_t n);
void spu_output_clear(void);
uint64_t spu_output_overflow_count(void);
/* Nonzero answers keep a catch-up's frames out of the FIFO (the SPU still runs). */
void spu_set_output_gate(int (*gate)(void));
/* Receives every mixed block and may change its frames in place; null removes it. */
void spu_set_output_tap(void (*tap)(int16_t* frames, uint32_t count));

/* CD input ring. */
void spu_push_cd_audio(const int16_t* frames, int32_t count);
void spu_cd_ring_clear(void);
/* Section 21: the frame count, then the queued frames oldest first. The check refuses
 * what the load would refuse (a count above the ring or a size that does not match). */
uint32_t spu_cd_ring_state_size(void);
void spu_cd_ring_state_write(uint8_t* buffer);
int spu_cd_ring_state_check(const uint8_t* buffer, uint32_t size);
int spu_cd_ring_state_load(const uint8_t* buffer, uint32_t size);

/* Section 9: registers, voices and the mix's running values; 3,336 bytes, or 6,480 in the
 * 48-voice layout, which the writer always writes whole. The loader takes those and the
 * eight older sizes (3,312, 3,316, 3,324, 3,328 and their 48-voice forms), checks the
 * whole section first and changes nothing when it refuses (0). */
uint32_t spu_state_size(void);
void spu_state_write(uint8_t* buffer);
int spu_state_validate(const uint8_t* buffer, uint32_t size);
int spu_state_load(const uint8_t* buffer, uint32_t size);
/* Called once every section is applied: a section without the tracked-voice trailer has
 * its tracked voices worked out again. */
void spu_state_after_load(void);
/* Section 10, sound RAM as is (spu_ram, spu_ram_size): exactly SPU_RAM_SIZE bytes. */
int spu_ram_state_check(const uint8_t* buffer, uint32_t size);

/* Shadow mix: a floating-point resynthesis of the voices that replaces the mix only
 * while a running check finds it sounds like it. The host passes the player's
 * enhanced-audio choice before spu_reset; PSX_AUDIO_SHADOW, when set, overrides it. */
#define SPU_SHADOW_MESSAGE 160

typedef struct shadow_status {
    int32_t valid;              /* the shadow is on */
    int32_t engaged;            /* its frames replace the mix */
    uint64_t degrade_count;     /* reverts to the mix since the checker started */
    float correlation;
    float level_ratio;
    float gain;
    char message[SPU_SHADOW_MESSAGE];
} shadow_status;

void spu_shadow_set_enabled(int32_t on);
/* Copies the status block; nothing for a null destination. */
void spu_shadow_status(shadow_status* destination);

#ifdef __cplusplus
}
#endif
#endif
