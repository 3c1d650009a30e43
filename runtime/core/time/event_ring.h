/* The execution event ring: interrupt deliveries and holds, status raises, DMA and
 * device-event timing, each with the guest cycle and where the guest was. Always on;
 * a record is one slot write, formatting happens only in the debug commands. */
#ifndef MORVELANT_EVENT_RING_H
#define MORVELANT_EVENT_RING_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

enum event_ring_kind {
    EVENT_IRQ_DELIVER = 1, EVENT_IRQ_GATE = 2, EVENT_ISTAT_RAISE = 3, EVENT_ISTAT_CHANGE = 4,
    EVENT_DMA_KICK = 5, EVENT_DMA_DONE = 6, EVENT_MODE = 7, EVENT_DMA_SCHED = 8,
    EVENT_ENQ = 9, EVENT_DEQ = 10,
};
/* Device numbers of the queue and dequeue events: DMA channels are 1 + channel. */
enum event_ring_device {
    EVENT_DEV_VBLANK = 16, EVENT_DEV_CDROM_COMMAND = 17, EVENT_DEV_CDROM_READ = 18, EVENT_DEV_CDROM_ANSWER = 19,
    EVENT_DEV_TIMER0 = 24, EVENT_DEV_SIO = 28,
};
enum event_ring_mode { EVENT_MODE_STATIC = 1, EVENT_MODE_NATIVE_OVERLAY = 2, EVENT_MODE_INTERP = 3 };

#define EVENT_RING_SIZE 65536u
typedef struct event_ring_record {
    uint64_t seq, cycle;
    uint32_t pc, func, ovl, istat, imask, aux;
    uint16_t kind;
    uint8_t mode, detail;
} event_ring_record;

void debug_event_ring_tap(uint32_t kind, uint32_t detail);
void debug_event_ring_tap_value(uint32_t kind, uint32_t detail, uint32_t value);
void debug_event_ring_clear(void);
uint64_t event_ring_total(void);
/* Null when seq was never written or has been overwritten. */
const event_ring_record* event_ring_entry(uint64_t seq);

#ifdef __cplusplus
}
#endif
#endif
