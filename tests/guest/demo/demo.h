/* The demo program's fixed RAM words: what the tests read after a run. */
#ifndef VT_DEMO_H
#define VT_DEMO_H

#ifndef DEMO_FRAMES
#define DEMO_FRAMES 4           /* frames drawn before the program returns (demo_long: 1200) */
#endif
#define DEMO_RESULTS 0x80000F80
#define DEMO_RESULT_WORDS 8
#define DEMO_SCRATCH 0x1F8003C0 /* a copy of the result words, made when main finished */
#define DEMO_MAGIC_OFF 0x00     /* "DEMO" once main has started */
#define DEMO_FRAMES_OFF 0x04    /* frames drawn */
#define DEMO_VBLANKS_OFF 0x08   /* vblank flags seen */
#define DEMO_PAD_OFF 0x0C       /* last button word of pad 1 (active low) */
#define DEMO_PAD_ID_OFF 0x10    /* the pad's ID byte (0x41 for a digital pad) */
#define DEMO_SXY0_OFF 0x14      /* screen XY of the first projected vertex */
#define DEMO_DONE_OFF 0x18      /* 1 when main finished */
#define DEMO_LINES_OFF 0x1C     /* scan lines of a frame at start (263 NTSC, 314 PAL) */
#define DEMO_MAGIC 0x4F4D4544

/* demo-live (built with DEMO_LIVE): the triangle turns 1/64 turn a frame about screen
 * (140, 100) until pad 1's START, a non-zero release word, or the frame limit. The
 * release word is cleared at start: set it once the frame word is non-zero. */
#define DEMO_RELEASE 0x80000FA0
/* What main returns, which the runtime's run report names as the end: pad 1's START
 * ("pad_start"), the frame limit ("frame_limit"); 0 otherwise ("guest_return"). */
#define DEMO_EXIT_PAD_START 0xE0001
#define DEMO_EXIT_FRAME_LIMIT 0xE0002
#define DEMO_LIVE_FRAMES 36000
#define DEMO_SPIN_X 140
#define DEMO_SPIN_Y 100

/* Where the demo draws: a 320x240 display at VRAM (0, 0), the texture page at (640, 0),
 * the flat background colour and the flat triangle colour (15-bit). */
#define DEMO_BG_R 0x00
#define DEMO_BG_G 0x00
#define DEMO_BG_B 0x80
#define DEMO_TRI_R 0xF8
#define DEMO_TRI_G 0x00
#define DEMO_TRI_B 0x00

#endif
