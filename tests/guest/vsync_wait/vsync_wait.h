/* Fixed RAM words of the vsync wait program. */
#ifndef VT_VSYNC_WAIT_H
#define VT_VSYNC_WAIT_H

#define VW_SELECT 0x80000F80       /* 1: the GPU status pointer is not the GPU's (the loader writes it) */
#define VW_COUNTER 0x80001000      /* the vsync counter the query routine returns */
#define VW_GPUSTAT_PTR 0x80001004  /* holds the GPU status address */
#define VW_TIMER1_PTR 0x80001008   /* holds root counter 1's address */
#define VW_TIMER1_CACHE 0x8000100C /* the counter value of the last query */
#define VW_OUT 0x80001010          /* the program's results */

#define VW_COUNTER_VALUE 7
#define VW_TIMER1_CACHE_VALUE 5

#endif
