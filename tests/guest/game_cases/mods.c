/* The mod hook case: calls that entry hooks, a skip, an instruction hook, a moved load
 * and a guarded override act on, run natively and interpreted under one plan. */
#include "game_cases.h"

#define OUT ((volatile unsigned*)GAME_OUT)

extern unsigned mod_insn_site(unsigned x);
extern unsigned mod_load_site(volatile unsigned* p);
extern unsigned mod_overridden(unsigned x);

static volatile unsigned words[4] = {11, 22, 33, 44};

__attribute__((noipa)) unsigned mod_entered(unsigned x) { return x * 3 + 1; }
__attribute__((noipa)) unsigned mod_skipped(unsigned x) { return x + 1000; }

void case_mods(void) {
    OUT[0] = mod_entered(5);
    OUT[1] = mod_skipped(5);
    OUT[2] = mod_insn_site(1);
    OUT[3] = mod_load_site(&words[0]);
    OUT[4] = mod_overridden(1);
    /* A store into the override's guard: xori v0, a0, 0x66. */
    *(volatile unsigned*)(unsigned)mod_overridden = 0x38820066u;
    OUT[5] = mod_overridden(2);
}
