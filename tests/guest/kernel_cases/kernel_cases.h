/* Fixed RAM words of the kernel cases (the case select and output words are those of
 * the recompiler cases, which the tests' machine writes and reads). */
#ifndef VT_KERNEL_CASES_H
#define VT_KERNEL_CASES_H

#include "../recomp_cases/recomp_cases.h"

/* The kernel runs at 0x80000500 and ends below 0x80000E00. */
#define KC_RESULTS 0x80000F00
#define KC_LOW 0x0F00          /* KC_RESULTS from 0x80000000, for the handlers */
#define KC_VBLANKS_OFF 0x00    /* vblank interrupts the kernel's handler acknowledged */
#define KC_TIMERS_OFF 0x04     /* root counter interrupts it acknowledged */
#define KC_SAVE_OFF 0x40       /* the handler's register save area */

#endif
