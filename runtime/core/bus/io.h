/* Routing of the I/O registers at physical 0x1F801000-0x1F803FFF. Devices plug in
 * through io_register_device; a device that has not registered reads 0 and ignores
 * writes. The lane rules (which width reaches a device how) live in the routing. */
#ifndef MORVELANT_IO_H
#define MORVELANT_IO_H
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif

typedef enum io_device {
    IO_DEV_SIO,     /* 0x1F801040-0x1F80105F */
    IO_DEV_DMA,     /* 0x1F801080-0x1F8010FF */
    IO_DEV_TIMERS,  /* 0x1F801100-0x1F80112F */
    IO_DEV_CDROM,   /* 0x1F801800-0x1F801803 */
    IO_DEV_GPU,     /* 0x1F801810 GP0/GPUREAD, 0x1F801814 GP1/GPUSTAT */
    IO_DEV_MDEC,    /* 0x1F801820, 0x1F801824 */
    IO_DEV_SPU,     /* 0x1F801C00-0x1F801FFF */
    IO_DEV_COUNT
} io_device;

typedef struct io_device_ops {
    /* Register read at the address the routing passes (see io.cpp for each width). */
    uint32_t (*read)(uint32_t addr);
    /* Register write: the address and the value the routing passes. */
    void (*write)(uint32_t addr, uint32_t value);
    /* DMA only: write of the lanes in `lane_mask` of the word at the aligned address. */
    void (*write_masked)(uint32_t addr, uint32_t lane_value, uint32_t lane_mask);
    /* GPU only: the guest address the next GP0 word came from. */
    void (*set_packet_source)(uint32_t source);
    /* Serial port only: bring the port up to date (before I_STAT reads). */
    void (*update)(int32_t cycles);
    /* Serial port only: told of every I_MASK change. */
    void (*mask_changed)(uint32_t old_mask, uint32_t new_mask);
} io_device_ops;

/* Copies the table; passing null unregisters the device. */
void io_register_device(io_device dev, const io_device_ops* ops);

/* Serial port, optional, after its registration: while the word `armed` names is 0,
 * its update(0) would do nothing, and the reads of I_STAT skip it. A registration of the
 * serial port forgets it. */
void io_set_sio_update_armed(const uint32_t* armed);

/* The table registered for `dev` (all null when none is). */
const io_device_ops* io_device_table(io_device dev);

/* The registers that belong to no device. */
typedef struct io_registers {
    uint32_t mem_control[16]; /* 0x1F801000-0x1F80103F, plain storage */
    uint32_t ram_size;        /* 0x1F801060, plain storage */
} io_registers;
io_registers* io_regs(void);
void io_reset_registers(void);

/* What the inline quiet reads (io_quiet.h) take of the routing: the count of routed
 * accesses and the serial port's update, called while the word `sio_armed` names is
 * not 0 (never null: a constant 1 for an update without an armed word, 0 for none). */
typedef struct io_quiet_record {
    uint64_t accesses;
    void (*sio_update)(int32_t cycles);
    const uint32_t* sio_armed;
} io_quiet_record;
extern io_quiet_record io_quiet_state;

typedef struct io_counters {
    uint64_t accesses;        /* every routed access (the yield test reads it) */
    uint64_t unmapped_reads;
    uint64_t unmapped_writes;
} io_counters;
io_counters io_get_counters(void);
uint64_t io_access_count(void);

/* The context whose a0 names the source of a GP0 word copied by the BIOS. */
struct cpu_state;
void io_set_cpu_context(struct cpu_state* cpu);

/* A register read that needs no device catch-up while nothing is due (I_STAT, I_MASK,
 * a root counter's count; see quiet_reads.h), counted as an access: 1 and *value (the
 * lane zero-extended), else 0 with nothing done. */
int32_t io_read_quiet(uint32_t phys, uint32_t width, uint32_t* value);
/* The word of I_STAT or I_MASK (`word`, physical) for a caller that knows nothing is
 * due: the access counted and, for I_STAT, the serial port brought up to date. */
uint32_t io_read_irq_quiet(uint32_t word);
/* Root counter's count register `word` (physical, aligned) read `ahead` cycles after the
 * time as it stands, for a caller that knows nothing is due by then: 1, the access counted
 * and *value when those cycles since the counter's last step reach neither its target nor
 * its wrap, else 0 with nothing done. */
int32_t io_read_count_ahead(uint32_t word, uint32_t ahead, uint32_t* value);
/* Byte and halfword reads return the lane zero-extended. */
uint32_t io_read8(uint32_t phys);
uint32_t io_read16(uint32_t phys);
uint32_t io_read32(uint32_t phys);
void io_write8(uint32_t phys, uint32_t value);
void io_write16(uint32_t phys, uint32_t value);
void io_write32(uint32_t phys, uint32_t value);

#ifdef __cplusplus
}
#endif
#endif
