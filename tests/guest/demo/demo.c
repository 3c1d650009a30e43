/* A demo program of our own: sets up a 320x240 display, projects the corners of a
 * square through the GTE and draws them as a flat polygon, a textured semi-transparent
 * quad over it, plays one sound on SPU voice 0, reads pad 1 each frame, runs for
 * DEMO_FRAMES frames, leaves a copy of its result words in the scratchpad and returns.
 * Its result words are cleared and copied through the kernel's bzero and memcpy.
 * Built with DEMO_LIVE it runs until pad 1's START, the release word or its frame limit,
 * turning the triangle about (DEMO_SPIN_X, DEMO_SPIN_Y), and returns which one it was. */
#include "demo.h"
#include "guest.h"
#include "kcalls.h"

#define GP0 0x1F801810
#define GP1 0x1F801814
#define GPUSTAT 0x1F801814
#define JOY_DATA 0x1F801040
#define JOY_STAT 0x1F801044
#define JOY_MODE 0x1F801048
#define JOY_CTRL 0x1F80104A
#define JOY_BAUD 0x1F80104E
#define TIMER1_COUNT 0x1F801110
#define TIMER1_MODE 0x1F801114
#define SPU_BASE 0x1F801C00
#define SPU_MAIN_VOL_L 0x1F801D80
#define SPU_MAIN_VOL_R 0x1F801D82
#define SPU_KON_LO 0x1F801D88
#define SPU_ADDR 0x1F801DA6
#define SPU_FIFO 0x1F801DA8
#define SPU_CNT 0x1F801DAA
#define SPU_XFER 0x1F801DAC

static volatile unsigned* const results = (volatile unsigned*)DEMO_RESULTS;

static unsigned rgb15(unsigned r, unsigned g, unsigned b) { return (r >> 3) | (g >> 3) << 5 | (b >> 3) << 10; }

static void gp0(unsigned w) {
    while (!(REG32(GPUSTAT) & 0x04000000)) {}
    REG32(GP0) = w;
}

static void draw_area(void) {
    gp0(0xE3000000);                    /* drawing area from (0, 0) */
    gp0(0xE4000000 | 239 << 10 | 319);  /* to (319, 239) */
    gp0(0xE5000000);                    /* no offset */
}

static void display_setup(void) {
    REG32(GP1) = 0x00000000;            /* reset */
    REG32(GP1) = 0x06C60260;            /* horizontal range 608..3168 */
    REG32(GP1) = 0x07040010;            /* vertical range 16..256 */
    REG32(GP1) = 0x08000001;            /* 320x240, NTSC, 15-bit */
    REG32(GP1) = 0x05000000;            /* display starts at VRAM (0, 0) */
    REG32(GP1) = 0x03000000;            /* display on */
    gp0(0xE1000000 | 0x400 | 10);       /* draw to display, texture page (640, 0) */
#ifndef DEMO_AREA_EACH_FRAME
    draw_area();
#endif
}

/* A 16x16 15-bit texture at (640, 0): a checker of white and black texels with the
 * semi-transparency bit set on the white ones. */
static void upload_texture(void) {
    gp0(0xA0000000);
    gp0(0x00000000 | 640);
    gp0(16 << 16 | 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; x += 2) {
            unsigned a = ((x >> 2) ^ (y >> 2)) & 1 ? 0xFFFF : 0x0001;
            gp0(a | a << 16);
        }
}

/* The GTE: rotation identity, no translation, screen distance 256 and the centre at
 * (160, 120); RTPS gives the screen coordinates of one vertex. The drawing-area form
 * puts the centre 0.6 pixels right of column 160: the integer coordinates stay those of
 * the other forms, the precise ones lie 0.6 pixels right of them. */
