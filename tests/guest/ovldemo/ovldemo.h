/* The overlay demo's fixed words: where OVL.BIN goes and what the tests read. Its first two
 * result words are the demo's ("DEMO", frames run) and it stops on the demo's release
 * word, so the tests that drive demo-live drive it the same way. */
#ifndef VT_OVLDEMO_H
#define VT_OVLDEMO_H

#define OVL_LOAD 0x80100000     /* OVL.BIN's link and load address, past the program */
#define OVL_RESULTS 0x80000F80  /* the demo's result words */
#define OVL_RELEASE 0x80000FA0  /* the demo's release word */
#define OVL_MAGIC_OFF 0x00      /* "DEMO" once main has started */
#define OVL_FRAMES_OFF 0x04     /* frames run */
#define OVL_STAGE_OFF 0x08      /* OVL_STAGE_* reached */
#define OVL_FAIL_OFF 0x0C       /* why the load stopped (the boot road's BOOT_FAIL_*), 0 when it ran */
#define OVL_SIZE_OFF 0x10       /* OVL.BIN's size on the disc */
#define OVL_CALLS_OFF 0x14      /* calls into the overlay */
#define OVL_SUM_OFF 0x18        /* the overlay's running sum */
#define OVL_MAGIC 0x4F4D4544
#define OVL_STAGE_LOADED 1      /* OVL.BIN read into RAM */
#define OVL_STAGE_DONE 2        /* released or out of frames */
#define OVL_FRAMES_MAX 600000  /* minutes unthrottled: a compile meanwhile has time */
#define OVL_CALLS_PER_FRAME 64

#endif
