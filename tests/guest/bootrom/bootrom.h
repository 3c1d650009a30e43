/* The boot ROM's fixed RAM words: what the runtime and the tests read. */
#ifndef VT_BOOTROM_H
#define VT_BOOTROM_H

#define BOOT_FRAMES 5          /* vblank interrupts the test body waits for */
#define BOOT_TIMER_TARGET 0x4000

/* Results, in the kernel area. */
#define BOOT_RESULTS 0x80000F00
#define BOOT_MAGIC_OFF 0x00    /* "BOOT" once the body has started */
#define BOOT_VBLANKS_OFF 0x04  /* vblank interrupts the handler acknowledged */
#define BOOT_TIMERS_OFF 0x08   /* root counter interrupts the handler acknowledged */
#define BOOT_LOOPS_OFF 0x0C    /* passes of the wait loop */
#define BOOT_DONE_OFF 0x10     /* 1 when the body finished */
#define BOOT_SAVE_OFF 0x40     /* the handler's register save area */
#define BOOT_MAGIC 0x544F4F42

/* Kernel thread words the run loop reads. */
#define BOOT_PCB 0x80000E00
#define BOOT_TCB 0x80000E10
#define BOOT_TCB_SIZE 192

#endif
