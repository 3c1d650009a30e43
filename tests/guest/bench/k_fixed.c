/* Fixed-point 3D math as games do it: a rotation matrix from a sine table, vertices
 * rotated, translated and projected, in C (4.12 fixed point, a divide per vertex) and on
 * the GTE (its rotation, translation and projection, average Z and normal clip). */
#include "kernels.h"

#define ONE 4096

static short sin_table[4096]; /* a full turn */
static short verts[3 * 4096];

/* Bhaskara's sine, in 4.12 for angle units of 1/4096 of a turn. */
static void make_sin(void) {
    for (int a = 0; a < 2048; ++a) {
        const int p = a * (2048 - a);
        const int v = 16 * p / ((5 * 2048 * 2048 - 4 * p) >> 12);
        sin_table[a] = (short)v;
        sin_table[a + 2048] = (short)-v;
    }
}

static int fsin(int a) { return sin_table[a & 4095]; }
static int fcos(int a) { return sin_table[(a + 1024) & 4095]; }

struct matrix {
    int m[3][3];
    int t[3];
};

static void mul33(int out[3][3], const int a[3][3], const int b[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = (a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j]) >> 12;
}

static void rotation(struct matrix* m, int ax, int ay, int az) {
    const int sx = fsin(ax), cx = fcos(ax), sy = fsin(ay), cy = fcos(ay), sz = fsin(az), cz = fcos(az);
    const int rx[3][3] = {{ONE, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
    const int ry[3][3] = {{cy, 0, sy}, {0, ONE, 0}, {-sy, 0, cy}};
    const int rz[3][3] = {{cz, -sz, 0}, {sz, cz, 0}, {0, 0, ONE}};
    int t[3][3];
    mul33(t, ry, rx);
    mul33(m->m, rz, t);
}

/* A round's pose: a rotation and a translation in front of the eye, from the sequence. */
static void next_pose(struct matrix* m, unsigned* s) {
    const int ax = (int)bench_next(s), ay = (int)bench_next(s), az = (int)bench_next(s);
    rotation(m, ax, ay, az);
    m->t[0] = (int)(bench_next(s) & 511) - 256;
    m->t[1] = (int)(bench_next(s) & 511) - 256;
    m->t[2] = 3000 + (int)(bench_next(s) & 1023);
}

static void make_verts(unsigned n, unsigned* s) {
    for (unsigned i = 0; i < 3 * n; ++i) verts[i] = (short)((int)(bench_next(s) & 2047) - 1024);
}

static unsigned isqrt(unsigned v) {
    unsigned r = 0, bit = 1u << 30;
    while (bit > v) bit >>= 2;
    while (bit) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return r;
}

unsigned k_fixmath(unsigned size, unsigned seed, unsigned rounds) {
    unsigned s = bench_seed(seed), sum = 0;
    if (size > 4096) size = 4096;
    make_sin();
    make_verts(size, &s);
    struct matrix m;
    for (unsigned r = 0; r < rounds; ++r) {
        next_pose(&m, &s);
        for (unsigned i = 0; i < size; ++i) {
            const int x = verts[3 * i], y = verts[3 * i + 1], z = verts[3 * i + 2];
            const int rx = ((m.m[0][0] * x + m.m[0][1] * y + m.m[0][2] * z) >> 12) + m.t[0];
            const int ry = ((m.m[1][0] * x + m.m[1][1] * y + m.m[1][2] * z) >> 12) + m.t[1];
            int rz = ((m.m[2][0] * x + m.m[2][1] * y + m.m[2][2] * z) >> 12) + m.t[2];
            if (rz < 256) rz = 256;
            const int sx = 160 + rx * 256 / rz, sy = 120 + ry * 256 / rz;
            sum += (unsigned)(sx & 0xFFFF) | (unsigned)sy << 16;
            sum ^= (unsigned)rz << 3;
            if (!(i & 3)) sum += isqrt((unsigned)(rx * rx + ry * ry));
        }
    }
    return sum;
}

/* The GTE as the libraries' macros drive it: each transfer followed by the nops they
 * leave before a command reads it. */
#define MTC2(v, r) __asm__ volatile("mtc2 %0, $" #r "\n\tnop" : : "r"(v))
#define CTC2(v, r) __asm__ volatile("ctc2 %0, $" #r "\n\tnop" : : "r"(v))
#define MFC2(r)                                                                  \
    ({                                                                           \
        unsigned v_;                                                             \
        __asm__ volatile("mfc2 %0, $" #r "\n\tnop" : "=r"(v_));                  \
        v_;                                                                      \
    })
#define GTE_CMD(c) __asm__ volatile("nop\n\tnop\n\tcop2 " #c : : : "memory")

static void gte_set_matrix(const struct matrix* m) {
    CTC2((unsigned)(m->m[0][0] & 0xFFFF) | (unsigned)m->m[0][1] << 16, 0);
    CTC2((unsigned)(m->m[0][2] & 0xFFFF) | (unsigned)m->m[1][0] << 16, 1);
    CTC2((unsigned)(m->m[1][1] & 0xFFFF) | (unsigned)m->m[1][2] << 16, 2);
    CTC2((unsigned)(m->m[2][0] & 0xFFFF) | (unsigned)m->m[2][1] << 16, 3);
    CTC2((unsigned)m->m[2][2], 4);
    CTC2((unsigned)m->t[0], 5);
    CTC2((unsigned)m->t[1], 6);
    CTC2((unsigned)m->t[2], 7);
}

unsigned k_gte(unsigned size, unsigned seed, unsigned rounds) {
    unsigned s = bench_seed(seed), sum = 0;
    if (size > 4096) size = 4096;
    unsigned sr;
    __asm__ volatile("mfc0 %0, $12" : "=r"(sr));
    __asm__ volatile("mtc0 %0, $12\n\tnop" : : "r"(sr | 0x40000000u)); /* the GTE on */
    make_sin();
    make_verts(size, &s);
    CTC2(160u << 16, 24); /* screen offset */
    CTC2(120u << 16, 25);
    CTC2(256u, 26);       /* projection plane */
    CTC2(0x155u, 29);     /* ZSF3: a third */
    struct matrix m;
    for (unsigned r = 0; r < rounds; ++r) {
        next_pose(&m, &s);
        gte_set_matrix(&m);
        for (unsigned i = 0; i < size; ++i) {
            const unsigned xy = (unsigned)(verts[3 * i] & 0xFFFF) | (unsigned)verts[3 * i + 1] << 16;
            MTC2(xy, 0);
            MTC2((unsigned)verts[3 * i + 2], 1);
            GTE_CMD(0x0180001); /* RTPS */
            sum += MFC2(25) ^ MFC2(26) << 1;
            sum ^= MFC2(27) + MFC2(19);
            sum += MFC2(9) + MFC2(10) + MFC2(11);
            if ((i & 3) == 3) {
                GTE_CMD(0x158002D); /* AVSZ3 of the last three */
                sum += MFC2(7);
                /* a normal clip of three points of the data */
                MTC2(xy, 12);
                MTC2(xy ^ 0x00400030u, 13);
                MTC2(xy + 0x00200050u, 14);
                GTE_CMD(0x1400006); /* NCLIP */
                sum ^= MFC2(24);
            }
        }
    }
    return sum;
}