#ifdef DEMO_AREA_EACH_FRAME
#define DEMO_OFX (160 << 16 | 0x999A)
#else
#define DEMO_OFX (160 << 16)
#endif
static void gte_setup(void) {
    unsigned sr;
    __asm__ volatile("mfc0 %0, $12" : "=r"(sr));
    __asm__ volatile("mtc0 %0, $12" : : "r"(sr | 0x40000000));
    const unsigned one = 0x1000;
    __asm__ volatile(
        "ctc2 %0, $0\n ctc2 $zero, $1\n ctc2 %0, $2\n ctc2 $zero, $3\n ctc2 %0, $4\n"
        "ctc2 $zero, $5\n ctc2 $zero, $6\n ctc2 $zero, $7\n"
        "ctc2 %1, $24\n ctc2 %2, $25\n ctc2 %3, $26\n"
        :
        : "r"(one), "r"(DEMO_OFX), "r"(120 << 16), "r"(256));
}

#ifndef DEMO_AREA_EACH_FRAME
static unsigned project(int x, int y, int z) {
    unsigned xy = (unsigned)(x & 0xFFFF) | (unsigned)y << 16, sxy;
    __asm__ volatile(
        "mtc2 %1, $0\n mtc2 %2, $1\n nop\n nop\n .word 0x4A180001\n mfc2 %0, $14\n nop\n"
        : "=r"(sxy)
        : "r"(xy), "r"(z));
    return sxy;
}
#else
/* RTPS of one vertex whose screen word goes to *out with SWC2, as games build their
 * packets; returned as well. */
static unsigned project_to(int x, int y, int z, volatile unsigned* out) {
    unsigned xy = (unsigned)(x & 0xFFFF) | (unsigned)y << 16;
    __asm__ volatile("mtc2 %0, $0\n mtc2 %1, $1\n nop\n nop\n .word 0x4A180001\n swc2 $14, 0(%2)\n nop\n"
                     :
                     : "r"(xy), "r"(z), "r"(out)
                     : "memory");
    return *out;
}
#endif

#ifdef DEMO_LIVE
/* sin(k x 2pi / 64) x 4096 for a quarter turn. */
static const short kQuarterSine[17] = {0,    401,  799,  1189, 1567, 1931, 2276, 2598, 2896,
                                       3166, 3406, 3612, 3784, 3920, 4017, 4076, 4096};

static int sine64(unsigned k) {
    k &= 63;
    const int q = (int)(k & 15), v = (k & 16) ? kQuarterSine[16 - q] : kQuarterSine[q];
    return k >= 32 ? -v : v;
}

/* Model offsets about the turning point turned by frame/64 of a turn; at depth 512 the
 * screen shows them at half size about the centre (160, 120). */
#ifdef DEMO_AREA_EACH_FRAME
static unsigned project_turned_to(int dx, int dy, unsigned frame, volatile unsigned* out) {
    const int s = sine64(frame), c = sine64(frame + 16);
    const int cx = (DEMO_SPIN_X - 160) * 2, cy = (DEMO_SPIN_Y - 120) * 2;
    return project_to(cx + ((dx * c - dy * s) >> 12), cy + ((dx * s + dy * c) >> 12), 512, out);
}
#else
static unsigned project_turned(int dx, int dy, unsigned frame) {
    const int s = sine64(frame), c = sine64(frame + 16);
    const int cx = (DEMO_SPIN_X - 160) * 2, cy = (DEMO_SPIN_Y - 120) * 2;
    return project(cx + ((dx * c - dy * s) >> 12), cy + ((dx * s + dy * c) >> 12), 512);
}
#endif
#endif

#ifdef DEMO_AREA_EACH_FRAME
/* The drawing-area form sends its triangle as games do: a packet of a display list the
 * GTE's SWC2 fills, through DMA channel 2. */
#define D2_MADR 0x1F8010A0
#define D2_BCR 0x1F8010A4
#define D2_CHCR 0x1F8010A8
#define DPCR 0x1F8010F0

static volatile unsigned tri_packet[5], list_end[1];

