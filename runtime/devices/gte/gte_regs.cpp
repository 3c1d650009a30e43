// The GTE register file: read-back rules, write side effects and the canonical form
// in which cpu_state keeps it, so that a plain load of a stored word is the read value.
#include <bit>

#include "devices/gte/gte_hooks.h"
#include "devices/gte/gte_internal.h"

namespace {

uint32_t sext16(uint32_t v) { return uint32_t(int32_t(int16_t(v))); }
uint32_t zext16(uint32_t v) { return v & 0xFFFFu; }

uint32_t irgb_component(int16_t ir) {
    if (ir <= 0) return 0;
    if (ir > 4095) return 31;
    return uint32_t(ir) >> 7;
}

uint32_t irgb_of(const cpu_state* cpu) {
    return gte_pack_irgb(int16_t(cpu->gte_data[GTE_IR1]), int16_t(cpu->gte_data[GTE_IR2]),
                         int16_t(cpu->gte_data[GTE_IR3]));
}

// Control registers that hold one s16 in a 32-bit word.
bool ctrl_is_s16(uint32_t reg) {
    switch (reg) {
    case GTE_RT33: case GTE_L33: case GTE_LB3: case GTE_H: case GTE_DQA:
    case GTE_ZSF3: case GTE_ZSF4:
        return true;
    default:
        return false;
    }
}

}  // namespace

