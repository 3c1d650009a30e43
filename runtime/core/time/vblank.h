/* Video timing (NTSC or PAL frames in guest cycles), the frame position and the
 * vblank it raises, and the SPU sample clock. */
#ifndef MORVELANT_VBLANK_H
#define MORVELANT_VBLANK_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

#define VBLANK_CYCLES_NTSC 564480u
#define VBLANK_CYCLES_PAL 677376u
#define HBLANK_CYCLES_NTSC 2146u
#define HBLANK_CYCLES_PAL 2157u
#define SPU_SAMPLE_CYCLES 768u

extern uint32_t vblank_cycles;
extern uint32_t hblank_cycles;
extern uint32_t video_lines_per_frame;

void vblank_advance(uint32_t cycles);
void vblank_check(void);
uint32_t timers_cycles_to_vblank(void);
uint32_t timers_frame_position(void);
void timers_set_frame_position(uint32_t position);
int32_t timers_set_video_standard(int32_t pal);
int32_t timers_is_pal(void);
uint32_t timers_video_standard_changes(void);
uint64_t vblank_count(void);
/* Start-up and the interrupt-delivery reset: frame position 0, count 0 (full) or only
 * the serial activity stamp (after a restore). */
void vblank_reset(void);
void vblank_stamp_serial_activity(void);
/* Whether the serial byte count is the one last stamped (a vblank check would stamp
 * nothing new). */
int32_t vblank_serial_stamp_current(void);

/* The GPU's vblank routine, called once per raised vblank (null: none installed). */
void vblank_set_hook(void (*hook)(void));
/* Audio pump, called at every raised vblank and at SPU sample boundaries. */
typedef void (*irq_audio_pump_fn)(uint64_t boundary, uint64_t sample, uint64_t now);
void irq_set_audio_pump(irq_audio_pump_fn pump);

/* SPU sample events: the SPU control word (bit 6 gates them). */
void spu_sample_set_control_reader(uint32_t (*read_control)(void));
uint32_t spu_sample_next_event(void);
void spu_sample_tick(void);

#ifdef __cplusplus
}
#endif
#endif
