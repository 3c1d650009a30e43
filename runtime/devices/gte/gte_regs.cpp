// The GTE register file: read-back rules, write side effects and the canonical form
// in which cpu_state keeps it, so that a plain load of a stored word is the read value.
// Every write keeps that form by fixing what it changes; only a state load, whose words
// come from outside, rebuilds the whole file.
#include <algorithm>
#include <bit>
#include <cstring>

#include "devices/gte/gte_hooks.h"
#include "devices/gte/gte_internal.h"

namespace {

uint32_t sext16(uint32_t v) { return uint32_t(int32_t(int16_t(v))); }
uint32_t zext16(uint32_t v) { return v & 0xFFFFu; }

// IR1..IR3 as 5-bit colours, each clamped to 0..0xFFF first.
[[gnu::always_inline]]
inline uint32_t pack_irgb(uint32_t ir1, uint32_t ir2, uint32_t ir3) {
    auto component = [](uint32_t ir) { return uint32_t(std::clamp(int32_t(int16_t(ir)), 0, 0xFFF)) >> 7; };
    return component(ir1) | (component(ir2) << 5) | (component(ir3) << 10);
}

uint32_t irgb_of(const cpu_state* cpu) {
    return pack_irgb(cpu->gte_data[GTE_IR1], cpu->gte_data[GTE_IR2], cpu->gte_data[GTE_IR3]);
}

uint32_t lzcr_of(uint32_t lzcs) {
    if (int32_t(lzcs) < 0) lzcs = ~lzcs;
    return uint32_t(std::countl_zero(lzcs));
}

// Control registers that hold one s16 in a 32-bit word.
constexpr uint32_t kCtrlS16Mask = 1u << GTE_RT33 | 1u << GTE_L33 | 1u << GTE_LB3 | 1u << GTE_H |
                                  1u << GTE_DQA | 1u << GTE_ZSF3 | 1u << GTE_ZSF4;

bool ctrl_is_s16(uint32_t reg) { return (kCtrlS16Mask >> (reg & 31)) & 1; }

}  // namespace

extern "C" {

void gte_canonicalize(cpu_state* cpu) {
    uint32_t* d = cpu->gte_data;
    uint32_t* c = cpu->gte_ctrl;
    d[GTE_VZ0] = sext16(d[GTE_VZ0]);
    d[GTE_VZ1] = sext16(d[GTE_VZ1]);
    d[GTE_VZ2] = sext16(d[GTE_VZ2]);
    d[GTE_OTZ] = zext16(d[GTE_OTZ]);
    d[GTE_IR0] = sext16(d[GTE_IR0]);
    const uint32_t ir1 = sext16(d[GTE_IR1]), ir2 = sext16(d[GTE_IR2]), ir3 = sext16(d[GTE_IR3]);
    d[GTE_IR1] = ir1;
    d[GTE_IR2] = ir2;
    d[GTE_IR3] = ir3;
    d[GTE_SXYP] = d[GTE_SXY2];
    d[GTE_SZ0] = zext16(d[GTE_SZ0]);
    d[GTE_SZ1] = zext16(d[GTE_SZ1]);
    d[GTE_SZ2] = zext16(d[GTE_SZ2]);
    d[GTE_SZ3] = zext16(d[GTE_SZ3]);
    d[GTE_IRGB] = d[GTE_ORGB] = pack_irgb(ir1, ir2, ir3);
    d[GTE_LZCR] = lzcr_of(d[GTE_LZCS]);
    c[GTE_RT33] = sext16(c[GTE_RT33]);
    c[GTE_L33] = sext16(c[GTE_L33]);
    c[GTE_LB3] = sext16(c[GTE_LB3]);
    c[GTE_H] = sext16(c[GTE_H]);
    c[GTE_DQA] = sext16(c[GTE_DQA]);
    c[GTE_ZSF3] = sext16(c[GTE_ZSF3]);
    c[GTE_ZSF4] = sext16(c[GTE_ZSF4]);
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
        return lzcr_of(d[GTE_LZCS]);
    default:
        return reg < 32 ? d[reg] : 0;
    }
}

uint32_t gte_read_register(const cpu_state* cpu, uint32_t reg) {
    if (reg >= 32) return 0;
    return ctrl_is_s16(reg) ? sext16(cpu->gte_ctrl[reg]) : cpu->gte_ctrl[reg];
}

