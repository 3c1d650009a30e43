/* Code-pattern site detectors: whether an instruction the interpreter runs belongs to a
 * recognised pattern, found by reading the guest code around its PC in RAM. Each
 * detector caches its verdict per PC until the code changes. */
#ifndef MORVELANT_SITE_DETECTORS_H
#define MORVELANT_SITE_DETECTORS_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SITE_PUSH_WINDOW_WORDS 258u
#define SITE_PAIR_WINDOW_WORDS 257u
#define SITE_PUSH_RECORDS 32u
#define SITE_CACHE_ENTRIES 8192u

typedef struct push_site_record {
    uint32_t addr; /* physical */
    int32_t kind;  /* 1 or 2 */
    uint16_t distance;
} push_site_record;

/* The GPU's pair tests over a code window; the widescreen code fills them (the core
 * does not link the GPU). Without them the pair detectors answer false. */
typedef struct site_pair_tests {
    int (*match_pair)(const uint32_t* words, int count);
    int (*wrap_test)(const uint32_t* words, int count, int index);
} site_pair_tests;
void site_pair_tests_install(const site_pair_tests* tests);

/* 0 when pc is no push site, else 1 or 2 with *distance. */
int32_t interp_push_site(uint32_t pc, int32_t* distance);
int32_t interp_pair_site_branch(uint32_t pc);
int32_t interp_pair_site(uint32_t pc);

uint32_t interp_push_scan(const uint32_t* words, uint32_t count, uint32_t start, push_site_record* out,
                          uint32_t capacity);
/* The register an instruction writes, or -1. */
int32_t interp_insn_dest_reg(uint32_t word);
/* The one branch to index t among t-3 down to lo, or -1. */
int32_t interp_unique_branch_to(const uint32_t* words, int32_t t, int32_t lo);
int32_t interp_reg_value_trace(const uint32_t* words, int32_t p, int32_t lo, uint32_t reg, int32_t depth,
                               uint32_t* value);
int32_t interp_reg_from_scratch_load(const uint32_t* words, int32_t p, int32_t lo, uint32_t reg, int32_t depth);

/* Window scans since the caches were cleared (tests), and the clearing. */
uint64_t site_detector_scans(void);
void site_detectors_reset(void);

#ifdef __cplusplus
}
#endif
#endif
