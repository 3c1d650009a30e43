/* Guest time: the one 64-bit cycle counter and the device event catch-up.
 * Devices are stepped in a fixed order (serial port, CD-ROM, DMA, root counters,
 * vblank position, SPU sample clock); the outside devices plug in here. */
#ifndef MORVELANT_SCHED_H
#define MORVELANT_SCHED_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

typedef enum sched_device {
    SCHED_DEV_SIO,
    SCHED_DEV_CDROM,
    SCHED_DEV_DMA,
    SCHED_DEV_COUNT
} sched_device;

typedef struct sched_device_ops {
    /* Cycles until the device's next event that can raise an interrupt enabled in
     * `irq_mask` (all bits set: every event); 0xFFFFFFFF for none. */
    uint32_t (*next_event)(uint32_t irq_mask);
    /* Advance the device by n cycles. */
    void (*advance)(uint32_t cycles);
} sched_device_ops;

void sched_register_device(sched_device dev, const sched_device_ops* ops);

/* Counter plus deferred cycles: the time devices and reports read. */
uint64_t sched_now(void);
/* Every I/O access calls this first: devices are caught up to the exact cycle. */
void sched_flush_before_io(void);
void sched_add_cycles(uint32_t cycles);

#ifdef __cplusplus
}
#endif
#endif
