/* The mod demo: a word made by one LUI/ORI pair and a data word, copied to the scratchpad
 * with a done word once main has run; the mod tests patch the pair's immediates and the
 * data word in memory or on the disc and read the copies after the run. */
#include "guest.h"

#define MODDEMO_SCRATCH 0x1F800380
#define MODDEMO_DONE 0x4D4F4444 /* "DDOM" */

unsigned moddemo_option(void);
/* Exactly one linked pair, so that an option patch finds the form it guards. */
__asm__(".text\n.globl moddemo_option\n.set noreorder\nmoddemo_option:\n"
        "  lui $2, 0x1234\n  ori $2, $2, 0x5678\n  jr $31\n  nop\n.set reorder\n");

volatile unsigned moddemo_data = 0xCAFEF00D;

int main(void) {
    volatile unsigned* const out = (volatile unsigned*)MODDEMO_SCRATCH;
    out[0] = moddemo_option();
    out[1] = moddemo_data;
    out[2] = MODDEMO_DONE;
    return 0;
}
