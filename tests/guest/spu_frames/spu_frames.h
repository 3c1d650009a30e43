/* A boot ROM that lets a long run of frames pass with the SPU on: it waits for each
 * vblank flag, reads the SPU status once a frame and ends the run at PC 0. */
#ifndef SPU_FRAMES_H
#define SPU_FRAMES_H

#define SPU_FRAMES_COUNT 600
/* RAM words: the frames counted so far, and the frame limit (0: SPU_FRAMES_COUNT)
 * that a test may leave before the run. */
#define SPU_FRAMES_DONE 0x80000100
#define SPU_FRAMES_LIMIT 0x80000104

#endif
