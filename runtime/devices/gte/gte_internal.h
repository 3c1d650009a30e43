/* Inside the GTE: the unpacked working copy a command runs on, and the helpers its
 * files share. Not for other modules. */
#ifndef MORVELANT_GTE_INTERNAL_H
#define MORVELANT_GTE_INTERNAL_H
#include <stdint.h>

#include "devices/gte/gte.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The register file as the arithmetic wants it: 16-bit fields as 16-bit values,
 * vectors and matrices as arrays. Derived registers (SXYP, IRGB, ORGB, LZCR) are
 * rebuilt when packing. */
typedef struct gte_work {
    int16_t v[3][3];        /* V0..V2, each X, Y, Z */
    uint8_t rgbc[4];        /* R, G, B, CODE */
    uint16_t otz;
    int16_t ir[4];          /* IR0..IR3 */
    int16_t sxy[3][2];      /* SXY0..SXY2, each X, Y */
    uint16_t sz[4];
    uint8_t rgb[3][4];      /* colour FIFO */
    int32_t mac[4];
    int16_t mtx[3][3][3];   /* RT, LLM, LCM, each row by row */
    int32_t tr[3], bk[3], fc[3];
    int32_t ofx, ofy;
    uint16_t h;
    int16_t dqa;
    int32_t dqb;
    int16_t zsf3, zsf4;
    uint32_t flag;
} gte_work;

enum { GTE_MTX_RT = 0, GTE_MTX_LLM = 1, GTE_MTX_LCM = 2 };

/* FLAG starts at 0. With all 0 only what RTPS and RTPT read is unpacked (V0..V2, the
 * screen and depth FIFOs, RT, TR, OFX, OFY, H, DQA, DQB): the other fields stay unset,
 * and pack with all 0 writes only what they write (IR, MAC, the two FIFOs, FLAG). */
void gte_unpack(const cpu_state* cpu, gte_work* w, int all);
/* Writes every data register a command can change, and FLAG, in canonical form. */
void gte_pack(cpu_state* cpu, const gte_work* w, int all);

/* The projection's divide: h / z as 0..0x1FFFF, 1.16 fixed point; sets the divide
 * overflow bit in *flag when h >= 2 z. */
uint32_t gte_divide(uint16_t h, uint16_t z, uint32_t* flag);

/* The view ring side of a projection: fills the pending slot, if any. */
void gte_view_capture(const gte_work* w, int aspect_applied, int32_t num, int32_t den);

#ifdef __cplusplus
}
#endif
#endif
