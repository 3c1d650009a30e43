/* The MDEC movie decoder: data port 0x1F801820, control and status 0x1F801824, DMA
 * channels 0 and 1, and section 15 of the save state. */
#ifndef MORVELANT_DEVICES_MDEC_H
#define MORVELANT_DEVICES_MDEC_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MDEC_REG_DATA 0x1F801820u
#define MDEC_REG_STATUS 0x1F801824u
#define MDEC_STATE_HEADER 340u
/* The largest section the check accepts: the header, the most parameters and output. */
#define MDEC_STATE_MAX_SIZE (MDEC_STATE_HEADER + 2u * 0x400000u + 0x800000u)
/* 338,688 guest cycles are a hundredth of a second. */
#define MDEC_CYCLES_PER_CENTISECOND 338688u

/* Power-on state and the fast paths' start-up self-tests; plugs the registers into
 * the I/O routing. */
void mdec_init(void);

uint32_t mdec_read(uint32_t addr);
void mdec_write(uint32_t addr, uint32_t value);
void mdec_data_write(uint32_t word);

/* DMA channel 0 and 1 ends. */
int mdec_in_ready(void);
void mdec_in_write_word(uint32_t word);
uint32_t mdec_in_write_block(const void* words, uint32_t count);
int mdec_out_pending(void);
uint32_t mdec_out_read_word(void);
void mdec_note_dma_in_words(uint32_t words);

/* Section 15: 340 bytes plus the waiting parameters and output. The check validates
 * without applying; the load applies nothing unless the whole section is valid. */
uint32_t mdec_state_size(void);
void mdec_save_state(uint8_t* buffer);
int mdec_check_state(const uint8_t* buffer, uint32_t size);
int mdec_load_state(const uint8_t* buffer, uint32_t size);

/* A colour decode finished at most n hundredths of a second of guest time ago. */
int mdec_active_within(uint32_t n);
uint32_t mdec_decode_count(void);
/* Guest seconds since the last colour decode; 1e9 before the first. */
double mdec_seconds_since_decode(void);

/* Diagnostics: command word, expected and received halfwords, output length and read
 * position, depth, signed, bit-15, busy, reserved flag, both DMA enables, status
 * latch, then the eight statistics. */
void mdec_debug_snapshot(uint32_t out[21]);
uint64_t mdec_debug_total(void);
uint32_t mdec_trace_read(uint64_t first, uint64_t end, void* out, uint32_t max);
void mdec_trace_clear(void);

/* The vectorised transform and 24-bit conversion, checked bit-exact against the
 * plain forms at start-up. 0 runs the plain forms; a fast path whose self-test
 * failed is never used. */
void mdec_use_fast_paths(int on);
int mdec_fast_paths_active(void);

#ifdef __cplusplus
}
#endif
#endif
