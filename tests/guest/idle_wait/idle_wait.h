/* Fixed RAM words of the idle-wait program. */
#ifndef VT_IDLE_WAIT_H
#define VT_IDLE_WAIT_H

#define IDLE_OUT 0x80001000     /* result words: ticks seen, waits finished, a checksum */
#define IDLE_TICKS 400          /* root counter 2 interrupts the program waits for */
#define IDLE_TIMER_TARGET 0x8000 /* cycles between them */

#endif
