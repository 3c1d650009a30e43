/* Fixed RAM words of the game-code cases. */
#ifndef VT_GAME_CASES_H
#define VT_GAME_CASES_H

#define GAME_SELECT 0x80000F80   /* address of the case to run, written by the test */
#define GAME_HOOKS 0x80000F84    /* calls of the tests' instruction hook, counted by the hook */
#define GAME_OUT 0x80001000      /* the case's results */
#define GAME_OUT_WORDS 256

/* The word at hook_site, the tests' instruction-hook site: addiu v0, a0, 0x123. */
#define GAME_HOOK_SITE_WORD 0x24820123

#endif
