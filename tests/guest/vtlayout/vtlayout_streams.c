/* The streamed-read scene: each frame the game's streamed-read routine asks for two sectors
 * from LBA 16 into VT_STREAM_DEST, its completion byte set to 9 first; the routine keeps
 * the t9 the game layer left in VT_STREAM_T9, and the byte goes to VT_STREAM_SEEN with a
 * mark once the call returned. */
#include "guest.h"
#include "vtlayout.h"

void vt_stream_read(unsigned sector, unsigned destination, unsigned bytes, unsigned offset,
                    volatile unsigned char* done);

static volatile unsigned char done;

void vt_stream_scene(void) {
    REG32(VT_STREAM_BOUND) = 0x80200000u;
    done = 9;
    vt_stream_read(16, VT_STREAM_DEST, 4096, 0, &done);
    REG32(VT_STREAM_SEEN) = 0x5A5A5A00u | done;
}
