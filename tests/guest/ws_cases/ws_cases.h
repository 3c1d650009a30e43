/* Fixed words of the widescreen site cases. */
#ifndef VT_WS_CASES_H
#define VT_WS_CASES_H

#define WS_REPEAT 0x80000F80  /* rounds over the positions (0 counts as 1) */
#define WS_OUT 0x80001000  /* one visibility mask per site kind, then their AND */
#define WS_KINDS 6
#define WS_POSITIONS 8     /* bit i of a mask: the object at the i-th x position is kept */

#endif
