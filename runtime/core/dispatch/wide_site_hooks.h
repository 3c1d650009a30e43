/* The widescreen site hooks the interpreter consults per instruction. The GPU fills
 * the table (the core does not link the GPU); without it every instruction is plain. */
#ifndef MORVELANT_WIDE_SITE_HOOKS_H
#define MORVELANT_WIDE_SITE_HOOKS_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    WIDE_SITE_PLAIN = 0,
    WIDE_SITE_RESULT = 1,  /* *value goes to the instruction's destination register */
    WIDE_SITE_BRANCH = 2,  /* *value is the branch decision (0 or 1) */
    WIDE_SITE_STORE = 3,   /* *value is stored in place of the register's value */
};

typedef struct wide_site_hooks {
    /* Before an instruction: its widened outcome, from the registers before it runs. */
    int32_t (*before)(const uint32_t* regs, uint32_t pc, uint32_t word, uint32_t* value);
    /* After a load at pc: the value its destination receives. */
    uint32_t (*after_load)(uint32_t pc, uint32_t word, uint32_t value);
    /* The automatic screen-x tests of a code window (null: no window passes). */
    int32_t (*match_pair)(const uint32_t* words, int32_t count);
    int32_t (*screen_x_window)(const uint32_t* words, int32_t count, int32_t index);
} wide_site_hooks;

/* Null removes the table; a table installed is consulted until disarmed. */
void wide_site_hooks_install(const wide_site_hooks* hooks);
extern const wide_site_hooks* wide_site_table;
/* Nonzero while the table has something to decide (a site listed, a detector on): the
 * interpreter skips the per-instruction calls otherwise. */
void wide_site_hooks_arm(int32_t armed);
extern int32_t wide_site_armed;

/* The same outcomes for generated code, which calls these only at the sites compiled in:
 * WIDE_SITE_PLAIN (and the value untouched) while no table is installed. */
int32_t wide_site_before(const uint32_t* regs, uint32_t pc, uint32_t word, uint32_t* value);
uint32_t wide_site_after_load(uint32_t pc, uint32_t word, uint32_t value);

/* The interpreter's detectors for automatic screen-x (pair) sites and push sites
 * (core/interp/site_detectors.h): the pair tests are the installed site_pair_tests, else
 * this table's window tests. */
int32_t interp_detect_screen_x(uint32_t pc, uint32_t word);
/* Forgets the screen-x verdicts (a new table, a reset). */
void interp_screen_x_forget(void);
/* 0 none, 1 push left, 2 push right; *magnitude when classified. */
int32_t interp_detect_push(uint32_t pc, uint32_t word, int32_t* magnitude);

#ifdef __cplusplus
}
#endif
#endif