static void triangle(int frame) {
    volatile unsigned* p = tri_packet;
    p[0] = 4u << 24 | ((unsigned)list_end & 0xFFFFFF);
    p[1] = 0x20000000 | DEMO_TRI_B << 16 | DEMO_TRI_G << 8 | DEMO_TRI_R;
#ifdef DEMO_LIVE
    results[DEMO_SXY0_OFF / 4] = project_turned_to(-40, -40, frame, &p[2]);
    project_turned_to(120, -40, frame, &p[3]);
    project_turned_to(-40, 120, frame, &p[4]);
#else
    (void)frame;
    results[DEMO_SXY0_OFF / 4] = project_to(-80, -80, 512, &p[2]);
    project_to(80, -80, 512, &p[3]);
    project_to(-80, 80, 512, &p[4]);
#endif
    list_end[0] = 0x00FFFFFF;
    while (!(REG32(GPUSTAT) & 0x04000000)) {}
    REG32(GP1) = 0x04000002; /* DMA: CPU to GP0 */
    REG32(DPCR) |= 0x800;
    REG32(D2_MADR) = (unsigned)tri_packet & 0xFFFFFF;
    REG32(D2_BCR) = 0;
    REG32(D2_CHCR) = 0x01000401; /* linked list, from RAM, start */
    while (REG32(D2_CHCR) & 0x01000000) {}
}
#else
static void triangle(int frame) {
    /* A square at depth 512 projected: half size on screen. */
#ifdef DEMO_LIVE
    const unsigned a = project_turned(-40, -40, frame), b = project_turned(120, -40, frame),
                   c = project_turned(-40, 120, frame);
#else
    (void)frame;
    const unsigned a = project(-80, -80, 512), b = project(80, -80, 512), c = project(-80, 80, 512);
#endif
    results[DEMO_SXY0_OFF / 4] = a;
    gp0(0x20000000 | DEMO_TRI_B << 16 | DEMO_TRI_G << 8 | DEMO_TRI_R); /* flat triangle */
    gp0(a);
    gp0(b);
    gp0(c);
}
#endif

static void draw_frame(unsigned frame) {
#ifdef DEMO_AREA_EACH_FRAME
    draw_area();  /* each frame, as games set it */
#endif
    gp0(0x02000000 | DEMO_BG_B << 16 | DEMO_BG_G << 8 | DEMO_BG_R); /* clear */
    gp0(0);
    gp0(240 << 16 | 320);
    triangle((int)frame);
    /* Textured, semi-transparent quad at (200, 40)-(232, 72), raw texture. */
    gp0(0x2F000000 | 0x808080);
    gp0(40 << 16 | 200);
    gp0(0x00000000);                     /* u, v = 0, 0; no CLUT (15-bit) */
    gp0(40 << 16 | 232);
    gp0(0x010A0000 | 15);                /* page (640, 0), 15-bit, average */
    gp0(72 << 16 | 200);
    gp0(15 << 8);
    gp0(72 << 16 | 232);
    gp0(15 << 8 | 15);
    (void)frame;
}

/* One byte through the serial port to pad 1 and its answer. */
static unsigned pad_exchange(unsigned byte) {
    while (!(REG16(JOY_STAT) & 1)) {}
    REG8(JOY_DATA) = byte;
    while (!(REG16(JOY_STAT) & 2)) {}
    return REG8(JOY_DATA);
}

static void read_pad(void) {
    REG16(JOY_MODE) = 0x000D;
    REG16(JOY_BAUD) = 0x0088;
    REG16(JOY_CTRL) = 0x1003; /* TX on, select port 1 */
    pad_exchange(0x01);
    const unsigned id = pad_exchange(0x42);
    pad_exchange(0x00);
    const unsigned lo = pad_exchange(0x00);
    const unsigned hi = pad_exchange(0x00);
    REG16(JOY_CTRL) = 0;
    results[DEMO_PAD_ID_OFF / 4] = id;
    results[DEMO_PAD_OFF / 4] = lo | hi << 8;
}

