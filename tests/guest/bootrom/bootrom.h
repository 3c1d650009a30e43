/* The boot ROM's fixed RAM words: what the runtime and the tests read. */
#ifndef VT_BOOTROM_H
#define VT_BOOTROM_H

#define BOOT_FRAMES 5          /* vblank interrupts the test body waits for */
#define BOOT_TIMER_TARGET 0x4000

/* Results, in the kernel area. */
#define BOOT_RESULTS 0x80000F00
#define BOOT_RESULT_WORDS 16
#define BOOT_MAGIC_OFF 0x00    /* "BOOT" once the body has started */
#define BOOT_VBLANKS_OFF 0x04  /* vblank interrupts the handler acknowledged */
#define BOOT_TIMERS_OFF 0x08   /* root counter interrupts the handler acknowledged */
#define BOOT_LOOPS_OFF 0x0C    /* passes of the wait loop */
#define BOOT_DONE_OFF 0x10     /* 1 when the body finished */
#define BOOT_STAGE_OFF 0x14    /* the last stage of the disc boot reached (BOOT_STAGE_*) */
#define BOOT_FAIL_OFF 0x18     /* why the disc boot stopped (BOOT_FAIL_*), 0 when the program started */
#define BOOT_ENTRY_OFF 0x1C    /* entry of the boot program, from its header */
#define BOOT_TADDR_OFF 0x20    /* where its text was loaded */
#define BOOT_TSIZE_OFF 0x24    /* bytes of text loaded */
#define BOOT_SP_OFF 0x28       /* stack pointer the program was started with */
#define BOOT_KCALLS_OFF 0x2C   /* kernel calls served */
#define BOOT_KUNKNOWN_OFF 0x30 /* kernel calls with an unknown number (answered -1) */
#define BOOT_KLAST_OFF 0x34    /* the last unknown call: 0xA00, 0xB00 or 0xC00 plus its number */
#define BOOT_DRIVE_OFF 0x38    /* 0x100 + the status byte of the drive's Getstat, 0 when none answered */
#define BOOT_GP_OFF 0x3C       /* gp the program was started with */
#define BOOT_SAVE_OFF 0x40     /* the handler's register save area */
#define BOOT_MAGIC 0x544F4F42

/* The same sixteen words in the scratchpad, where a run report carries them: written when
 * the boot program is started and when the fallback body ends; the kernel keeps its two
 * call counters current in both places. */
#define BOOT_SCRATCH 0x1F800380

/* Stages of the disc boot, in order. */
#define BOOT_STAGE_DRIVE 1     /* a disc is in the drive */
#define BOOT_STAGE_VOLUME 2    /* the primary volume descriptor was read */
#define BOOT_STAGE_CONFIG 3    /* SYSTEM.CNF was read */
#define BOOT_STAGE_FILE 4      /* the boot file was found */
#define BOOT_STAGE_HEADER 5    /* its PS-X EXE header was accepted */
#define BOOT_STAGE_LOADED 6    /* its text was loaded and its BSS cleared */
#define BOOT_STAGE_STARTED 7   /* control went to its entry */

/* Why the disc boot stopped; the fallback body runs after the first two. */
#define BOOT_FAIL_NO_DRIVE 1   /* no CD-ROM controller answers */
#define BOOT_FAIL_NO_DISC 2    /* the drive reports no disc or an open shell */
#define BOOT_FAIL_DRIVE 3      /* a command failed or went unanswered */
#define BOOT_FAIL_NO_VOLUME 4  /* no ISO 9660 primary volume descriptor at sector 16 */
#define BOOT_FAIL_DIRECTORY 5  /* a directory record or extent is malformed */
#define BOOT_FAIL_NO_CONFIG 6  /* no SYSTEM.CNF in the root directory */
#define BOOT_FAIL_NO_BOOT 7    /* SYSTEM.CNF has no usable BOOT line */
#define BOOT_FAIL_NO_FILE 8    /* the file the BOOT line names is missing */
#define BOOT_FAIL_NOT_EXE 9    /* the file does not begin with "PS-X EXE" */
#define BOOT_FAIL_BAD_SIZE 10  /* its text or BSS lies outside the loadable RAM or the file */

/* From BOOT_FAIL_DRIVE on a disc is in the drive that cannot be booted: the ROM then ends
 * the run through a BREAK of this code (the runtime's failed-boot code) with the reason in
 * a0, instead of the fallback body. */
#define BOOT_FAIL_BREAK 0xB0000

/* The boot program may occupy RAM from here up to the boot stack's reserve. */
#define BOOT_LOAD_LOW 0x00010000
#define BOOT_LOAD_HIGH 0x001F0000
#define BOOT_DEFAULT_SP 0x801FFF00

/* The stub-vector ROM (bootrom_stub.rom): the boot road with the CD-ROM interrupt on,
 * taken by its kernel's handler. */
#define BOOT_CD_IRQS 0x80000F60   /* CD-ROM interrupts the kernel's handler took */
#define BOOT_STUB_SAVE 0x80000F64 /* that handler's register save area (3 words) */

/* Kernel thread words the run loop reads. */
#define BOOT_PCB 0x80000E00
#define BOOT_TCB 0x80000E10
#define BOOT_TCB_SIZE 192

#endif
