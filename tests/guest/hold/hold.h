/* The hold program's fixed RAM words: the same places the live demo uses. */
#ifndef VT_HOLD_H
#define VT_HOLD_H

#define HOLD_MAGIC_ADDR 0x80000F80   /* "DEMO" once main has started */
#define HOLD_FRAMES_ADDR 0x80000F84  /* vblanks seen */
#define HOLD_RELEASE_ADDR 0x80000FA0 /* a non-zero word here ends the program */
#define HOLD_MAGIC 0x4F4D4544

#endif
