// The reverb: one step every second frame, working inside sound RAM from mBASE to its
// end. Reads and writes run in a fixed order, since that order decides which access
// raises the SPU interrupt.
#include "devices/spu/spu_internal.h"

namespace {

enum : uint32_t {
    dAPF1 = 0x1F801DC0u, dAPF2 = 0x1F801DC2u, vIIR = 0x1F801DC4u, vCOMB1 = 0x1F801DC6u,
    vCOMB2 = 0x1F801DC8u, vCOMB3 = 0x1F801DCAu, vCOMB4 = 0x1F801DCCu, vWALL = 0x1F801DCEu,
    vAPF1 = 0x1F801DD0u, vAPF2 = 0x1F801DD2u, mLSAME = 0x1F801DD4u, mRSAME = 0x1F801DD6u,
    mLCOMB1 = 0x1F801DD8u, mRCOMB1 = 0x1F801DDAu, mLCOMB2 = 0x1F801DDCu, mRCOMB2 = 0x1F801DDEu,
    dLSAME = 0x1F801DE0u, dRSAME = 0x1F801DE2u, mLDIFF = 0x1F801DE4u, mRDIFF = 0x1F801DE6u,
    mLCOMB3 = 0x1F801DE8u, mRCOMB3 = 0x1F801DEAu, mLCOMB4 = 0x1F801DECu, mRCOMB4 = 0x1F801DEEu,
    dLDIFF = 0x1F801DF0u, dRDIFF = 0x1F801DF2u, mLAPF1 = 0x1F801DF4u, mRAPF1 = 0x1F801DF6u,
    mLAPF2 = 0x1F801DF8u, mRAPF2 = 0x1F801DFAu, vLIN = 0x1F801DFCu, vRIN = 0x1F801DFEu,
};

// Volume-register products: signed 16 bits times a value, shifted by 15.
int32_t mul(uint32_t volume_reg, int64_t x) { return static_cast<int32_t>((static_cast<int16_t>(spu_reg(volume_reg)) * x) >> 15); }

// Byte address of work-area register X (an address in 8-byte units) at byte offset d.
uint32_t work_address(uint32_t reg, int32_t d) {
    const int64_t base = static_cast<int64_t>(spu_reg(SPU_REG_MBASE)) * 8;
    const int64_t size = SPU_RAM_SIZE - base;
    int64_t rel = (static_cast<int64_t>(spu_reg(reg)) * 8 + (static_cast<int64_t>(spu.reverb_addr) - base) + d) % size;
    if (rel < 0) rel += size;
    return static_cast<uint32_t>(base + rel) & 0x7FFFEu;
}

int32_t rd(uint32_t reg, int32_t d = 0) {
    const uint32_t a = work_address(reg, d);
    spu_irq_check(a, 2);
    return static_cast<int16_t>(spu.ram[a] | spu.ram[a + 1] << 8);
}

void wr(uint32_t reg, int32_t value, int writes) {
    if (!writes) return;
    const int16_t v = spu_clamp16(value);
    const uint32_t a = work_address(reg, 0);
    spu_irq_check(a, 2);
    spu.ram[a] = static_cast<uint8_t>(v);
    spu.ram[a + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

int32_t delay(uint32_t reg) { return -static_cast<int32_t>(spu_reg(reg)) * 8; }

// One reflection filter: [m] = [m - 1] + vIIR x (input + vWALL x [d] - [m - 1]).
void reflect(uint32_t m, uint32_t d, int32_t input, int writes) {
    const int32_t prev = rd(m, -2);
    const int32_t wall = rd(d);
    wr(m, prev + mul(vIIR, static_cast<int64_t>(input) + mul(vWALL, wall) - prev), writes);
}

int32_t combs(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4) {
    return mul(vCOMB1, rd(c1)) + mul(vCOMB2, rd(c2)) + mul(vCOMB3, rd(c3)) + mul(vCOMB4, rd(c4));
}

// One all-pass stage: x - vAPF x [m - D] is stored at m; returns [m - D] + vAPF x that.
int32_t all_pass(uint32_t m, uint32_t dreg, uint32_t vreg, int32_t x, int writes) {
    const int32_t y = x - mul(vreg, rd(m, delay(dreg)));
    wr(m, y, writes);
    return rd(m, delay(dreg)) + mul(vreg, spu_clamp16(y));
}

}  // namespace

void spu_reverb_step(int32_t in_left, int32_t in_right, int writes, int32_t out[2]) {
    const int32_t lin = mul(vLIN, in_left), rin = mul(vRIN, in_right);
    reflect(mLSAME, dLSAME, lin, writes);
    reflect(mRSAME, dRSAME, rin, writes);
    reflect(mLDIFF, dRDIFF, lin, writes);
    reflect(mRDIFF, dLDIFF, rin, writes);
    const int32_t lc = combs(mLCOMB1, mLCOMB2, mLCOMB3, mLCOMB4);
    const int32_t rc = combs(mRCOMB1, mRCOMB2, mRCOMB3, mRCOMB4);
    const int32_t a = all_pass(mLAPF1, dAPF1, vAPF1, lc, writes);
    const int32_t b = all_pass(mRAPF1, dAPF1, vAPF1, rc, writes);
    const int32_t a2 = all_pass(mLAPF2, dAPF2, vAPF2, a, writes);
    const int32_t b2 = all_pass(mRAPF2, dAPF2, vAPF2, b, writes);
    out[0] = mul(SPU_REG_REVERB_OUT_L, spu_clamp16(a2));
    out[1] = mul(SPU_REG_REVERB_OUT_R, spu_clamp16(b2));
    const uint32_t base = static_cast<uint32_t>(spu_reg(SPU_REG_MBASE)) * 8u;
    spu.reverb_addr = (spu.reverb_addr + 2) & 0x7FFFEu;
    if (spu.reverb_addr < base) spu.reverb_addr = base;
}
