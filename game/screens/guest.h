/* What the game's screens use of the runtime beyond a hook's own context: guest memory
 * outside hooks, the shadow pass, the guest clock and the hook registry. Tests put in
 * their own. */
#ifndef VANTORQUE_GAME_SCREENS_GUEST_H
#define VANTORQUE_GAME_SCREENS_GUEST_H
#include <cstdint>

#include "mods/hook_registry.h"

namespace vantorque::screens {

struct Guest {
    uint32_t (*read8)(uint32_t address);
    uint32_t (*read32)(uint32_t address);
    void (*write8)(uint32_t address, uint32_t value);
    void (*write32)(uint32_t address, uint32_t value);
    int (*shadow_pass)(void);
    uint64_t (*now_cycles)(void);
    uint64_t (*now_ns)(void);  // the steady clock
    /* The GPU: a VRAM word (0 outside 1024 x 512), the display start, the display aspect. */
    uint16_t (*vram)(int x, int y);
    void (*display_start)(int32_t* x, int32_t* y);
    void (*display_aspect)(int32_t* numerator, int32_t* denominator);
};
Guest& guest();
inline bool shadow_pass_active() { return guest().shadow_pass() != 0; }

struct Registry {
    int (*pc_hook)(const char* group, uint32_t pc, MorvelantV4::PcHookFn callback);
    int (*instruction_hook)(const char* group, uint32_t pc, uint32_t word, MorvelantV4::PcHookFn callback);
};
const Registry& hook_registry();

/* Guest memory as a hook's context reaches it (its own callbacks), or as the runtime does
 * outside hooks. */
struct Memory {
    uint32_t (*read8)(uint32_t address);
    uint32_t (*read32)(uint32_t address);
    void (*write8)(uint32_t address, uint32_t value);
    void (*write32)(uint32_t address, uint32_t value);
};
inline Memory memory(const cpu_state* ctx) { return {ctx->read8, ctx->read32, ctx->write8, ctx->write32}; }
inline Memory memory() { return {guest().read8, guest().read32, guest().write8, guest().write32}; }
inline uint8_t read8(cpu_state* ctx, uint32_t address) { return uint8_t(ctx->read8(address)); }
inline void write8(cpu_state* ctx, uint32_t address, uint32_t value) { ctx->write8(address, value & 0xFFu); }

/* Register names: v0/v1, a0, s0, s5, s6, gp, ra. */
enum Reg { kV0 = 2, kV1 = 3, kA0 = 4, kS0 = 16, kS5 = 21, kS6 = 22, kT9 = 25, kGp = 28, kRa = 31 };

}  // namespace vantorque::screens

#endif
