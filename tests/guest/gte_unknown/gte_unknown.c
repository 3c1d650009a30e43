/* Turns the GTE on and gives it command 0x1A, which it does not have: the run must stop
 * there, so the program never returns. */
#include "guest.h"

int main(void) {
    unsigned sr;
    __asm__ volatile("mfc0 %0, $12" : "=r"(sr));
    __asm__ volatile("mtc0 %0, $12" : : "r"(sr | 0x40000000));
    __asm__ volatile("nop\n nop\n .word 0x4A00001A\n nop\n");
    return 0;
}
