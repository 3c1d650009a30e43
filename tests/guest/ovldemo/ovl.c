/* OVL.BIN: code the demo reads from the disc into RAM and calls. Its first word is the
 * entry (the link script puts .text.entry first). */
#include "ovldemo.h"

static unsigned mix(unsigned v) { return v * 2654435761u ^ v >> 7; }

__attribute__((section(".text.entry"))) unsigned ovl_entry(unsigned v) {
    volatile unsigned* r = (volatile unsigned*)OVL_RESULTS;
    r[OVL_SUM_OFF / 4] += mix(v) & 0xFF;
    return r[OVL_CALLS_OFF / 4] + 1;
}
