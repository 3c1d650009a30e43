/* The three root counters at 0x1F801100-0x1F80112F. Counter i raises line 4 + i. */
#ifndef MORVELANT_TIMERS_H
#define MORVELANT_TIMERS_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

/* Mode register bits. */
enum {
    TIMER_SYNC_ENABLE = 1u << 0,
    TIMER_RESET_AT_TARGET = 1u << 3,
    TIMER_IRQ_AT_TARGET = 1u << 4,
    TIMER_IRQ_AT_MAX = 1u << 5,
    TIMER_IRQ_REPEAT = 1u << 6,
    /* Raises on alternate events; TIMER_NO_IRQ_REQUEST shows the side between them. */
    TIMER_IRQ_TOGGLE = 1u << 7,
    /* Looked at for counters 0 and 1; counter 2 goes by bit 9. */
    TIMER_CLOCK_SOURCE_LO = 1u << 8,
    TIMER_CLOCK_SOURCE_HI = 1u << 9,
    /* Inverted: clear means a request. */
    TIMER_NO_IRQ_REQUEST = 1u << 10,
    /* This bit and the next are set whether or not their interrupt is enabled, and cleared by a
       mode read or write. */
    TIMER_REACHED_TARGET = 1u << 11,
    TIMER_REACHED_MAX = 1u << 12,
};

#define TIMERS_BASE 0x1F801100u

typedef struct timers_saved {
    uint16_t counter[3];
    uint32_t mode[3];
    uint16_t target[3];
    uint32_t toggle[3];
    uint32_t remainder[3];
} timers_saved;

void timers_reset(void);
void timers_advance(uint32_t cycles);
/* Bit 4 + i of line_mask selects counter i. */
uint32_t timers_next_event(uint32_t line_mask);
uint32_t timer_read(uint32_t addr);
void timer_write(uint32_t addr, uint32_t value);
void timers_snapshot(timers_saved* out);
void timers_restore(const timers_saved* in);
void timer_state(uint32_t index, uint32_t* counter, uint32_t* target, uint32_t* mode,
                 uint64_t* irq_count);

#ifdef __cplusplus
}
#endif
#endif