/* One ADPCM block of a square wave at sound RAM 0x1000, looping, on voice 0. */
static void play_sound(void) {
    REG16(SPU_CNT) = 0x8000;             /* SPU on, transfers stopped */
    REG16(SPU_XFER) = 0x0004;
    REG16(SPU_ADDR) = 0x1000 >> 3;
    REG16(SPU_FIFO) = 0x0700;            /* shift 0, filter 0; loop start, repeat and end */
    for (int i = 0; i < 7; ++i) REG16(SPU_FIFO) = i < 4 ? 0x7777 : 0x8888;
    REG16(SPU_CNT) = 0x8010;             /* manual write */
    while (REG16(0x1F801DAE) & 0x0400) {}
    REG16(SPU_CNT) = 0xC000;             /* on, unmuted */
    REG16(SPU_MAIN_VOL_L) = 0x3FFF;
    REG16(SPU_MAIN_VOL_R) = 0x3FFF;
    REG16(SPU_BASE + 0x0) = 0x3FFF;      /* voice 0 volume */
    REG16(SPU_BASE + 0x2) = 0x3FFF;
    REG16(SPU_BASE + 0x4) = 0x1000;      /* 44.1 kHz */
    REG16(SPU_BASE + 0x6) = 0x1000 >> 3; /* start address */
    REG16(SPU_BASE + 0x8) = 0x00FF;      /* attack fastest, sustain level full */
    REG16(SPU_BASE + 0xA) = 0x0000;
    REG16(SPU_KON_LO) = 0x0001;
}

static void next_vblank(void) {
    while (!(REG32(I_STAT) & 1)) {}
    REG32(I_STAT) = ~1u;
}

static void wait_vblank(void) {
    next_vblank();
    ++results[DEMO_VBLANKS_OFF / 4];
}

/* Root counter 1 counts the scan lines (its hblank source) of one frame, before the
 * display set-up chooses a video mode: the timing the console started with. Writing
 * its mode restarts it at 0. The first flag may be an old one: the count starts at a
 * fresh one. */
static unsigned frame_lines(void) {
    next_vblank();
    next_vblank();
    REG16(TIMER1_MODE) = 0x0100;
    next_vblank();
    return REG16(TIMER1_COUNT);
}

int main(void) {
    k_bzero((void*)results, DEMO_RESULT_WORDS * 4);
    results[DEMO_MAGIC_OFF / 4] = DEMO_MAGIC;
    REG32(I_MASK) = 0;
    results[DEMO_LINES_OFF / 4] = frame_lines();
    display_setup();
    gte_setup();
    upload_texture();
    play_sound();
    REG32(I_STAT) = 0;
#ifdef DEMO_LIVE
    volatile unsigned* const release = (volatile unsigned*)DEMO_RELEASE;
    *release = 0;
    /* The step goes through a pointer and the result words through the kernel's memcpy
     * every frame, so call traces of a live run see both kinds of call. */
    void (*volatile step)(unsigned) = draw_frame;
    int status = DEMO_EXIT_FRAME_LIMIT;
    for (unsigned frame = 0; frame < DEMO_LIVE_FRAMES; ++frame) {
        step(frame);
        read_pad();
        wait_vblank();
        results[DEMO_FRAMES_OFF / 4] = frame + 1;
        k_memcpy((void*)DEMO_SCRATCH, (const void*)results, DEMO_RESULT_WORDS * 4);
        if (!(results[DEMO_PAD_OFF / 4] & 0x0008)) {
            status = DEMO_EXIT_PAD_START;
            break;
        }
        if (*release) {
            status = 0;
            break;
        }
    }
#else
    const int status = 0;
    for (unsigned frame = 0; frame < DEMO_FRAMES; ++frame) {
        draw_frame(frame);
        read_pad();
        wait_vblank();
        results[DEMO_FRAMES_OFF / 4] = frame + 1;
    }
#endif
    results[DEMO_DONE_OFF / 4] = 1;
    k_memcpy((void*)DEMO_SCRATCH, (const void*)results, DEMO_RESULT_WORDS * 4);
    return status;
}
