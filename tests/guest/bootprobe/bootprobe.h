/* The boot probe's fixed RAM words: how the boot road started it and what the kernel
 * calls answered. */
#ifndef VT_BOOTPROBE_H
#define VT_BOOTPROBE_H

#define PROBE_RESULTS 0x80000FC0
#define PROBE_MAGIC_OFF 0x00      /* "PRBE" once the probe has finished */
#define PROBE_SP_OFF 0x04         /* sp at the entry */
#define PROBE_GP_OFF 0x08         /* gp at the entry */
#define PROBE_RA_OFF 0x0C         /* ra at the entry */
#define PROBE_FP_OFF 0x10         /* fp at the entry */
#define PROBE_MEMCPY_OFF 0x14     /* memcpy(copy, source, 8)'s answer */
#define PROBE_COPY0_OFF 0x18      /* the two words of the copy after it */
#define PROBE_COPY1_OFF 0x1C
#define PROBE_BZERO_OFF 0x20      /* bzero(copy + 1, 2)'s answer */
#define PROBE_ZEROED_OFF 0x24     /* the copy's first word after it */
#define PROBE_UNKNOWN_A_OFF 0x28  /* answers of numbers the kernel does not know */
#define PROBE_UNKNOWN_B_OFF 0x2C
#define PROBE_UNKNOWN_C_OFF 0x30
#define PROBE_COPY_ADDR_OFF 0x34  /* where the copy is */
#define PROBE_MAGIC 0x45425250

#define PROBE_SOURCE0 0x11223344  /* the words memcpy copies */
#define PROBE_SOURCE1 0x55667788
#define PROBE_UNKNOWN_A 0x99      /* the unknown numbers it calls */
#define PROBE_UNKNOWN_B 0x3D
#define PROBE_UNKNOWN_C 0x07

#endif