extern "C" {

uint32_t gte_lzcr(uint32_t lzcs) {
    if (int32_t(lzcs) < 0) lzcs = ~lzcs;
    return uint32_t(std::countl_zero(lzcs));
}

uint32_t gte_pack_irgb(int16_t ir1, int16_t ir2, int16_t ir3) {
    return irgb_component(ir1) | (irgb_component(ir2) << 5) | (irgb_component(ir3) << 10);
}

void gte_canonicalize(cpu_state* cpu) {
    uint32_t* d = cpu->gte_data;
    uint32_t* c = cpu->gte_ctrl;
    d[GTE_VZ0] = sext16(d[GTE_VZ0]);
    d[GTE_VZ1] = sext16(d[GTE_VZ1]);
    d[GTE_VZ2] = sext16(d[GTE_VZ2]);
    d[GTE_OTZ] = zext16(d[GTE_OTZ]);
    for (uint32_t r = GTE_IR0; r <= GTE_IR3; ++r) d[r] = sext16(d[r]);
    d[GTE_SXYP] = d[GTE_SXY2];
    for (uint32_t r = GTE_SZ0; r <= GTE_SZ3; ++r) d[r] = zext16(d[r]);
    d[GTE_IRGB] = d[GTE_ORGB] = irgb_of(cpu);
    d[GTE_LZCR] = gte_lzcr(d[GTE_LZCS]);
    for (uint32_t r = 0; r < 32; ++r)
        if (ctrl_is_s16(r)) c[r] = sext16(c[r]);
}

void gte_after_state_load(cpu_state* cpu) {
    gte_state_loaded(cpu);
}

uint32_t gte_mfc2(const cpu_state* cpu, uint32_t reg) {
    const uint32_t* d = cpu->gte_data;
    switch (reg) {
    case GTE_VZ0: case GTE_VZ1: case GTE_VZ2:
    case GTE_IR0: case GTE_IR1: case GTE_IR2: case GTE_IR3:
        return sext16(d[reg]);
    case GTE_OTZ: case GTE_SZ0: case GTE_SZ1: case GTE_SZ2: case GTE_SZ3:
        return zext16(d[reg]);
    case GTE_SXYP:
        return d[GTE_SXY2];
    case GTE_IRGB: case GTE_ORGB:
        return irgb_of(cpu);
    case GTE_LZCR:
        return gte_lzcr(d[GTE_LZCS]);
    default:
        return reg < 32 ? d[reg] : 0;
    }
}

uint32_t gte_read_register(const cpu_state* cpu, uint32_t reg) {
    if (reg >= 32) return 0;
    return ctrl_is_s16(reg) ? sext16(cpu->gte_ctrl[reg]) : cpu->gte_ctrl[reg];
}

void gte_mtc2(cpu_state* cpu, uint32_t reg, uint32_t value) {
    if (reg >= 32) return;
    gte_canonicalize(cpu);
    gte_hook_clear_degenerate();
    uint32_t* d = cpu->gte_data;
    switch (reg) {
    case GTE_VZ0: case GTE_VZ1: case GTE_VZ2: case GTE_IR0:
        d[reg] = sext16(value);
        break;
    case GTE_IR1: case GTE_IR2: case GTE_IR3:
        d[reg] = sext16(value);
        d[GTE_IRGB] = d[GTE_ORGB] = irgb_of(cpu);
        break;
    case GTE_OTZ: case GTE_SZ0: case GTE_SZ1: case GTE_SZ2: case GTE_SZ3:
        d[reg] = zext16(value);
        break;
    case GTE_SXY0: case GTE_SXY1:
        d[reg] = value;
        break;
    case GTE_SXY2:
        d[GTE_SXY2] = d[GTE_SXYP] = value;
        break;
    case GTE_SXYP:
        d[GTE_SXY0] = d[GTE_SXY1];
        d[GTE_SXY1] = d[GTE_SXY2];
        d[GTE_SXY2] = d[GTE_SXYP] = value;
        break;
    case GTE_IRGB:
        d[GTE_IR1] = (value & 0x1Fu) << 7;
        d[GTE_IR2] = (value & 0x3E0u) << 2;
        d[GTE_IR3] = (value >> 3) & 0xF80u;
        d[GTE_IRGB] = d[GTE_ORGB] = value & 0x7FFFu;
        break;
    case GTE_ORGB: case GTE_LZCR:
        break;  // read-only: the canonical step already recomputed them
    case GTE_LZCS:
        d[GTE_LZCS] = value;
        d[GTE_LZCR] = gte_lzcr(value);
        break;
    default:
        d[reg] = value;
        break;
    }
    if (reg >= GTE_SXY0 && reg <= GTE_SXYP && !gte_hook_tracking_suspended())
        gte_hook_sxy_written(reg, d[reg]);
}

void gte_ctc2(cpu_state* cpu, uint32_t reg, uint32_t value) {
    if (reg >= 32) return;
    gte_canonicalize(cpu);
    gte_hook_clear_degenerate();
    if (reg == GTE_FLAG) {
        uint32_t flag = value & GTE_FLAG_WRITABLE;
        if (value & GTE_FLAG_ERROR_MASK) flag |= GTE_FLAG_ERROR;
        cpu->gte_ctrl[GTE_FLAG] = flag;
    } else {
        cpu->gte_ctrl[reg] = ctrl_is_s16(reg) ? sext16(value) : value;
    }
}

void gte_unpack(const cpu_state* cpu, gte_work* w) {
    const uint32_t* d = cpu->gte_data;
    const uint32_t* c = cpu->gte_ctrl;
    for (int i = 0; i < 3; ++i) {
        w->v[i][0] = int16_t(d[2 * i]);
        w->v[i][1] = int16_t(d[2 * i] >> 16);
        w->v[i][2] = int16_t(d[2 * i + 1]);
        w->sxy[i][0] = int16_t(d[GTE_SXY0 + i]);
        w->sxy[i][1] = int16_t(d[GTE_SXY0 + i] >> 16);
        for (int b = 0; b < 4; ++b) w->rgb[i][b] = uint8_t(d[GTE_RGB0 + i] >> (8 * b));
        w->tr[i] = int32_t(c[GTE_TRX + i]);
        w->bk[i] = int32_t(c[GTE_RBK + i]);
        w->fc[i] = int32_t(c[GTE_RFC + i]);
    }
    for (int b = 0; b < 4; ++b) w->rgbc[b] = uint8_t(d[GTE_RGBC] >> (8 * b));
    w->otz = uint16_t(d[GTE_OTZ]);
    for (int i = 0; i < 4; ++i) {
        w->ir[i] = int16_t(d[GTE_IR0 + i]);
        w->sz[i] = uint16_t(d[GTE_SZ0 + i]);
        w->mac[i] = int32_t(d[GTE_MAC0 + i]);
    }
    // Each matrix is nine s16 packed two to a word over five words, eight apart.
    for (int m = 0; m < 3; ++m)
        for (int k = 0; k < 9; ++k)
            w->mtx[m][k / 3][k % 3] = int16_t(c[m * 8 + k / 2] >> (16 * (k % 2)));
    w->ofx = int32_t(c[GTE_OFX]);
    w->ofy = int32_t(c[GTE_OFY]);
    w->h = uint16_t(c[GTE_H]);
    w->dqa = int16_t(c[GTE_DQA]);
    w->dqb = int32_t(c[GTE_DQB]);
    w->zsf3 = int16_t(c[GTE_ZSF3]);
    w->zsf4 = int16_t(c[GTE_ZSF4]);
    w->flag = c[GTE_FLAG] & GTE_FLAG_WRITABLE;
}

void gte_pack(cpu_state* cpu, const gte_work* w) {
    uint32_t* d = cpu->gte_data;
    d[GTE_OTZ] = w->otz;
    for (int i = 0; i < 4; ++i) {
        d[GTE_IR0 + i] = uint32_t(int32_t(w->ir[i]));
        d[GTE_SZ0 + i] = w->sz[i];
        d[GTE_MAC0 + i] = uint32_t(w->mac[i]);
    }
    for (int i = 0; i < 3; ++i) {
        d[GTE_SXY0 + i] = (uint32_t(uint16_t(w->sxy[i][1])) << 16) | uint16_t(w->sxy[i][0]);
        d[GTE_RGB0 + i] = uint32_t(w->rgb[i][0]) | (uint32_t(w->rgb[i][1]) << 8) |
                          (uint32_t(w->rgb[i][2]) << 16) | (uint32_t(w->rgb[i][3]) << 24);
    }
    cpu->gte_ctrl[GTE_FLAG] = w->flag;
    gte_canonicalize(cpu);
}

}  // extern "C"