// The memo's clear goes last, where it is a tail call: a plain write then saves nothing.
void gte_mtc2(cpu_state* cpu, uint32_t reg, uint32_t value) {
    if (reg >= 32) return;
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
        break;  // read-only: rebuilt where their sources change
    case GTE_LZCS:
        d[GTE_LZCS] = value;
        d[GTE_LZCR] = lzcr_of(value);
        break;
    default:
        d[reg] = value;
        break;
    }
    if (reg >= GTE_SXY0 && reg <= GTE_SXYP && !gte_hook_tracking_suspended())
        gte_hook_sxy_written(reg, d[reg]);
    gte_hook_clear_degenerate();
}

void gte_ctc2(cpu_state* cpu, uint32_t reg, uint32_t value) {
    if (reg >= 32) return;
    if (reg == GTE_FLAG) {
        uint32_t flag = value & GTE_FLAG_WRITABLE;
        if (value & GTE_FLAG_ERROR_MASK) flag |= GTE_FLAG_ERROR;
        cpu->gte_ctrl[GTE_FLAG] = flag;
    } else {
        cpu->gte_ctrl[reg] = ctrl_is_s16(reg) ? sext16(value) : value;
    }
    gte_hook_clear_degenerate();
}

// Every command unpacks and packs: the packed fields that lie in memory as the working
// copy wants them (s16 pairs, byte quads, whole words) move as blocks.
static_assert(std::endian::native == std::endian::little, "the register file's fields are copied as bytes");

void gte_unpack(const cpu_state* cpu, gte_work* w, int all) {
    const uint32_t* d = cpu->gte_data;
    const uint32_t* c = cpu->gte_ctrl;
    for (int i = 0; i < 3; ++i) {
        std::memcpy(w->v[i], &d[2 * i], 4);
        w->v[i][2] = int16_t(d[2 * i + 1]);
    }
    std::memcpy(w->sxy, &d[GTE_SXY0], sizeof w->sxy);
    for (int i = 0; i < 4; ++i) w->sz[i] = uint16_t(d[GTE_SZ0 + i]);
    // Each matrix is nine s16 packed two to a word over five words, eight apart.
    std::memcpy(w->mtx[GTE_MTX_RT], &c[GTE_RT11RT12], sizeof w->mtx[GTE_MTX_RT]);
    std::memcpy(w->tr, &c[GTE_TRX], sizeof w->tr);
    w->ofx = int32_t(c[GTE_OFX]);
    w->ofy = int32_t(c[GTE_OFY]);
    w->h = uint16_t(c[GTE_H]);
    w->dqa = int16_t(c[GTE_DQA]);
    w->dqb = int32_t(c[GTE_DQB]);
    w->flag = 0;
    if (!all) return;
    std::memcpy(w->rgb, &d[GTE_RGB0], sizeof w->rgb);
    std::memcpy(w->rgbc, &d[GTE_RGBC], sizeof w->rgbc);
    std::memcpy(w->bk, &c[GTE_RBK], sizeof w->bk);
    std::memcpy(w->fc, &c[GTE_RFC], sizeof w->fc);
    std::memcpy(w->mac, &d[GTE_MAC0], sizeof w->mac);
    w->otz = uint16_t(d[GTE_OTZ]);
    for (int i = 0; i < 4; ++i) w->ir[i] = int16_t(d[GTE_IR0 + i]);
    std::memcpy(w->mtx[GTE_MTX_LLM], &c[GTE_L11L12], sizeof w->mtx[GTE_MTX_LLM]);
    std::memcpy(w->mtx[GTE_MTX_LCM], &c[GTE_LR1LR2], sizeof w->mtx[GTE_MTX_LCM]);
    w->zsf3 = int16_t(c[GTE_ZSF3]);
    w->zsf4 = int16_t(c[GTE_ZSF4]);
}

void gte_pack(cpu_state* cpu, const gte_work* w, int all) {
    uint32_t* d = cpu->gte_data;
    for (int i = 0; i < 4; ++i) {
        d[GTE_IR0 + i] = uint32_t(int32_t(w->ir[i]));
        d[GTE_SZ0 + i] = w->sz[i];
    }
    std::memcpy(&d[GTE_MAC0], w->mac, sizeof w->mac);
    std::memcpy(&d[GTE_SXY0], w->sxy, sizeof w->sxy);
    cpu->gte_ctrl[GTE_FLAG] = w->flag;
    // the registers derived from those a command writes
    d[GTE_SXYP] = d[GTE_SXY2];
    d[GTE_IRGB] = d[GTE_ORGB] = pack_irgb(d[GTE_IR1], d[GTE_IR2], d[GTE_IR3]);
    if (!all) return;
    d[GTE_OTZ] = w->otz;
    std::memcpy(&d[GTE_RGB0], w->rgb, sizeof w->rgb);
}

}  // extern "C"
