/* The demo's picture drawn as games draw theirs: each frame a display list of an
 * ordering table (its empty entries with the packets linked between them) goes to the
 * GPU through DMA channel 2, into one of two buffers at VRAM y 0 and y 256 in turn. The
 * draw area and offset of the buffer are written before each list, and the display
 * shows the buffer just drawn. Runs DL_FRAMES frames and returns. */
#include "demo.h"
#include "guest.h"
#include "kcalls.h"

#define GP0 0x1F801810
#define GP1 0x1F801814
#define GPUSTAT 0x1F801814
#define D2_MADR 0x1F8010A0
#define D2_BCR 0x1F8010A4
#define D2_CHCR 0x1F8010A8
#define DPCR 0x1F8010F0

#ifndef DL_FRAMES
#define DL_FRAMES 6
#endif

static volatile unsigned* const results = (volatile unsigned*)DEMO_RESULTS;

/* The list: OT entry 0, the clear, OT entry 1, the triangle and the quad, the end. */
static unsigned ot0[1], fill[4], ot1[1], tri[5], quad[10], ot_end[1];

static void gp0(unsigned w) {
    while (!(REG32(GPUSTAT) & 0x04000000)) {}
    REG32(GP0) = w;
}

static unsigned node_header(unsigned words, const unsigned* next) {
    return words << 24 | ((unsigned)next & 0xFFFFFF);
}

static void build_list(unsigned y) {
    ot0[0] = node_header(0, fill);
    fill[0] = node_header(3, ot1);
    fill[1] = 0x02000000 | DEMO_BG_B << 16 | DEMO_BG_G << 8 | DEMO_BG_R;
    fill[2] = y << 16;
    fill[3] = 240 << 16 | 320;
    ot1[0] = node_header(0, tri);
    tri[0] = node_header(4, quad);
    tri[1] = 0x20000000 | DEMO_TRI_B << 16 | DEMO_TRI_G << 8 | DEMO_TRI_R;
    tri[2] = 40 << 16 | 80;
    tri[3] = 40 << 16 | 240;
    tri[4] = 200 << 16 | 80;
    quad[0] = node_header(9, ot_end);
    quad[1] = 0x2F000000 | 0x808080; /* semi-transparent, raw texture */
    quad[2] = 40 << 16 | 200;
    quad[3] = 0x00000000;
    quad[4] = 40 << 16 | 232;
    quad[5] = 0x010A0000 | 15;
    quad[6] = 72 << 16 | 200;
    quad[7] = 15 << 8;
    quad[8] = 72 << 16 | 232;
    quad[9] = 15 << 8 | 15;
    ot_end[0] = 0x00FFFFFF;
}

static void send_list(void) {
    REG32(GP1) = 0x04000002; /* DMA: CPU to GP0 */
    REG32(D2_MADR) = (unsigned)ot0 & 0xFFFFFF;
    REG32(D2_BCR) = 0;
    REG32(D2_CHCR) = 0x01000401; /* linked list, from RAM, start */
    while (REG32(D2_CHCR) & 0x01000000) {}
}

static void upload_texture(void) {
    gp0(0xA0000000);
    gp0(640);
    gp0(16 << 16 | 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; x += 2) {
            unsigned a = ((x >> 2) ^ (y >> 2)) & 1 ? 0xFFFF : 0x0001;
            gp0(a | a << 16);
        }
}

static void wait_vblank(void) {
    while (!(REG32(I_STAT) & 1)) {}
    REG32(I_STAT) = ~1u;
}

int main(void) {
    k_bzero((void*)results, DEMO_RESULT_WORDS * 4);
    results[DEMO_MAGIC_OFF / 4] = DEMO_MAGIC;
    REG32(I_MASK) = 0;
    REG32(GP1) = 0x00000000;
    REG32(GP1) = 0x06C60260;
    REG32(GP1) = 0x07040010;
    REG32(GP1) = 0x08000001; /* 320x240, NTSC, 15-bit */
    REG32(GP1) = 0x03000000;
    gp0(0xE1000000 | 10);     /* texture page (640, 0) */
    upload_texture();
    REG32(DPCR) |= 0x800;     /* DMA channel 2 on */
    REG32(I_STAT) = 0;
    for (unsigned frame = 0; frame < DL_FRAMES; ++frame) {
        const unsigned y = (frame & 1) * 256;
        gp0(0xE3000000 | y << 10);
        gp0(0xE4000000 | (y + 239) << 10 | 319);
        gp0(0xE5000000 | y << 11);
        build_list(y);
        send_list();
        REG32(GP1) = 0x05000000 | y << 10; /* show what was drawn */
        wait_vblank();
        results[DEMO_FRAMES_OFF / 4] = frame + 1;
    }
    results[DEMO_DONE_OFF / 4] = 1;
    return 0;
}
