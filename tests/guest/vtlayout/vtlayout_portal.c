/* Far rendering's portal scene: the player in sector 10 at the origin looking down +z,
 * sector 10's one portal across the view 100 units ahead leading to sector 11, and the
 * game's list of one entry, sector 10. The level structure (a0) names its block in RAM, so
 * that the render arena reads it from its copy. The frame render routine walks one portal
 * into sector 10 and leaves the list end as the sectors are drawn and after the frame
 * (VT_LIST_DRAWN and VT_LIST_AFTER). */
#include "guest.h"
#include "vtlayout.h"

void vt_frame(const unsigned* record);

#define LEVEL_STRUCTURE 0x80074458u
#define LEVEL_SOURCE 0x800776BCu
#define SECTOR_RECORDS 0x800776E4u
#define SECTOR_MARKS 0x80076E64u
#define RECORD(id) (VT_PORTAL_RECORDS + 0x40u * (id))
#define EDGES (VT_PORTAL_RECORDS + 0x800u)

static void sector(unsigned id, unsigned edges) {
    REG32(SECTOR_RECORDS + 4 * id) = RECORD(id);
    REG8(RECORD(id) + 41) = 255; /* no door */
    REG8(RECORD(id) + 44) = 255;
    REG8(RECORD(id) + 45) = 255;
    REG32(RECORD(id) + 20) = edges;
}

static void edge(unsigned at, short x0, short z0, short x1, short z1, unsigned neighbour) {
    REG16(at) = (unsigned short)x0;
    REG16(at + 2) = (unsigned short)z0;
    REG16(at + 4) = (unsigned short)x1;
    REG16(at + 6) = (unsigned short)z1;
    REG8(at + 12) = (unsigned char)neighbour;
    REG8(at + 14) = 255; /* the last */
}

void vt_portal_scene(unsigned frame) {
    if (frame == 0) {
        REG32(LEVEL_SOURCE) = VT_PORTAL_BLOCK;
        REG32(LEVEL_STRUCTURE + 0x70) = VT_PORTAL_BLOCK;
        for (unsigned id = 0; id < 255; ++id) REG8(SECTOR_MARKS + id) = 255;
    }
    REG32(VT_FAR_WORD) = 2000;
    REG32(VT_FOG_WORD) = 1500;
    REG32(VT_PLAY_COUNT) = 1;
    REG32(VT_PLAY_FIRST) = 1;
    REG8(VT_PLAY_MODE) = 1;
    REG8(0x80077624u) = 0;     /* yaw 0: the vector (256, 0) */
    REG16(0x80057798u) = 256;
    REG16(0x80057998u) = 0;
    REG32(0x800775BCu) = 0;    /* the player at the origin, in sector 10 */
    REG32(0x800775C0u) = 0;
    REG8(0x80077630u) = 10;
    sector(10, EDGES);
    sector(11, 0);
    edge(EDGES, 100, -50, 100, 50, 11);
    edge(VT_PORTAL_WALK_EDGE, -100, 200, 100, 200, 10);
    REG8(SECTOR_MARKS + 10) = 0;
    REG32(VT_LIST_START) = 320;
    REG32(VT_LIST_START + 4) = 10;
    REG32(VT_LIST_END_WORD) = VT_LIST_START + 8;
    vt_frame((const unsigned*)LEVEL_STRUCTURE);
    __asm__ volatile("");  /* called, not jumped to: hooks at its entry see a call */
}
