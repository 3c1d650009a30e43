/* Far rendering's scene: a level in play with the game's far distance 2000 and fog start
 * 1500, and the frame render routine given its frame record (a0) with the packet area in
 * RAM. The routine copies the far distance inside and after the frame (VT_FAR_INSIDE and
 * VT_FAR_AFTER). */
#include "guest.h"
#include "vtlayout.h"

void vt_frame(const unsigned* record);

static unsigned packet_area[64];
static unsigned frame_record[VT_FRAME_RECORD_WORDS];

void vt_render_frame(void) {
    REG32(VT_FAR_WORD) = 2000;
    REG32(VT_FOG_WORD) = 1500;
    REG32(VT_PLAY_COUNT) = 1;
    REG32(VT_PLAY_FIRST) = 1;
    REG8(VT_PLAY_MODE) = 1;
    frame_record[VT_FRAME_RECORD_PACKETS] = (unsigned)packet_area;
    vt_frame(frame_record);
    __asm__ volatile("");  /* called, not jumped to: hooks at its entry see a call */
}
