/* Code evidence: which RAM words guest code ran at, for the overlay capture. The
 * interpreter marks every RAM word it executes (and its 4 KiB page); the dispatcher marks
 * the word where it enters guest code, also in the map of the entering address's segment
 * (KUSEG, KSEG0, KSEG1). Indexed by physical RAM offset. Everything is cleared when the
 * BIOS image is loaded; a CPU store into a page with evidence clears that page's entry
 * marks and its page bit (its executed words are the interpreter's coverage too). */
#ifndef MORVELANT_CODE_EVIDENCE_H
#define MORVELANT_CODE_EVIDENCE_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CODE_EVIDENCE_MAP_WORDS 0x10000u /* u32 words of a word map: 8 MiB of RAM */
#define CODE_EVIDENCE_PAGE_WORDS 64u     /* u32 words of the page map: 2048 pages */

typedef struct code_evidence_view {
    const uint32_t* executed;
    const uint32_t* dispatch;
    const uint32_t* segments[3]; /* kuseg, kseg0, kseg1 */
    const uint32_t* pages;
} code_evidence_view;
code_evidence_view code_evidence_maps(void);

/* Every map (a BIOS load, a new capture epoch). */
void code_evidence_clear(void);
/* The executed, dispatch, segment and page bits of the pages [first, first + count). */
void code_evidence_clear_pages(uint32_t first_page, uint32_t count);
/* The dispatch and segment bits of the map words [first, first + count), clipped to the map. */
void mem_clear_dispatch_evidence(uint32_t first_word, uint32_t count);
/* A CPU store went into a page with evidence (the bus asks only for those): its dispatch,
 * segment and page bits go. */
void code_evidence_cpu_store(uint32_t page);

/* Dispatcher entries into overlay-area code that has no native function, and the
 * instructions the interpreter ran there; only ever increasing. */
uint64_t dirty_dispatch_count(void);
uint64_t dirty_insn_count(void);

#ifdef __cplusplus
}
#endif
#endif
