/* The smallest test program: it leaves a few known words in RAM and returns. */
#include "guest.h"

volatile unsigned int results[4];
static const unsigned int seed = 0x1234;

int main(void) {
    unsigned int a = seed;
    for (int i = 0; i < 4; ++i) {
        a = a * 1103515245u + 12345u;
        results[i] = a;
    }
    return 0;
}
